// The days-of-week dialog: seven check boxes, Monday to Sunday.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;

namespace Ui {
class TVyberDnuForm;
}

class TVyberDnuForm : public QDialog {
  Q_OBJECT

 public:
  explicit TVyberDnuForm(QWidget* parent = nullptr);
  ~TVyberDnuForm() override;

  // Ticks the days whose digits (1 Monday ... 7 Sunday) occur in `text`;
  // other characters, order and repetitions do not matter.
  void SetDaysText(const QString& text);
  void SetDayMask(std::int32_t mask);

  // Bit d - 1 for day d; set from the boxes when the dialog is closed with OK.
  std::int32_t DayMask = 0;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BitBtn1Click();
  void FormShow();

  std::unique_ptr<Ui::TVyberDnuForm> ui;
  std::array<QCheckBox*, 7> dayBoxes_{};
  QPoint designPosition_;
};

// Created at start with the other windows.
extern TVyberDnuForm* VyberDnuForm;
