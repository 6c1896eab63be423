/*
 * Edits one byte as eight bit boxes beside a hex edit. The edit's text is the only stored mask:
 * Mask() parses it on every call, each box paints its bit from it, a click toggles that bit and
 * writes the text back, and every text change repaints all eight boxes. The boxes are plain
 * widgets whose paint events and left-button releases arrive through the dialog's event filter.
 */
#include "MaskaUnit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "editing/WindowPlacement.h"
#include "platform/PascalConv.h"
#include "ui_MaskaUnit.h"

TMaskaForm* MaskaForm = nullptr;

namespace {

constexpr QPoint kDesignPosition{470, 260};
constexpr int kPictureSize = 32;

// A sunken square, empty for a cleared bit and filled for a set one.
QPixmap BitPicture(bool set) {
  QPixmap picture(kPictureSize, kPictureSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
  painter.setBrush(set ? QColor(0x00, 0x60, 0xC0) : QColor(0xF0, 0xF0, 0xF0));
  painter.drawRect(1, 2, 19, 19);
  return picture;
}

// A box without a "Tag" property reads as bit 0.
int BitOf(const QWidget* paintBox) {
  return paintBox->property("Tag").toInt();
}

}  // namespace

TMaskaForm::TMaskaForm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TMaskaForm>()) {
  ui->setupUi(this);
  paintBoxes_ = {ui->PaintBox1, ui->PaintBox2, ui->PaintBox3, ui->PaintBox4,
                 ui->PaintBox5, ui->PaintBox6, ui->PaintBox7, ui->PaintBox8};
  ImageList1 = {BitPicture(false), BitPicture(true)};
  designPosition_ = kDesignPosition;
  for (QWidget* box : paintBoxes_) box->installEventFilter(this);
  connect(ui->MaskaEdit, &QLineEdit::textChanged, this, &TMaskaForm::MaskaEditChange);
  connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TMaskaForm::~TMaskaForm() = default;

std::int32_t TMaskaForm::Mask() const {
  // The "$" prefix makes TryStrToInt read the text as hex: "A5" gives 165, and "G1" gives 0.
  return platform::TryStrToInt("$" + ui->MaskaEdit->text().toStdString()).value_or(0);
}

bool TMaskaForm::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QWidget*>(watched);
  if (!box || std::find(paintBoxes_.begin(), paintBoxes_.end(), box) == paintBoxes_.end()) {
    return QDialog::eventFilter(watched, event);
  }
  if (event->type() == QEvent::Paint) {
    PaintBox1Paint(box);
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A release counts as a click only when it lands inside the box.
    if (mouse->button() == Qt::LeftButton && box->rect().contains(mouse->position().toPoint())) {
      PaintBox1Click(box);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TMaskaForm::PaintBox1Paint(QWidget* sender) {
  QPainter painter(sender);
  painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
  painter.drawRect(sender->rect().adjusted(0, 0, -1, -1));
  // Mask 0x05 on a box tagged 2 shows the set picture.
  const bool set = (Mask() >> BitOf(sender)) & 1;
  painter.drawPixmap(2, 1, ImageList1[set ? 1 : 0]);
}

void TMaskaForm::PaintBox1Click(QWidget* sender) {
  // Mask 0x05 clicked on bit 0 becomes 0x04 and is written back as hex text, which fires
  // MaskaEditChange and repaints the boxes.
  const std::int32_t mask = Mask() ^ (1 << BitOf(sender));
  ui->MaskaEdit->setText(
      QString::fromStdString(platform::IntToHex(static_cast<std::uint32_t>(mask), 2)));
}

void TMaskaForm::MaskaEditChange() {
  for (QWidget* box : paintBoxes_) box->update();
}

void TMaskaForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TMaskaForm::FormShow() {
  PlaceFormOnMainFormMonitor(this, designPosition_);
}
