/*
 * Lets the user walk the folders and append the selected files to a play list or, in the folder
 * kind, choose the folder shown. Each move goes through RequestFolder, which starts a read on
 * another thread and a patience timer; FolderAnswered and PatienceOver then decide what ShowFolder
 * puts in the lists. awaitedJob_ ties them together: it is the read the window waits for, or 0
 * when it waits for none. ShowFolder replaces the folder's path, the names shown and their bytes
 * in one go, so a row of the file list always finds its bytes in fileBytes_.
 */
#include "library/ui/library_browser.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <utility>
#include <vector>

#include "common/ui/error_report.h"
#include "common/ui/font_families.h"
#include "common/ui/keyboard_button.h"
#include "common/ui/pictures.h"
#include "library/core/state_files.h"
#include "library/ui/drive_box.h"
#include "lists/core/list_limit.h"
#include "lists/core/play_list.h"
#include "system/core/mount_table.h"
#include "text/core/windows1252.h"

namespace {

// Every row of a list has the one height it is given (16 pixels for folders,
// 13 for files), whatever its icon and letters would ask for, so the rows lie
// evenly spaced.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), height_);
  }

 private:
  int height_;
};

// A relative path is taken from the current directory, and "." and ".." are folded in the text
// alone: "/srv/a/../b" gives "/srv/b". SetFolder counts on this, since it makes a row of each part
// between slashes.
QString CleanAbsolute(const QString& directory) { return QDir::cleanPath(QDir(directory).absolutePath()); }

QFont WindowFont() {
  QFont font;
  font.setFamilies(Installed(
      {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}));
  font.setStyleHint(QFont::SansSerif);
  // In pixels, like the window's fixed geometry, so that the letters keep their proportion to the
  // boxes around them.
  font.setPixelSize(11);
  return font;
}

// Why `paths` were left out, then each of them on its line as it is shown,
// its line ends and end-of-file byte named in brackets (the control pictures
// are missing from common fonts).
std::string LeftOutText(const std::vector<std::string>& paths) {
  std::string text = Windows1252ToUtf8(UnstorableNamesText);
  for (const std::string& path : paths) {
    QString shown = QString::fromStdString(PathToUtf8(path));
    shown.replace(QLatin1Char('\n'), QString::fromUtf8("[salto de línea]"))
        .replace(QLatin1Char('\r'), QStringLiteral("[retorno de carro]"))
        .replace(QChar(0x1A), QStringLiteral("[1A]"));
    text += "\n" + shown.toStdString();
  }
  return text;
}

}  // namespace

// The folder list: the ancestors of the current folder from the root down,
// the current folder itself, then its sub-folders, each row knowing its path.
class FolderListModel : public QAbstractListModel {
 public:
  static constexpr int PathRole = Qt::UserRole + 1;   // the path as shown
  static constexpr int BytesRole = Qt::UserRole + 2;  // the path as the file system's bytes

  explicit FolderListModel(QObject* parent) : QAbstractListModel(parent) {}

  // For "/srv/radio" with the sub-folder "jazz" the rows are "/" at depth 0, "srv" at 1, "radio"
  // at 2 and "jazz" at 3. The reset drops the view's current index, so the caller has to set it
  // again afterwards.
  void SetFolder(const QByteArray& directory, const std::vector<FolderEntry>& subFolders) {
    beginResetModel();
    rows_.clear();
    const QList<QByteArray> parts = directory.split('/');
    rows_.push_back({QStringLiteral("/"), QByteArray("/"), 0, true});
    QByteArray path;
    int depth = 0;
    for (const QByteArray& part : parts) {
      // The leading slash gives an empty first part, and "/" alone gives two; skipping them leaves
      // just the root row pushed above.
      if (part.isEmpty()) continue;
      path += '/' + part;
      rows_.push_back({QFile::decodeName(part), path, ++depth, true});
    }
    for (const FolderEntry& sub : subFolders)
      rows_.push_back({sub.name, JoinDirectoryAndName(directory, sub.bytes), depth + 1, false});
    // Each ancestor adds one row and one level, so the depth reached is also the row of the
    // current folder: 2 in "/srv/radio", 0 at the root.
    currentRow_ = depth;
    endResetModel();
  }

