// A list view's model over one of the core's play lists. The rows stay in the
// core; this adapter only turns the list's batch notifications into the model's
// signals (one insertion, one caption range or one reset per batch), so a view
// over 65,535 rows neither copies them nor makes a widget per row.
//
// A row whose file is missing or cannot be read is shown greyed, with the
// tooltip "No se encuentra el archivo"; nothing else of the row changes.
// A row with a remark (an announcement out of its schedule now) is drawn in
// italics, with the remark in its tooltip and its accessible description.
// The path cell's tooltip is the whole path, which the view may show elided. The
// files of appended rows (a load, an addition) are looked at on a thread of
// the model's own, so a network share that no longer answers never holds up
// the window; the answers come back through the event loop, one repaint per
// batch.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lists/core/play_list.h"
#include "system/core/file_check.h"

class PlayListModel : public QAbstractTableModel, private PlayListListener {
  Q_OBJECT

 public:
  // `titleHeading` is the heading of the second column ("Título del tema" or
  // "Título de la locución"); the first one is always "Duración".
  PlayListModel(PlayList& list, QString titleHeading, QObject* parent = nullptr);
  ~PlayListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // Column 0: the Caption, decoded from Windows-1252. Column 1: the path, which
  // holds the file system's own bytes: as they are when they are UTF-8, else
  // decoded from Windows-1252.
  // Tooltips: the whole path over the path, and "No se encuentra el archivo"
  // over either cell of a row without its file (under the path in its cell).
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // Selectable, never editable.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  PlayList& List() { return list_; }

  // What is said of a row, by its path: "" for nothing. Asked as the rows
  // are drawn, so it must be quick; RemarksChanged redraws them all.
  using RowRemark = std::function<QString(const std::string& path)>;
  void SetRowRemark(RowRemark remark) { remark_ = std::move(remark); }
  void RemarksChanged();

  // Looks at the file of row `row` again (after a start of it failed); the
  // row greys or clears when the answer comes. A row past the end is ignored.
  void RecheckRow(std::size_t row);
  // Whether row `row` is shown as missing its file.
  bool RowFileMissing(std::size_t row) const;
  // Waits (at most `bound`) until every file asked about has been looked at,
  // then applies the answers; for tests.
  bool WaitForFileChecks(int boundMs);

  static constexpr const char* MissingFileText = "No se encuentra el archivo";

 private:
  void RowsAboutToBeAppended(std::size_t first, std::size_t count) override;
  void RowsAppended() override;
  void CaptionsChanged(std::size_t first, std::size_t last) override;
  void AboutToReset() override;
  void Reset() override;

  // The path column's text.
  static QString PathText(const ListEntry& row);
  void AskAboutRows(std::size_t first, std::size_t count);
  // Hands the checker the next slice of the appended rows not yet asked about.
  void AskNextSlice();
  void ApplyFileChecks(const std::vector<FileCheckQueue::Result>& batch);
  // Merges the sorted `keys` into missing_ (`add`) or takes them out of it;
  // returns whether it changed.
  bool MergeKeys(const std::vector<std::uint64_t>& keys, bool add);

  QString RemarkOf(const ListEntry& row) const;

  PlayList& list_;
  QString titleHeading_;
  RowRemark remark_;
  std::size_t appendFirst_ = 0, appendCount_ = 0;
  // The paths found missing or unreadable, as the hashes of their bytes,
  // sorted: 8 bytes a row where a set of the paths took a copy of each (about
  // 140 bytes). Two paths of one hash would share their grey; among 2^64
  // values that is left to chance (about 1 in 10^9 for two full lists).
  static std::uint64_t PathKey(std::string_view path);
  std::vector<std::uint64_t> missing_;
  std::vector<std::uint64_t> merged_;  // where a merge is written; it keeps its room
  // The appended rows are handed to the checker a slice at a time, the next
  // as each answer comes, so the paths are never all copied at once (a full
  // list's copy in one go held the window still, and its memory stayed with
  // the process): rows from askFrom_ on are still to be asked about.
  static constexpr std::size_t SliceRows = FileCheckQueue::BatchSize;
  std::size_t askFrom_ = 0;
  bool askedAll_ = true;  // as it was when a removal began
  std::unique_ptr<FileCheckQueue> fileChecks_;
};
