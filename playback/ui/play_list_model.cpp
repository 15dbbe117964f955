#include "playback/ui/play_list_model.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <algorithm>
#include <functional>

#include "text/core/cut_text.h"
#include "text/core/windows1252.h"

namespace {

// The text of a row without its file: grey on the list's light background.
const QColor MissingFileColour(128, 128, 128);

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

}  // namespace

PlayListModel::PlayListModel(PlayList& list, QString titleHeading, QObject* parent)
    : QAbstractTableModel(parent),
      list_(list),
      titleHeading_(std::move(titleHeading)) {
  list_.AddListener(this);
  // The answers come on the queue's thread and are applied on this model's.
  // The queue drops its handler before the model goes, and an event posted to
  // a model that has gone is dropped with it.
  fileChecks_ = std::make_unique<FileCheckQueue>([this](std::vector<FileCheckQueue::Result> batch) {
    QMetaObject::invokeMethod(
        this, [this, batch = std::move(batch)] { ApplyFileChecks(batch); }, Qt::QueuedConnection);
  });
}

PlayListModel::~PlayListModel() {
  fileChecks_.reset();
  list_.RemoveListener(this);
}

int PlayListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(list_.RowCount());
}

int PlayListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant PlayListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= list_.RowCount()) return {};
  const auto r = static_cast<std::size_t>(index.row());
  const ListEntry& row = list_.Row(r);
  switch (role) {
    case Qt::DisplayRole:
      if (index.column() == 0) return ShownCaption(row.Caption);
      if (index.column() == 1) return PathText(row);
      return {};
    case Qt::ForegroundRole:
      if (RowFileMissing(r)) return QBrush(MissingFileColour);
      return {};
    case Qt::ToolTipRole:
      // The path cell shows the whole path, and why its row is grey; the
      // duration cell only why.
      if (index.column() == 1) {
        if (!RowFileMissing(r)) return PathText(row);
        return PathText(row) + QLatin1Char('\n') + QString::fromUtf8(MissingFileText);
      }
      if (RowFileMissing(r)) return QString::fromUtf8(MissingFileText);
      return {};
    default: return {};
  }
}

QString PlayListModel::PathText(const ListEntry& row) {
  // A list made on an older system may hold Windows-1252 paths: they are read
  // as such, as the proof-of-play log writes them, not as replacement marks.
  // A huge path (a damaged list file) is cut first: laid out whole at every
  // repaint it would hold the window still.
  return QString::fromStdString(PathToUtf8(CutInTheMiddle(row.SubItems[0], MaxShownCharacters)));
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
  appendFirst_ = first;
  appendCount_ = count;
  beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + count - 1));
}

void PlayListModel::RowsAppended() {
  endInsertRows();
  AskAboutRows(appendFirst_, appendCount_);
}

void PlayListModel::RecheckRow(std::size_t row) {
  if (row < list_.RowCount()) AskAboutRows(row, 1);
}

std::uint64_t PlayListModel::PathKey(std::string_view path) { return std::hash<std::string_view>()(path); }

bool PlayListModel::RowFileMissing(std::size_t row) const {
  return !missing_.empty() && row < list_.RowCount() &&
         std::binary_search(missing_.begin(), missing_.end(), PathKey(list_.Row(row).SubItems[0]));
}

void PlayListModel::AskAboutRows(std::size_t first, std::size_t count) {
  std::vector<std::string> paths;
  paths.reserve(count);
  for (std::size_t i = first; i < first + count && i < list_.RowCount(); ++i)
    paths.push_back(list_.Row(i).SubItems[0]);
  fileChecks_->Ask(std::move(paths));
}

void PlayListModel::ApplyFileChecks(const std::vector<FileCheckQueue::Result>& batch) {
  // The batch's answers, sorted, are merged into the sorted keys: one pass
  // over them a batch, however many rows.
  std::vector<std::uint64_t> gone, found;
  for (const FileCheckQueue::Result& r : batch) (r.readable ? found : gone).push_back(PathKey(r.path));
  std::sort(gone.begin(), gone.end());
  std::sort(found.begin(), found.end());
  bool changed = false;
  if (!found.empty() && !missing_.empty()) {
    std::vector<std::uint64_t> kept;
    kept.reserve(missing_.size());
    std::set_difference(missing_.begin(), missing_.end(), found.begin(), found.end(), std::back_inserter(kept));
    changed = kept.size() != missing_.size();
    missing_.swap(kept);
  }
  if (!gone.empty()) {
    std::vector<std::uint64_t> added;
    std::set_difference(gone.begin(), gone.end(), missing_.begin(), missing_.end(), std::back_inserter(added));
    added.erase(std::unique(added.begin(), added.end()), added.end());
    if (!added.empty()) {
      changed = true;
      const std::size_t middle = missing_.size();
      missing_.insert(missing_.end(), added.begin(), added.end());
      std::inplace_merge(missing_.begin(), missing_.begin() + static_cast<std::ptrdiff_t>(middle), missing_.end());
    }
  }
  // One repaint of what is on screen, whatever the rows.
  if (changed && !list_.Empty())
    emit dataChanged(index(0, 0), index(static_cast<int>(list_.RowCount()) - 1, 1),
                     {Qt::ForegroundRole, Qt::ToolTipRole});
}

bool PlayListModel::WaitForFileChecks(int boundMs) {
  const bool idle = fileChecks_->WaitUntilIdle(std::chrono::milliseconds(boundMs));
  // The answers are posted to this thread: apply them.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  return idle;
}

void PlayListModel::CaptionsChanged(std::size_t first, std::size_t last) {
  emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(last), 0), {Qt::DisplayRole});
}

void PlayListModel::AboutToReset() { beginResetModel(); }

void PlayListModel::Reset() { endResetModel(); }