  // The row of the folder shown, the last of the ancestors.
  int CurrentRow() const { return currentRow_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
      // Two spaces a level make the tree's indent. They are part of the text shown, so code that
      // needs the path must ask for one of the path roles.
      case Qt::DisplayRole: return QString(row.depth * 2, QLatin1Char(' ')) + row.name;
      case Qt::DecorationRole: {
        static const QIcon open = QIcon::fromTheme(QStringLiteral("folder-open"));
        static const QIcon closed = QIcon::fromTheme(QStringLiteral("folder"));
        return row.opened ? open : closed;
      }
      case PathRole: return QFile::decodeName(row.path);
      // Moves go by these bytes: a name that is not valid text in the system's encoding may not
      // come back the same from PathRole's string.
      case BytesRole: return row.path;
      default: return {};
    }
  }

 private:
  struct Row {
    QString name;
    QByteArray path;
    int depth;
    bool opened;  // an ancestor or the current folder
  };
  int currentRow_ = 0;
  std::vector<Row> rows_;
};

LibraryBrowser::LibraryBrowser(BrowserKind kind, PlayList& target, ErrorReporter& errors)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      target_(target),
      errors_(errors),
      kind_(kind) {
  const bool tracks = kind == BrowserKind::Tracks;
  const bool folders = kind == BrowserKind::Folder;
  // The folder kind leaves the suffixes empty, so no file matches and its file list stays empty.
  // Only tracks take ".mid".
  if (!folders)
    suffixes_ = tracks ? std::vector<QByteArray>{".wav", ".mp3", ".mid", ".wma"}
                       : std::vector<QByteArray>{".wav", ".mp3", ".wma"};
  setObjectName(tracks    ? QStringLiteral("TForm2")
                : folders ? QStringLiteral("FolderBrowser")
                          : QStringLiteral("TForm6"));
  setWindowTitle(tracks    ? QStringLiteral("Acceso a librerias de temas")
                 : folders ? QStringLiteral("Elegir la carpeta central")
                           : QStringLiteral("Acceso a librerias de locuciones"));
  setFixedSize(402, 253);
  setFont(WindowFont());
  // Closing this window must not end the program, even when it is the last one open.
  setAttribute(Qt::WA_QuitOnClose, false);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);

  driveList_ = new DriveBox(this);
  driveList_->setObjectName(QStringLiteral("DriveComboBox1"));
  driveList_->setGeometry(8, 8, 169, 19);
  driveList_->setFrame(false);

  folderList_ = new QListView(this);
  folderList_->setObjectName(QStringLiteral("DirectoryListBox1"));
  folderList_->setGeometry(8, 32, 169, 185);
  folderList_->setFrameShape(QFrame::Box);
  folderList_->setFrameShadow(QFrame::Plain);
  // The view measures one row and uses its height for all, which holds because the delegate gives
  // every row the same.
  folderList_->setUniformItemSizes(true);
  folderList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  folderList_->setItemDelegate(new FixedHeightDelegate(16, folderList_));
  folderModel_ = new FolderListModel(this);
  folderList_->setModel(folderModel_);

  fileList_ = new QListView(this);
  fileList_->setObjectName(QStringLiteral("FileListBox1"));
  fileList_->setGeometry(184, 8, 209, 209);
  fileList_->setFrameShape(QFrame::Box);
  fileList_->setFrameShadow(QFrame::Plain);
  fileList_->setUniformItemSizes(true);
  fileList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Ctrl and Shift can pick several separate ranges, which OnAddClicked gathers.
  fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fileList_->setItemDelegate(new FixedHeightDelegate(13, fileList_));
  fileModel_ = new QStringListModel(this);
  fileList_->setModel(fileModel_);

  addButton_ = new QToolButton(this);
  addButton_->setObjectName(tracks ? QStringLiteral("SpeedButton1") : QStringLiteral("SpeedButton2"));
  addButton_->setGeometry(8, 224, 209, 25);
  addButton_->setText(tracks    ? QStringLiteral("Cargar temas")
                      : folders ? QStringLiteral("Elegir esta carpeta")
                                : QStringLiteral("Cargar locuciones"));
  addButton_->setAutoRaise(true);
  addButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);

  doneButton_ = new QPushButton(this);
  doneButton_->setObjectName(QStringLiteral("BitBtn1"));
  doneButton_->setGeometry(224, 224, 169, 25);
  doneButton_->setText(QStringLiteral("Terminar"));
  QFont bold = doneButton_->font();
  bold.setBold(true);
  doneButton_->setFont(bold);
  doneButton_->setIcon(QIcon(Picture(QStringLiteral(":/pictures/terminar.png"))));
  doneButton_->setIconSize(QSize(16, 16));
  doneButton_->setAutoDefault(false);
  connect(doneButton_, &QPushButton::clicked, this, &LibraryBrowser::OnDoneClicked);
  connect(addButton_, &QToolButton::clicked, this, &LibraryBrowser::OnAddClicked);
  MakeKeyboardButton(addButton_);
  MakeKeyboardButton(doneButton_);
  PressOnEscape(this, doneButton_);
  driveList_->setAccessibleName(QStringLiteral("Unidad"));
  folderList_->setAccessibleName(QStringLiteral("Carpetas"));
  fileList_->setAccessibleName(QStringLiteral("Archivos"));

  connect(folderList_, &QListView::activated, this, &LibraryBrowser::OnFolderActivated);

  // activated comes from the user's choice only, not from setCurrentIndex, so SyncDriveList can
  // move the box without starting another read.
  connect(driveList_, &QComboBox::activated, this, &LibraryBrowser::OnDriveChosen);

  // Over the file list, which is empty while it shows.
  folderNote_ = new QLabel(fileList_);
  folderNote_->setObjectName(QStringLiteral("FolderNote"));
  folderNote_->setGeometry(8, 72, 193, 64);
  folderNote_->setAlignment(Qt::AlignCenter);
  folderNote_->setWordWrap(true);
  folderNote_->setText(
      QString::fromUtf8("La carpeta no responde; se volverá a intentar al abrirla de nuevo."));
  folderNote_->hide();

  reader_ = new FolderReader(
      this,
      [this](std::uint64_t job, const QByteArray& directory, FolderAnswer& answer) {
        FolderAnswered(job, directory, answer);
      },
      [this](std::vector<std::string> mountPoints) { MountsAnswered(std::move(mountPoints)); });
  patience_ = new QTimer(this);
  patience_->setSingleShot(true);
  connect(patience_, &QTimer::timeout, this, &LibraryBrowser::PatienceOver);

  // The lists start at the folder that is current when the window is made;
  // they are filled when they are first needed (shown, or moved), so that
  // start-up reads neither the folder nor the mount table.
  directory_ = CleanAbsolute(QDir::currentPath());
  directoryBytes_ = QFile::encodeName(directory_);
}

