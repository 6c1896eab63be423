#include "editing/GridCells.h"

#include <QLineEdit>

#include "platform/TextLines.h"

QString OneLineCellText(const QString& text) {
  return QString::fromStdString(platform::OneLineText(text.toStdString()));
}

void OneLineCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
  if (const auto* line = qobject_cast<QLineEdit*>(editor)) {
    model->setData(index, OneLineCellText(line->text()), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}
