#include "library/ui/library_browser.h"

#include <dirent.h>

#include <QAbstractListModel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QStorageInfo>
#include <QStringListModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "display/core/windows1252.h"
#include "library/core/list_limit.h"
#include "playback/core/play_list.h"
#include "shell/error_report.h"

namespace {

// Every row of a list box has the same height, as the classic list boxes had.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height_);
  }

 private:
  int height_;
};

bool ByName(const QString& a, const QString& b) {
  const int folded = QString::compare(a, b, Qt::CaseInsensitive);
  if (folded != 0) return folded < 0;
  return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

QStringList SortedEntries(const QString& directory, QDir::Filters filters, const QStringList& patterns) {
  QDir dir(directory);
  dir.setNameFilters(patterns);
  QStringList names = dir.entryList(filters | QDir::NoDotAndDotDot, QDir::Unsorted);
  std::sort(names.begin(), names.end(), ByName);
  return names;
}

QString CleanAbsolute(const QString& directory) {
  return QDir::cleanPath(QDir(directory).absolutePath());
}

QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

}  // namespace

// The folder list: the ancestors of the current folder from the root down,
// the current folder itself, then its sub-folders, each row knowing its path.
class FolderListModel : public QAbstractListModel {
 public:
  static constexpr int PathRole = Qt::UserRole + 1;

  explicit FolderListModel(QObject* parent) : QAbstractListModel(parent) {}

  void SetFolder(const QString& directory, const QStringList& subFolders) {
    beginResetModel();
    rows_.clear();
    QStringList parts = directory.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    rows_.push_back({QStringLiteral("/"), QStringLiteral("/"), 0, parts.isEmpty()});
    QString path;
    for (int i = 0; i < parts.size(); ++i) {
      path += QLatin1Char('/') + parts[i];
      rows_.push_back({parts[i], path, i + 1, i == parts.size() - 1});
    }
    const int depth = static_cast<int>(parts.size()) + 1;
    for (const QString& sub : subFolders)
      rows_.push_back({sub, JoinDirectoryAndName(directory, sub), depth, false});
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
      case Qt::DisplayRole:
        return QString(row.depth * 2, QLatin1Char(' ')) + row.name;
      case Qt::DecorationRole: {
        static const QIcon open = QIcon::fromTheme(QStringLiteral("folder-open"));
        static const QIcon closed = QIcon::fromTheme(QStringLiteral("folder"));
        return row.opened ? open : closed;
      }
      case PathRole:
        return row.path;
      default:
        return {};
    }
  }

 private:
  struct Row {
    QString name;
    QString path;
    int depth;
    bool opened;  // an ancestor or the current folder
  };
  std::vector<Row> rows_;
};

QString JoinDirectoryAndName(const QString& directory, const QString& name) {
  if (directory.endsWith(QLatin1Char('/'))) return directory + name;
  return directory + QLatin1Char('/') + name;
}

std::optional<FolderListing> ListFolder(const QString& directory, const QStringList& patterns,
                                        QString* errorText) {
  // QDir lists an unreadable folder as empty; opening it ourselves first gives
  // the system's reason.
  const QByteArray encoded = QFile::encodeName(directory);
  DIR* dir = ::opendir(encoded.constData());
  if (!dir) {
    if (errorText) *errorText = QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
  }
  ::closedir(dir);
  FolderListing listing;
  listing.folders = SortedEntries(directory, QDir::Dirs, {});
  listing.files = SortedEntries(directory, QDir::Files, patterns);
  return listing;
}

LibraryBrowser::LibraryBrowser(PlayList& target, ErrorReporter& errors, QStringList patterns,
                               const QString& caption, const QString& addCaption, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      target_(target),
      errors_(errors),
      patterns_(std::move(patterns)) {
  setWindowTitle(caption);
  setFixedSize(402, 253);
  setFont(WindowFont());
  setAttribute(Qt::WA_QuitOnClose, false);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);

  DriveComboBox1 = new QComboBox(this);
  DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
  DriveComboBox1->setGeometry(8, 8, 169, 19);
  DriveComboBox1->setFrame(false);

  DirectoryListBox1 = new QListView(this);
  DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
  DirectoryListBox1->setGeometry(8, 32, 169, 185);
  DirectoryListBox1->setFrameShape(QFrame::Box);
  DirectoryListBox1->setFrameShadow(QFrame::Plain);
  DirectoryListBox1->setUniformItemSizes(true);
  DirectoryListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DirectoryListBox1->setItemDelegate(new FixedHeightDelegate(16, DirectoryListBox1));
  folderModel_ = new FolderListModel(this);
  DirectoryListBox1->setModel(folderModel_);

  FileListBox1 = new QListView(this);
  FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
  FileListBox1->setGeometry(184, 8, 209, 209);
  FileListBox1->setFrameShape(QFrame::Box);
  FileListBox1->setFrameShadow(QFrame::Plain);
  FileListBox1->setUniformItemSizes(true);
  FileListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FileListBox1->setItemDelegate(new FixedHeightDelegate(13, FileListBox1));
  fileModel_ = new QStringListModel(this);
  FileListBox1->setModel(fileModel_);

  AddButton = new QToolButton(this);
  AddButton->setGeometry(8, 224, 209, 25);
  AddButton->setText(addCaption);
  AddButton->setAutoRaise(true);
  AddButton->setToolButtonStyle(Qt::ToolButtonTextOnly);

  BitBtn1 = new QPushButton(this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(224, 224, 169, 25);
  BitBtn1->setText(QStringLiteral("Terminar"));
  QFont bold = BitBtn1->font();
  bold.setBold(true);
  BitBtn1->setFont(bold);
  BitBtn1->setIcon(QIcon(QStringLiteral(":/pictures/terminar.png")));
  BitBtn1->setIconSize(QSize(16, 16));
  BitBtn1->setAutoDefault(false);
  connect(BitBtn1, &QPushButton::clicked, this, &LibraryBrowser::BitBtn1Click);

  connect(DirectoryListBox1, &QListView::activated, this, &LibraryBrowser::DirectoryListBox1Activated);

  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid()) continue;
    const QString root = volume.rootPath();
    if (DriveComboBox1->findText(root) < 0) DriveComboBox1->addItem(root);
  }
  DriveComboBox1->model()->sort(0);
  connect(DriveComboBox1, &QComboBox::activated, this, &LibraryBrowser::DriveComboBox1Change);

  // The lists start at the folder that is current when the window is made.
  if (!ChangeDirectory(QDir::currentPath())) {
    directory_ = CleanAbsolute(QDir::currentPath());
    folderModel_->SetFolder(directory_, {});
    SyncDriveList();
  }
}