// A read already under way keeps the calls it was started with; the patience is read afresh at
// each request.
void LibraryBrowser::SetFileSystem(BrowserFileSystem fileSystem) {
  reader_->SetFileSystem(std::move(fileSystem));
}

// The flag is set before the answer comes, so that requests made in the meantime do not start a
// second read. The mount table is read once in the window's life.
void LibraryBrowser::ListDrives() {
  if (drivesListed_) return;
  drivesListed_ = true;
  mountsAwaited_ = true;
  reader_->ReadMounts();
}

// An empty answer, as when no thread could be started, becomes "/" alone, so the box has at least
// one drive and SyncDriveList has a root to look under.
void LibraryBrowser::MountsAnswered(std::vector<std::string> mountPoints) {
  mountsAwaited_ = false;
  if (mountPoints.empty()) mountPoints.push_back("/");
  mountPoints_ = std::move(mountPoints);
  driveList_->clear();
  for (const std::string& point : mountPoints_) {
    const QByteArray bytes = QByteArray::fromStdString(point);
    driveList_->addItem(QFile::decodeName(bytes), bytes);
  }
  // After the sort the box's order may differ from that of mountPoints_, so a drive is found by
  // the bytes stored with its item, never by its index in the vector.
  driveList_->model()->sort(0);
  SyncDriveList();
}

