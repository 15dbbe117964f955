#include "playback/ui/play_list_model.h"

#include <QFile>

#include "display/core/windows1252.h"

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
  if (index.column() == 0) return QString::fromStdString(Windows1252ToUtf8(row.Caption));
  if (index.column() == 1) {
    const std::string& path = row.SubItems[0];
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
  }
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
