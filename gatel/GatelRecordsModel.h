// The records grid of the first-generation editor ("Záznamy"): a view of an
// entry's access records whose texts are made as the rows are drawn, or of
// the rows a records file gave.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "gatel/CardRecords.h"
#include "gatel/GatelCardFile.h"

class TGatelRecordsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumns = 4;
  static constexpr int kColumnWidths[kColumns] = {150, 120, 200, 225};

  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetRecords(std::vector<TPristup> records);
  const std::vector<TPristup>& Records() const { return records_; }
  // Every row as shown, and the rows of a file in place of them.
  std::vector<RecordFileRowV1> Rows() const;
  void SetRows(std::vector<RecordFileRowV1> rows);

 private:
  QString Text(int row, int column) const;

  std::vector<TPristup> records_;
  std::vector<RecordFileRowV1> rows_;
};