// Does nothing once any folder has been requested: a ChangeDirectory made before the window is
// first shown takes the place of the start folder.
void LibraryBrowser::ListStartFolder() {
  if (listed_) return;
  // Its ancestors at once, its own rows when they come.
  ShowFolder(directoryBytes_, {}, false);
  RequestFolder(directoryBytes_);
}

void LibraryBrowser::showEvent(QShowEvent* event) {
  ListStartFolder();
  QWidget::showEvent(event);
}

// Returns at once. The lists keep the old folder until the answer comes or the patience runs out.
void LibraryBrowser::ChangeDirectory(const QString& directory) {
  RequestFolder(QFile::encodeName(CleanAbsolute(directory)));
}

void LibraryBrowser::RequestFolder(const QByteArray& directory) {
  ListDrives();
  listed_ = true;
  awaitedDirectory_ = directory;
  // The answer is posted to this thread's event loop, so it cannot be handled before its number is
  // stored here. Asking again for a folder still being read gives the same number, and that one
  // answer serves both requests.
  awaitedJob_ = reader_->ReadFolder(directory, suffixes_);
  // Starting a running timer restarts it, so each request gets the full patience, 2000 ms unless
  // set otherwise.
  patience_->start(reader_->FileSystem().patience);
}

void LibraryBrowser::FolderAnswered(std::uint64_t job, const QByteArray& directory, FolderAnswer& answer) {
  if (job != awaitedJob_) return;  // a late answer for a folder left since
  // The reader numbers its jobs from 1, so 0 matches no answer.
  awaitedJob_ = 0;
  patience_->stop();
  if (answer.listing) {
    folderNote_->hide();
    ShowFolder(directory, std::move(*answer.listing), true);
    return;
  }
  // The note stays over a folder shown that has still not answered.
  if (directory == directoryBytes_) folderNote_->hide();
  SyncDriveList();  // a drive that cannot be opened gives way to the folder's own
  errors_.Report(answer.errorText.toStdString());
}

// The read stays awaited: awaitedJob_ is not cleared, so an answer that comes after this, however
// late, still fills the lists and takes the note away.
void LibraryBrowser::PatienceOver() {
  if (awaitedJob_ == 0) return;
  // The lists are emptied when they show another folder or hold rows of this one. When this folder
  // is already shown without rows there is nothing to clear, and rebuilding would only disturb the
  // folder list.
  if (awaitedDirectory_ != directoryBytes_ || folderListed_) ShowFolder(awaitedDirectory_, {}, false);
  folderNote_->show();
}

// `listed` tells whether the rows come from an answer. False marks a folder shown by its ancestors
// alone, which OnFolderActivated may then request again although it is the one shown.
void LibraryBrowser::ShowFolder(const QByteArray& directory, FolderListing listing, bool listed) {
  folderListed_ = listed;
  directoryBytes_ = directory;
  directory_ = QFile::decodeName(directory);
  folderModel_->SetFolder(directoryBytes_, listing.folders);
  QStringList names;
  names.reserve(static_cast<qsizetype>(listing.files.size()));
  fileBytes_.clear();
  fileBytes_.reserve(listing.files.size());
  for (FolderEntry& file : listing.files) {
    // Name and bytes are pushed in step, so row n of the model is fileBytes_[n]. Sorting or
    // filtering the model alone would make OnAddClicked add the wrong files.
    names.push_back(std::move(file.name));
    fileBytes_.push_back(std::move(file.bytes));
  }
  fileModel_->setStringList(names);
  folderList_->setCurrentIndex(folderModel_->index(folderModel_->CurrentRow()));
  SyncDriveList();
}

