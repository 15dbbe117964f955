#include "playback/ui/play_list_model.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QStringList>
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
    case Qt::FontRole: {
      if (RemarkOf(row).isEmpty()) return {};
      QFont italic;
      italic.setItalic(true);
      return italic;
    }
    case Qt::ToolTipRole: {
      // The path cell shows the whole path, and why its row is grey or in
      // italics; the duration cell only why.
      QStringList lines;
      if (index.column() == 1) lines << PathText(row);
      if (RowFileMissing(r)) lines << QString::fromUtf8(MissingFileText);
      const QString remark = RemarkOf(row);
      if (!remark.isEmpty()) lines << remark;
      if (lines.isEmpty()) return {};
      return lines.join(QLatin1Char('\n'));
    }
    case Qt::AccessibleDescriptionRole: {
      const QString remark = RemarkOf(row);
      if (remark.isEmpty()) return {};
      return remark;
    }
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
  // Two slices at first, so the checker has the next one while the answers
  // of the first come back.
  if (askFrom_ >= appendFirst_) {
    askFrom_ = appendFirst_;
    AskNextSlice();
    AskNextSlice();
  }
}

void PlayListModel::AskNextSlice() {
  const std::size_t rows = list_.RowCount();
  if (askFrom_ >= rows) return;
  const std::size_t count = std::min(SliceRows, rows - askFrom_);
  AskAboutRows(askFrom_, count);
  askFrom_ += count;
}

QString PlayListModel::RemarkOf(const ListEntry& row) const {
  return remark_ ? remark_(row.SubItems[0]) : QString();
}

void PlayListModel::RemarksChanged() {
  if (list_.RowCount() == 0) return;
  emit dataChanged(index(0, 0), index(static_cast<int>(list_.RowCount()) - 1, 1),
                   {Qt::FontRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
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

bool PlayListModel::MergeKeys(const std::vector<std::uint64_t>& keys, bool add) {
  if (keys.empty() || (!add && missing_.empty())) return false;
  merged_.clear();
  if (add)
    std::set_union(missing_.begin(), missing_.end(), keys.begin(), keys.end(), std::back_inserter(merged_));
  else
    std::set_difference(missing_.begin(), missing_.end(), keys.begin(), keys.end(),
                        std::back_inserter(merged_));
  if (merged_.size() == missing_.size()) return false;
  missing_.swap(merged_);
  return true;
}

void PlayListModel::ApplyFileChecks(const std::vector<FileCheckQueue::Result>& batch) {
  AskNextSlice();
  // The batch's answers, sorted, are merged into the sorted keys: one pass
  // over them a batch, however many rows.
  std::vector<std::uint64_t> gone, found;
  for (const FileCheckQueue::Result& r : batch) (r.readable ? found : gone).push_back(PathKey(r.path));
  for (std::vector<std::uint64_t>* keys : {&gone, &found}) {
    std::sort(keys->begin(), keys->end());
    keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
  }
  const bool changed = MergeKeys(found, false) | MergeKeys(gone, true);
  // One repaint of what is on screen, whatever the rows.
  if (changed && !list_.Empty())
    emit dataChanged(index(0, 0), index(static_cast<int>(list_.RowCount()) - 1, 1),
                     {Qt::ForegroundRole, Qt::ToolTipRole});
}

bool PlayListModel::WaitForFileChecks(int boundMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    const bool idle = fileChecks_->WaitUntilIdle(std::max(left, std::chrono::milliseconds(0)));
    // The answers are posted to this thread: apply them (which asks about
    // the next slice, if any).
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (!idle) return false;
    if (askFrom_ >= list_.RowCount() && fileChecks_->WaitUntilIdle(std::chrono::milliseconds(0))) {
      // The checker posts a batch before it is idle: one that came after the
      // delivery above is delivered now, and asks about nothing more.
      QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
      if (askFrom_ >= list_.RowCount()) return true;
    }
  }
}

void PlayListModel::CaptionsChanged(std::size_t first, std::size_t last) {
  emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(last), 0), {Qt::DisplayRole});
}

void PlayListModel::AboutToReset() {
  askedAll_ = askFrom_ >= list_.RowCount();
  beginResetModel();
}

void PlayListModel::Reset() {
  endResetModel();
  // Rows still to be asked about may have moved up past askFrom_: a removal
  // in the first seconds of a full list's load asks about them all again.
  askFrom_ = askedAll_ ? list_.RowCount() : 0;
  AskNextSlice();
}
