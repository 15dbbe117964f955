// A list view's model over one of the core's play lists. The rows stay in the
// core; this adapter only turns the list's batch notifications into the model's
// signals (one insertion, one caption range or one reset per batch), so a view
// over 65,535 rows neither copies them nor makes a widget per row.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include "playback/core/play_list.h"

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
  // holds the file system's own bytes, decoded as the file system names files.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // Selectable, never editable.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  PlayList& List() { return list_; }

 private:
  void RowsAboutToBeAppended(std::size_t first, std::size_t count) override;
  void RowsAppended() override;
  void CaptionsChanged(std::size_t first, std::size_t last) override;
  void AboutToReset() override;
  void Reset() override;

  PlayList& list_;
  QString titleHeading_;
};