// Does not wait for the read: called before the first answer, it starts the read and gives an
// empty list.
QStringList LibraryBrowser::FileNames() {
  ListStartFolder();
  return fileModel_->stringList();
}

void LibraryBrowser::SyncDriveList() {
  const std::string root = MountPointOf(directoryBytes_.toStdString(), mountPoints_);
  if (root.empty()) return;  // the drive list has not come yet
  const QByteArray bytes = QByteArray::fromStdString(root);
  int index = driveList_->findData(bytes);
  // A root that the box does not hold is added at the end, so the box can always show the drive of
  // the current folder.
  if (index < 0) {
    driveList_->addItem(QFile::decodeName(bytes), bytes);
    index = driveList_->findData(bytes);
  }
  driveList_->setCurrentIndex(index);
}

// Opens the drive at its mount point. Should the read fail, FolderAnswered sets the box back to
// the drive of the folder still shown.
void LibraryBrowser::OnDriveChosen(int index) {
  const QByteArray root = driveList_->itemData(index).toByteArray();
  if (!root.isEmpty()) RequestFolder(root);
}

void LibraryBrowser::OnFolderActivated(const QModelIndex& index) {
  const QByteArray path = index.data(FolderListModel::BytesRole).toByteArray();
  // The folder shown is read again only when it has not given its rows.
  if (!path.isEmpty() && (path != directoryBytes_ || !folderListed_)) RequestFolder(path);
}

// target_ must refer to some list, though the folder kind adds to none: OnAddClicked returns
// before using it. The list made here is handed to noTarget_, which owns it from then on.
LibraryBrowser::LibraryBrowser(ErrorReporter& errors)
    : LibraryBrowser(BrowserKind::Folder, *new PlayList, errors) {
  noTarget_.reset(&target_);
}

LibraryBrowser::~LibraryBrowser() = default;

void LibraryBrowser::OnAddClicked() {
  // The folder given is the one shown, not a row merely highlighted in the folder list, nor one
  // still being read.
  if (kind_ == BrowserKind::Folder) {
    emit FolderChosen(directory_);
    hide();
    return;
  }
  const QItemSelection selection = fileList_->selectionModel()->selection();
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selection) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  if (rows.empty()) return;
  // Ranges come in the order they were selected: picking rows 5 to 6 and then 2 to 3 gives 5, 6,
  // 2, 3. Sorted, the files are added in the order the list shows them, and a row found in two
  // ranges is added once.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

  std::vector<ListEntry> entries;
  entries.reserve(rows.size());
  std::vector<std::string> leftOut;  // names the list file could not hold
  for (int row : rows) {
    if (row < 0 || static_cast<std::size_t>(row) >= fileBytes_.size()) continue;
    ListEntry entry;
    // The path is kept as the file system's bytes, not as the text shown, so that it still opens
    // the file when its name does not decode.
    entry.SubItems[0] =
        JoinDirectoryAndName(directoryBytes_, fileBytes_[static_cast<std::size_t>(row)]).toStdString();
    if (!ListFileCanHold(entry.SubItems[0])) {
      leftOut.push_back(std::move(entry.SubItems[0]));
      continue;
    }
    entries.push_back(std::move(entry));
  }
  // One report per press, whatever went wrong.
  std::string told;
  if (!leftOut.empty()) told = LeftOutText(leftOut);
  // Counted before the move below gives the entries away. With 10 asked and 7 taken, the full-list
  // text is told; with every name left out, asked is 0 and the list is not touched.
  const std::size_t asked = entries.size();
  if (asked > 0 && target_.Append(std::move(entries)) < asked) {
    if (!told.empty()) told += "\n";
    told += Windows1252ToUtf8(ListFullText);
  }
  if (!told.empty()) errors_.Report(told);
}

// The window is only hidden: it keeps its folder and rows, and the next show does not read them
// again.
void LibraryBrowser::OnDoneClicked() { hide(); }
