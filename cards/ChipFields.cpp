/*
 * Helpers for the two-column permission grid (name and allow) that card editors share: setting it
 * up, reading and writing cells, toggling allow on a click, copying between grids and packing
 * ticked rows into a bit mask. It also copies a key field and chooses days through the day dialog.
 * Cells are created only when first written, so reading a missing cell gives empty text.
 */
#include "cards/ChipFields.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

#include "dialogs/VyberDnuUnit.h"
#include "editing/KeyFieldForm.h"
#include "data/UnitTexts.h"
#include "editing/WindowPlacement.h"
#include "platform/Dialogs.h"

namespace {

constexpr char kMsgMaskLength[] = "nevhodná délka masky";
constexpr char kCaptionProgrammer[] = "Chyba programátora";

}  // namespace

void SetUpPermissionGrid(QTableWidget* grid, int rows) {
  grid->setColumnCount(2);
  grid->setRowCount(rows);
  grid->setHorizontalHeaderLabels({"Jméno", "Povolit"});
  // The allow column needs no more than its title; the grid is wide enough
  // to show both columns beside the row numbers and the scroll bar.
  grid->resizeColumnToContents(kPermissionAllowColumn);
  // The width sums both frame edges, the row-number header, all columns and the scroll bar. It can
  // only raise the existing minimum, never lower it.
  const int needed = 2 * grid->frameWidth() + grid->verticalHeader()->sizeHint().width() +
                     grid->horizontalHeader()->length() +
                     grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
  grid->setMinimumWidth(std::max(grid->minimumWidth(), needed));
}

QString PermissionCell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

void SetPermissionCell(QTableWidget* grid, int row, int column, const QString& text) {
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    // Allow cells are not editable, so they change only through the click toggle or through code.
    if (column == kPermissionAllowColumn) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    grid->setItem(row, column, item);
  }
  item->setText(text);
}

void ToggleOnAllowClick(QTableWidget* grid) {
  QObject::connect(grid, &QTableWidget::cellClicked, grid, [grid](int row, int column) {
    // Any text other than the ticked value, an empty cell included, toggles to ticked.
    if (column != kPermissionAllowColumn) return;
    SetPermissionCell(grid, row, kPermissionAllowColumn,
                      PermissionCell(grid, row, kPermissionAllowColumn) == kPermissionTicked
                          ? kPermissionUnticked
                          : kPermissionTicked);
  });
}

void CopyPermissionGrid(const QTableWidget* from, QTableWidget* to) {
  // Rows follow `to`'s row count. Rows without a cell in `from` are copied as empty text.
  for (int row = 0; row < to->rowCount(); ++row) {
    for (int column : {kPermissionNameColumn, kPermissionAllowColumn}) {
      SetPermissionCell(to, row, column, PermissionCell(from, row, column));
    }
  }
}

std::array<std::uint8_t, kRecordMaskBytes> PermissionMask(const QTableWidget* grid) {
  std::array<std::uint8_t, kRecordMaskBytes> mask{};
  for (int row = 0; row < grid->rowCount(); ++row) {
    // Rows beyond kRecordPermissionRows give one warning and are left out of the mask.
    if (static_cast<std::size_t>(row) >= kRecordPermissionRows) {
      platform::ShowMessage(kMsgMaskLength, platform::MsgKind::Warning, platform::mbOK,
                            kCaptionProgrammer);
      break;
    }
    if (PermissionCell(grid, row, kPermissionAllowColumn) == kPermissionTicked) {
      // Row r sets bit r%8 of byte r/8, low bit first, so row 10 sets bit 2 of byte 1.
      mask[static_cast<std::size_t>(row / 8)] |= static_cast<std::uint8_t>(1 << (row % 8));
    }
  }
  return mask;
}

void CopyKeyField(const QPlainTextEdit* fromMemo, const QGroupBox* fromChoice,
                  QPlainTextEdit* toMemo, QGroupBox* toChoice) {
  toMemo->clear();
  SetKeyChoiceIndex(toChoice, KeyChoiceIndex(fromChoice));
  toMemo->setPlainText(fromMemo->toPlainText());
}

void ChooseDaysFor(QLineEdit* edit) {
  // Nothing happens while the day dialog does not exist. A cancelled dialog leaves the edit's text
  // unchanged.
  if (!VyberDnuForm) return;
  VyberDnuForm->SetDaysText(edit->text());
  if (ExecFor(*VyberDnuForm, edit) != QDialog::Accepted) return;
  // The edit receives the text form of the day mask chosen in the dialog.
  edit->setText(QString::fromStdString(DayMaskToText(VyberDnuForm->DayMask)));
}
