#include "playback/ui/play_list_model.h"

#include <QFile>

#include "display/core/cut_text.h"
#include "display/core/windows1252.h"

namespace {

// A row is shown cut to what a screen can hold: a row of megabytes (a damaged
// list file) laid out at every repaint would hold the window still.
constexpr std::size_t MaxShownCharacters = 1000;

QString ShownCaption(const std::string& windows1252) {
  // One byte is one character: cut before decoding, so a huge caption is not
  // decoded whole.
  constexpr std::size_t keep = (MaxShownCharacters - 1) / 2;
  if (windows1252.size() <= MaxShownCharacters) return QString::fromStdString(Windows1252ToUtf8(windows1252));
  return QString::fromStdString(Windows1252ToUtf8(windows1252.substr(0, keep)) + "\xE2\x80\xA6" +
                                Windows1252ToUtf8(windows1252.substr(windows1252.size() - keep)));
}

QString ShownPath(const std::string& bytes) {
  const std::string shown = CutInTheMiddle(bytes, MaxShownCharacters);
  return QFile::decodeName(QByteArray(shown.data(), static_cast<qsizetype>(shown.size())));
}

}  // namespace

PlayListModel::PlayListModel(PlayList& list, QString titleHeading, QObject* parent)
    : QAbstractTableModel(parent), list_(list), titleHeading_(std::move(titleHeading)) {
  list_.AddListener(this);
}

PlayListModel::~PlayListModel() { list_.RemoveListener(this); }

int PlayListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(list_.RowCount());
}

int PlayListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant PlayListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() ||
      static_cast<std::size_t>(index.row()) >= list_.RowCount())
    return {};
  const ListEntry& row = list_.Row(static_cast<std::size_t>(index.row()));
  if (index.column() == 0) return ShownCaption(row.Caption);
  if (index.column() == 1) return ShownPath(row.SubItems[0]);
  return {};
}

QVariant PlayListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  if (section == 0) return QStringLiteral("Duración");
  if (section == 1) return titleHeading_;
  return {};
}

Qt::ItemFlags PlayListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void PlayListModel::RowsAboutToBeAppended(std::size_t first, std::size_t count) {
  beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + count - 1));
}

void PlayListModel::RowsAppended() { endInsertRows(); }

void PlayListModel::CaptionsChanged(std::size_t first, std::size_t last) {
  emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(last), 0),
                   {Qt::DisplayRole});
}

void PlayListModel::AboutToReset() { beginResetModel(); }

void PlayListModel::Reset() { endResetModel(); }
