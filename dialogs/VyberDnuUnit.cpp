/*
 * Translates between day digits, a day bit mask and the seven check boxes. SetDaysText builds
 * DayMask from digits and hands it to SetDayMask, which ticks the boxes; OK rebuilds DayMask from
 * the boxes and accepts.
 */
#include "VyberDnuUnit.h"

#include <QApplication>
#include <QScreen>

#include "editing/WindowPlacement.h"
#include "ui_VyberDnuUnit.h"

TVyberDnuForm* VyberDnuForm = nullptr;

namespace {

constexpr QPoint kDesignPosition{520, 240};

}  // namespace

TVyberDnuForm::TVyberDnuForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TVyberDnuForm>()) {
  ui->setupUi(this);
  dayBoxes_ = {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3, ui->CheckBox4,
               ui->CheckBox5, ui->CheckBox6, ui->CheckBox7};
  designPosition_ = kDesignPosition;
  connect(ui->BitBtn1, &QPushButton::clicked, this, &TVyberDnuForm::BitBtn1Click);
}

TVyberDnuForm::~TVyberDnuForm() = default;

void TVyberDnuForm::SetDaysText(const QString& text) {
  DayMask = 0;
  for (int day = 1; day <= 7; ++day) {
    // Day d sets bit d - 1, so "135" gives bits 0, 2 and 4, mask 1 + 4 + 16 = 21.
    if (text.contains(QChar(u'0' + day))) DayMask |= 1 << (day - 1);
  }
  SetDayMask(DayMask);
}

void TVyberDnuForm::SetDayMask(std::int32_t mask) {
  DayMask = mask;
  for (std::size_t k = 0; k < dayBoxes_.size(); ++k) {
    // Only bits 0 to 6 tick boxes; higher bits of `mask` stay in DayMask but show nothing.
    dayBoxes_[k]->setChecked((mask >> k) & 1);
  }
}

void TVyberDnuForm::BitBtn1Click() {
  DayMask = 0;
  for (std::size_t k = 0; k < dayBoxes_.size(); ++k) {
    if (dayBoxes_[k]->isChecked()) DayMask |= 1 << k;
  }
  accept();
}

void TVyberDnuForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TVyberDnuForm::FormShow() {
  PlaceFormOnMainFormMonitor(this, designPosition_);
}
