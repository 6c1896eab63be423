#include "app/ProgressUnit.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>

#include "editing/WindowPlacement.h"
#include "controls/Gauges.h"
#include "platform/QtDialogs.h"
#include "platform/WindowWithdrawal.h"
#include "ui_ProgressUnit.h"

TProgressForm* ProgressForm = nullptr;

void ProgressFormChannel::SetText(const std::string& text) {
  form_.setWindowTitle(QString::fromStdString(text));
}

void ProgressFormChannel::Show() {
  form_.ShowInFront();
}

void ProgressFormChannel::Hide() {
  form_.hide();
}

bool ProgressFormChannel::Visible() const {
  return form_.isVisible();
}

void ProgressFormChannel::SetBarVisible(ProgressBar bar, bool visible) {
  Gauge(bar)->setVisible(visible);
}

bool ProgressFormChannel::BarVisible(ProgressBar bar) const {
  // The bar's own flag: it holds while the window itself is hidden.
  return !Gauge(bar)->isHidden();
}

void ProgressFormChannel::SetMax(ProgressBar bar, std::int32_t max) {
  Gauge(bar)->SetMaxValue(max);
}

std::int32_t ProgressFormChannel::Max(ProgressBar bar) const {
  return Gauge(bar)->MaxValue();
}

void ProgressFormChannel::SetPosition(ProgressBar bar, std::int32_t position) {
  Gauge(bar)->SetProgress(position);
}

std::int32_t ProgressFormChannel::Position(ProgressBar bar) const {
  return Gauge(bar)->Progress();
}

void ProgressFormChannel::Repaint(ProgressBar bar) {
  Gauge(bar)->repaint();
}

TGauge* ProgressFormChannel::Gauge(ProgressBar bar) const {
  return bar == ProgressBar::Gauge1 ? form_.Gauge1 : form_.Gauge2;
}

// A dialog-type window, since the window system keeps only those in front of
// the window they are shown for (a plain window falls behind it at its first
// click).
TProgressForm::TProgressForm(QWidget* parent)
    : QWidget(parent, Qt::Dialog), ui(std::make_unique<Ui::TProgressForm>()), channel_(*this) {
  ui->setupUi(this);
  Gauge1 = ui->Gauge1;
  Gauge2 = ui->Gauge2;
  BitBtn1 = ui->BitBtn1;
  connect(BitBtn1, &QPushButton::clicked, this, &TProgressForm::BitBtn1Click);
  home_ = parent;
  designCaption_ = windowTitle();
  withdrawal_ = new platform::WithdrawalWatch(this);
  FormCreate();
}

TProgressForm::~TProgressForm() {
  if (&CurrentProgress() == &channel_) SetProgressChannel(nullptr);
  if (ProgressForm == this) ProgressForm = nullptr;
}

void TProgressForm::setVisible(bool visible) {
  if (visible && !isVisible()) {
    withdrawal_->ShowWhenLetGo([this] { QWidget::setVisible(true); });
    return;
  }
  QWidget::setVisible(visible);
}

void TProgressForm::BitBtn1Click() {
  hide();
}

void TProgressForm::BeginWork(QWidget* origin) {
  owner_ = origin ? origin->window() : nullptr;
  shownDuringWork_ = isVisible();
  if (!isVisible()) setWindowTitle(designCaption_);
}

void TProgressForm::EndWork() {
  QWidget* const owner = owner_;
  owner_ = nullptr;
  const bool shown = shownDuringWork_;
  shownDuringWork_ = false;
  if (isVisible()) return;
  if (home_) MoveTo(home_);
  if (shown && owner && owner->isVisible() && owner->isEnabled()) ActivateWhenOnScreen(owner);
}

void TProgressForm::ShowInFront() {
  QWidget* owner = owner_ && owner_->isVisible() ? owner_.data() : home_.data();
  // A window shown over its own window stays above it, and a modal window that
  // started the work does not block its Stop.
  const bool wasVisible = isVisible();
  if (owner) MoveTo(owner);
  shownDuringWork_ = true;
  show();
  raise();
  if (!wasVisible) ActivateWhenOnScreen(this);
}

void TProgressForm::MoveTo(QWidget* window) {
  QWidget* const parent = parentWidget();
  if (parent == window) return;
  if (parent && parent != home_) parent->removeEventFilter(this);
  setParent(window, windowFlags());
  if (window != home_) window->installEventFilter(this);
}

bool TProgressForm::eventFilter(QObject* watched, QEvent* event) {
  // A window that goes (a dialog closed, or destroyed) hands this window back
  // to the main window first, shown as it was.
  if (watched == parentWidget() && watched != home_ && event->type() == QEvent::Hide && home_) {
    const bool shown = isVisible();
    MoveTo(home_);
    if (shown) show();
  }
  return QWidget::eventFilter(watched, event);
}

void TProgressForm::FormCreate() {
  DesignLeft = property("DesignLeft").toInt();
  DesignTop = property("DesignTop").toInt();
}

void TProgressForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TProgressForm::FormShow() {
  PlaceFormOnMainFormMonitor(this, {DesignLeft, DesignTop});
}

void CreateProgressForm(QWidget* mainWindow) {
  ProgressForm = new TProgressForm(mainWindow);
  if (!ProgressChannelInstalled()) SetProgressChannel(&ProgressForm->Channel());
  platform::SetDialogOwnerSource(&WorkDialogOwner);
}

QWidget* WorkWindow() {
  if (ProgressForm && ProgressForm->Owner()) return ProgressForm->Owner();
  QWidget* active = QApplication::activeWindow();
  if (active && active == ProgressForm) return ProgressForm->parentWidget();
  return active;
}

namespace {

bool IsOver(const QWidget* dialog, const QWidget* window) {
  for (const QWidget* w = dialog->parentWidget(); w; w = w->parentWidget()) {
    if (w->window() == window) return true;
  }
  return false;
}

}  // namespace

QWidget* WorkDialogOwner() {
  // The work's window may have been left inactive (the progress window was
  // hidden, or the user went elsewhere): its box still belongs to it, or the
  // window manager hands the screen to another window once the box closes.
  QWidget* work = WorkWindow();
  if (work == ProgressForm || (work && !work->isVisible())) work = nullptr;
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != ProgressForm && modal->isVisible() && (!work || IsOver(modal, work))) {
    return modal;
  }
  if (work) return work;
  // The work's window went away: the window the user is in, never the
  // progress window.
  QWidget* active = QApplication::activeWindow();
  return active == ProgressForm ? nullptr : active;
}

void BeginProgressWork(QWidget* origin) {
  if (ProgressForm) ProgressForm->BeginWork(origin);
}

void EndProgressWork() {
  if (ProgressForm) ProgressForm->EndWork();
}
