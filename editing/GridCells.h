// The text cells of the editors' grids.
#pragma once

#include <QStyledItemDelegate>

// A cell holds one line, as a line edit does: its editor keeps one line
// (platform::KeepOneLine) and a line break that reaches the cell all the same
// (CR LF, CR or LF) becomes one space, so that the grid shows what its card or
// records file gives back.
class OneLineCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
};
