/*
 * A line edit's text reaches the model through OneLineQText, so each cell keeps one line; other
 * editors use the default storing.
 */
#include "editing/GridCells.h"

#include <QLineEdit>

#include "platform/OneLineEdits.h"

void OneLineCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
  if (const auto* line = qobject_cast<QLineEdit*>(editor)) {
    model->setData(index, platform::OneLineQText(line->text()), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}