bool LibraryBrowser::ChangeDirectory(const QString& directory) {
  const QString clean = CleanAbsolute(directory);
  QString errorText;
  std::optional<FolderListing> listing = ListFolder(clean, patterns_, &errorText);
  if (!listing) {
    errors_.Report(errorText.toStdString());
    return false;
  }
  directory_ = clean;
  folderModel_->SetFolder(directory_, listing->folders);
  fileModel_->setStringList(listing->files);
  // The row of the current folder, as a folder list box shows it.
  const int currentRow = static_cast<int>(directory_.split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
  DirectoryListBox1->setCurrentIndex(folderModel_->index(currentRow));
  SyncDriveList();
  return true;
}

QStringList LibraryBrowser::FileNames() const { return fileModel_->stringList(); }

void LibraryBrowser::SyncDriveList() {
  const QString root = QStorageInfo(directory_).rootPath();
  int index = DriveComboBox1->findText(root);
  if (index < 0 && !root.isEmpty()) {
    DriveComboBox1->addItem(root);
    index = DriveComboBox1->findText(root);
  }
  DriveComboBox1->setCurrentIndex(index);
}

void LibraryBrowser::DriveComboBox1Change(int index) {
  const QString root = DriveComboBox1->itemText(index);
  if (!root.isEmpty() && !ChangeDirectory(root)) SyncDriveList();
}

void LibraryBrowser::DirectoryListBox1Activated(const QModelIndex& index) {
  const QString path = index.data(FolderListModel::PathRole).toString();
  if (!path.isEmpty() && path != directory_) ChangeDirectory(path);
}

void LibraryBrowser::AddSelectedFiles() {
  const QItemSelection selection = FileListBox1->selectionModel()->selection();
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selection) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  if (rows.empty()) return;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

  const QStringList& names = fileModel_->stringList();
  std::vector<ListEntry> entries;
  entries.reserve(rows.size());
  for (int row : rows) {
    if (row < 0 || row >= names.size()) continue;
    ListEntry entry;
    entry.SubItems[0] = QFile::encodeName(JoinDirectoryAndName(directory_, names[row])).toStdString();
    entries.push_back(std::move(entry));
  }
  const std::size_t asked = entries.size();
  if (asked == 0) return;
  if (target_.Append(std::move(entries)) < asked) errors_.Report(Windows1252ToUtf8(ListFullText));
}

void LibraryBrowser::BitBtn1Click() { hide(); }

TForm2::TForm2(PlayList& tracks, ErrorReporter& errors, std::uint8_t& FormsReady, QWidget* mainWindow)
    : LibraryBrowser(tracks, errors,
                     {QStringLiteral("*.wav"), QStringLiteral("*.mp3"), QStringLiteral("*.mid"),
                      QStringLiteral("*.wma")},
                     QStringLiteral("Acceso a librerias de temas"), QStringLiteral("Cargar temas"),
                     mainWindow) {
  setObjectName(QStringLiteral("TForm2"));
  SpeedButton1 = AddButton;
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  connect(SpeedButton1, &QToolButton::clicked, this, &TForm2::SpeedButton1Click);
  FormCreate(FormsReady);
}

void TForm2::FormCreate(std::uint8_t& FormsReady) { ++FormsReady; }

void TForm2::SpeedButton1Click() { AddSelectedFiles(); }

TForm6::TForm6(PlayList& announcements, ErrorReporter& errors, QWidget* mainWindow)
    : LibraryBrowser(announcements, errors,
                     {QStringLiteral("*.wav"), QStringLiteral("*.mp3"), QStringLiteral("*.wma")},
                     QStringLiteral("Acceso a librerias de locuciones"), QStringLiteral("Cargar locuciones"),
                     mainWindow) {
  setObjectName(QStringLiteral("TForm6"));
  SpeedButton2 = AddButton;
  SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
  connect(SpeedButton2, &QToolButton::clicked, this, &TForm6::SpeedButton2Click);
}

void TForm6::SpeedButton2Click() { AddSelectedFiles(); }
