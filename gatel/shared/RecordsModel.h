// The records grid of both Gatel editors: a view of a unit's access records
// whose texts are made as the rows are drawn, or of the rows a records file
// gave (texts only). A long list stays quick: nothing is made per row until
// it is shown or saved.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "data/CardRecords.h"

template <std::size_t N>
class TRecordsModel : public QAbstractTableModel {
 public:
  using Row = std::array<std::string, N>;
  static constexpr int kColumns = static_cast<int>(N);

  explicit TRecordsModel(std::array<const char*, N> titles, QObject* parent = nullptr)
      : QAbstractTableModel(parent), titles_(titles) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(records_.size() + rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kColumns;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return QString::fromStdString(Text(index.row(), static_cast<std::size_t>(index.column())));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return section >= 0 && section < kColumns
               ? QString::fromUtf8(titles_[static_cast<std::size_t>(section)])
               : QVariant();
  }

  void SetRecords(std::vector<TPristup> records) {
    beginResetModel();
    records_ = std::move(records);
    rows_.clear();
    endResetModel();
  }
  const std::vector<TPristup>& Records() const { return records_; }
  // Every row as shown, and rows of texts in place of them.
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    rows.reserve(records_.size() + rows_.size());
    for (int r = 0; r < rowCount(); ++r) {
      Row row;
      for (std::size_t c = 0; c < N; ++c) row[c] = Text(r, c);
      rows.push_back(std::move(row));
    }
    return rows;
  }
  void SetRows(std::vector<Row> rows) {
    beginResetModel();
    records_.clear();
    rows_ = std::move(rows);
    endResetModel();
  }

 protected:
  virtual std::string RecordText(const TPristup& record, std::size_t column) const = 0;

 private:
  std::string Text(int row, std::size_t column) const {
    const auto r = static_cast<std::size_t>(row);
    if (r >= records_.size()) return rows_[r - records_.size()][column];
    return RecordText(records_[r], column);
  }

  std::array<const char*, N> titles_;
  std::vector<TPristup> records_;
  std::vector<Row> rows_;
};
