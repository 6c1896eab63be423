// The bit-mask dialog: one byte as eight clickable boxes (most significant bit
// on the left) beside an edit holding the same mask as hex digits.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <array>
#include <cstdint>
#include <memory>

namespace Ui {
class TMaskaForm;
}

class TMaskaForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMaskaForm(QWidget* parent = nullptr);
  ~TMaskaForm() override;

  // The text of MaskaEdit as hex digits; 0 when it is not hexadecimal.
  std::int32_t Mask() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Each paint box's "Tag" property is the bit it shows.
  void PaintBox1Paint(QWidget* sender);
  void PaintBox1Click(QWidget* sender);
  void MaskaEditChange();
  void FormShow();

  std::unique_ptr<Ui::TMaskaForm> ui;
  std::array<QWidget*, 8> paintBoxes_{};
  // 0: a cleared bit, 1: a set bit.
  std::array<QPixmap, 2> ImageList1;
  QPoint designPosition_;
};

// Created at start with the other windows.
extern TMaskaForm* MaskaForm;
