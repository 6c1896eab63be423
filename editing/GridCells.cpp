#include "editing/GridCells.h"

#include <QLineEdit>

#include "platform/OneLineEdits.h"

QWidget* OneLineCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) platform::KeepOneLine(line);
  return editor;
}

void OneLineCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
  if (const auto* line = qobject_cast<QLineEdit*>(editor)) {
    model->setData(index, platform::OneLineQText(line->text()), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}
