// The text cells of the editors' grids.
#pragma once

#include <QStyledItemDelegate>

// A cell holds one line, as a line edit does (its editor, as every line edit
// of the program, keeps one line): a line break that reaches the cell all the
// same (CR LF, CR or LF) becomes one space, so that the grid shows what its
// card or records file gives back.
class OneLineCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
};
