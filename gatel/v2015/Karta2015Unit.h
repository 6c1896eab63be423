// The card dialog of the Gatel 2015 editor: one card's access kind, type, ID
// in one of three input forms, validity window, days and owner name. It only
// collects and checks the texts; the cards tab turns them into a grid row.
#pragma once

#include <QDialog>
#include <QPoint>
#include <array>
#include <memory>

#include "gatel/v2015/Gatel2015CardRows.h"

class QCheckBox;

namespace Ui {
class TKarta2015Form;
}

class TKarta2015Form : public QDialog {
  Q_OBJECT

 public:
  explicit TKarta2015Form(QWidget* parent = nullptr);
  ~TKarta2015Form() override;

  // Fills the controls from `row` (its plain ID as typed in the current input
  // form; a day box is ticked when its digit occurs) and computes the OK state.
  void SetEntries(const CardRow& row);
  // The input form of the ID (Karta2015IdForm).
  void SetIdForm(int form);
  // What was entered; the ID converted to the plain hex ID. Meant after OK,
  // when the entries are valid; otherwise the ID is empty.
  CardRow Entries() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void IDEditChange();

  std::unique_ptr<Ui::TKarta2015Form> ui;
  std::array<QCheckBox*, 7> dayBoxes_{};
  QPoint designPosition_;
};

// Created at start with the other windows.
extern TKarta2015Form* Karta2015Form;
