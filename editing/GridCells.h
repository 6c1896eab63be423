// The text cells of the editors' grids.
#pragma once

#include <QString>
#include <QStyledItemDelegate>

// A cell holds one line, as a line edit does: a line break pasted into it
// (CR LF, CR or LF) becomes one space, so that the grid shows what its card or
// records file gives back.
QString OneLineCellText(const QString& text);

// Edits a grid's text cells so.
class OneLineCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
};
