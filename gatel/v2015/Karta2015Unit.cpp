/*
 * Runs the card dialog. Any edit to the type, the ID form, the ID or the two date texts re-runs
 * CardEntriesValid, and OK is enabled only while it passes. SetEntries and SetIdForm push values
 * into the controls and recompute the OK state. Entries reads the controls back and converts the
 * typed ID with ConvertEnteredId. Days travel as a string of digit characters, one per ticked box.
 */
#include "gatel/v2015/Karta2015Unit.h"

#include <QFont>

#include "editing/WindowPlacement.h"
#include "controls/Fonts.h"
#include "gatel/v2015/Karta2015Rules.h"
#include "ui_Karta2015Unit.h"

// The destructor clears this only when it points at the dialog being destroyed.
TKarta2015Form* Karta2015Form = nullptr;

namespace {

constexpr QPoint kDesignPosition{420, 260};
constexpr int kIdFontPixels = 19;

std::string Text(const QString& text) {
  return text.toStdString();
}

}  // namespace

TKarta2015Form::TKarta2015Form(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TKarta2015Form>()) {
  ui->setupUi(this);
  // Box k stands for the digit '1' + k, so ticking the first and third boxes gives days "13".
  dayBoxes_ = {ui->DayCB1, ui->DayCB2, ui->DayCB3, ui->DayCB4,
               ui->DayCB5, ui->DayCB6, ui->DayCB7};
  designPosition_ = kDesignPosition;

  QFont idFont = CourierNewFont();
  idFont.setPixelSize(kIdFontPixels);
  idFont.setBold(true);
  ui->IDEdit->setFont(idFont);

  // Only the inputs CardEntriesValid reads are connected, so editing the access kind or the name
  // leaves the OK state as it was.
  connect(ui->TypCB, &QComboBox::currentIndexChanged, this, &TKarta2015Form::IDEditChange);
  connect(ui->IDTypeCB, &QComboBox::currentIndexChanged, this, &TKarta2015Form::IDEditChange);
  connect(ui->IDEdit, &QLineEdit::textChanged, this, &TKarta2015Form::IDEditChange);
  connect(ui->OdEdit, &QLineEdit::textChanged, this, &TKarta2015Form::IDEditChange);
  connect(ui->DoEdit, &QLineEdit::textChanged, this, &TKarta2015Form::IDEditChange);
  connect(ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  IDEditChange();
}

TKarta2015Form::~TKarta2015Form() {
  // A pointer to another instance is left alone.
  if (Karta2015Form == this) Karta2015Form = nullptr;
}

void TKarta2015Form::SetEntries(const CardRow& row) {
  // findText gives -1 for a text missing from the list, and that leaves the combo box with no
  // selection.
  ui->PristupCB->setCurrentIndex(ui->PristupCB->findText(QString::fromStdString(row.role)));
  ui->TypCB->setCurrentIndex(ui->TypCB->findText(QString::fromStdString(row.type)));
  ui->IDEdit->setText(QString::fromStdString(row.id));
  ui->OdEdit->setText(QString::fromStdString(row.from));
  ui->DoEdit->setText(QString::fromStdString(row.to));
  for (std::size_t k = 0; k < dayBoxes_.size(); ++k) {
    // Days "25" ticks boxes k = 1 and k = 4. Characters other than '1' to '7' tick nothing.
    dayBoxes_[k]->setChecked(row.days.find(static_cast<char>('1' + k)) != std::string::npos);
  }
  ui->JmenoEdit->setText(QString::fromStdString(row.name));
  // A text or index equal to the current one emits no change signal, so the state is recomputed
  // here explicitly.
  IDEditChange();
}

void TKarta2015Form::SetIdForm(int form) {
  ui->IDTypeCB->setCurrentIndex(form);
  IDEditChange();
}

CardRow TKarta2015Form::Entries() const {
  CardRow row;
  row.role = Text(ui->PristupCB->currentText());
  row.type = Text(ui->TypCB->currentText());
  row.from = Text(ui->OdEdit->text());
  row.to = Text(ui->DoEdit->text());
  for (std::size_t k = 0; k < dayBoxes_.size(); ++k) {
    // Boxes are visited in order, so the digits always come out ascending.
    if (dayBoxes_[k]->isChecked()) row.days += static_cast<char>('1' + k);
  }
  row.name = Text(ui->JmenoEdit->text());
  // The ID is converted from the form selected in IDTypeCB, using the card type index, and lands
  // in row.id.
  ConvertEnteredId(ui->TypCB->currentIndex(), ui->IDTypeCB->currentIndex(),
                   Text(ui->IDEdit->text()), row.id);
  return row;
}

void TKarta2015Form::IDEditChange() {
  ui->OKButton->setEnabled(CardEntriesValid(ui->TypCB->currentIndex(),
                                            ui->IDTypeCB->currentIndex(), Text(ui->IDEdit->text()),
                                            Text(ui->OdEdit->text()), Text(ui->DoEdit->text())));
}

void TKarta2015Form::showEvent(QShowEvent* event) {
  // Placement happens on every show, before the base class handles the event.
  PlaceFormOnMainFormMonitor(this, designPosition_);
  QDialog::showEvent(event);
}
