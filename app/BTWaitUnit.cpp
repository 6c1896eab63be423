/*
 * The window shows a looping nine-frame animation while a device search runs.
 * WaitForBluetoothSearch starts a TBTShowThread that runs the inquiry. On the caller's thread, it
 * draws the next frame, pumps messages and sleeps kBTWaitFrameMs until the thread finishes; then
 * it joins the thread and hides the window. The frames are drawn once in the constructor by
 * MakeFrame and kept in ImageList1.
 */
#include "app/BTWaitUnit.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "editing/WindowPlacement.h"
#include "comm/BluetoothLink.h"
#include "platform/Clock.h"
#include "ui_BTWaitUnit.h"

TBTWaitForm* BTWaitForm = nullptr;

namespace {

// The window's palette and every frame share this colour, so the frameless window shows no border
// around the picture.
const QColor kBackground(0, 0, 255);
const QColor kLit(255, 255, 255);
const QColor kDim(90, 120, 255);

// Frame `frame`: the Bluetooth rune with waves spreading to both sides, the
// first `frame` of eight rings lit.
QPixmap MakeFrame(int frame) {
  // Frame n lights rings 0 to n-1: frame 0 has none lit, frame 8 has all eight lit.
  QPixmap pixmap(kBTWaitFrameWidth, kBTWaitFrameHeight);
  pixmap.fill(kBackground);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(kBTWaitFrameWidth / 2.0, 62);

  QPainterPath rune;
  const double h = 34, w = 16;
  rune.moveTo(centre.x() - w, centre.y() - h / 2);
  rune.lineTo(centre.x() + w, centre.y() + h / 2);
  rune.lineTo(centre.x(), centre.y() + h);
  rune.lineTo(centre.x(), centre.y() - h);
  rune.lineTo(centre.x() + w, centre.y() - h / 2);
  rune.lineTo(centre.x() - w, centre.y() + h / 2);
  painter.setPen(QPen(kLit, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(rune);

  // Eight rings for nine frames, so the last frame lights all of them.
  constexpr int kRings = kBTWaitFrames - 1;
  for (int ring = 0; ring < kRings; ++ring) {
    // The radii run from 46 to 144 in steps of 14.
    const double radius = 46 + ring * 14;
    painter.setPen(QPen(ring < frame ? kLit : kDim, 4, Qt::SolidLine, Qt::RoundCap));
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt angles are in sixteenths of a degree. The two arcs span -35° to 35° on the right and 145°
    // to 215° on the left of the rune.
    painter.drawArc(box, -35 * 16, 70 * 16);
    painter.drawArc(box, 145 * 16, 70 * 16);
  }
  QFont font = painter.font();
  font.setPointSize(12);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(kLit);
  painter.drawText(QRectF(0, 112, kBTWaitFrameWidth, 30), Qt::AlignCenter,
                   QString::fromUtf8("Vyhledávám bluetooth"));
  return pixmap;
}

}  // namespace

TBTShowThread::TBTShowThread(TDeviceINQ& inquiry) : inquiry_(inquiry) {
  // The stack size must be set before start() to take effect.
  setStackSize(kBTSearchStackBytes);
}

void TBTShowThread::run() {
  inquiry_.Inquire();
}

TBTWaitForm::TBTWaitForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TBTWaitForm>()) {
  ui->setupUi(this);
  PaintBox1 = ui->PaintBox1;
  // The size is fixed to what setupUi produced.
  setFixedSize(size());
  setAutoFillBackground(true);
  QPalette blue = palette();
  blue.setColor(QPalette::Window, kBackground);
  setPalette(blue);
  for (int i = 0; i < kBTWaitFrames; ++i) ImageList1[static_cast<std::size_t>(i)] = MakeFrame(i);
  // These are dynamic properties from the form; a missing property gives an invalid QVariant, and
  // toInt yields 0.
  DesignLeft = property("DesignLeft").toInt();
  DesignTop = property("DesignTop").toInt();
  DrawFrame(0);
}

TBTWaitForm::~TBTWaitForm() {
  if (BTWaitForm == this) BTWaitForm = nullptr;
}

void TBTWaitForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  PlaceFormOnMainFormMonitor(this, {DesignLeft, DesignTop});
}

void TBTWaitForm::DrawFrame(int frame) {
  frame_ = frame;
  // The frame must be 0 to 8; nothing checks it.
  PaintBox1->setPixmap(ImageList1[static_cast<std::size_t>(frame)]);
}

void TBTWaitForm::WaitForBluetoothSearch(TDeviceINQ& inquiry) {
  // The thread lives on this stack, so the wait() below must come before return, or a running
  // QThread would be destroyed.
  TBTShowThread thread(inquiry);
  thread.start();
  int frame = 0;
  while (!thread.isFinished()) {
    DrawFrame(frame);
    platform::ProcessMessages();
    platform::Sleep(kBTWaitFrameMs);
    // The frame wraps from 8 back to 0.
    frame = frame == kBTWaitFrames - 1 ? 0 : frame + 1;
  }
  thread.wait();
  hide();
}
