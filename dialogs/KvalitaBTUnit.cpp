/*
 * Runs the link-quality window for the selected unit. OpenForSelectedUnit starts Timer1 and runs
 * the window modally, showEvent resets the bars and counters, and each tick runs one echo test
 * while holding the editor's device command. A passed test's time sets the first bar, a running
 * average sets the second and the worst value since showing sets the third. A failed test over
 * Bluetooth stops the timer, counts the error and may reopen the link.
 */
#include "dialogs/KvalitaBTUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "editing/DevicePoll.h"
#include "editing/DirectUnit.h"
#include "editing/EditorServices.h"
#include "data/UnitList.h"
#include "editing/WindowPlacement.h"
#include "comm/BluetoothLink.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Link.h"
#include "controls/Gauges.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "ui_KvalitaBTUnit.h"

TKvalitaBTForm* KvalitaBTForm = nullptr;

TKvalitaBTForm::TKvalitaBTForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TKvalitaBTForm>()) {
  ui->setupUi(this);
  Gauge1 = ui->Gauge1;
  Gauge2 = ui->Gauge2;
  Gauge3 = ui->Gauge3;
  Label1 = ui->Label1;
  Label2 = ui->Label2;
  EndBtn = ui->EndBtn;
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kQualityTimerMs);
  connect(Timer1, &QTimer::timeout, this, &TKvalitaBTForm::Timer1Timer);
  TieDevicePoll(*Timer1, *this);
  connect(EndBtn, &QPushButton::clicked, this, &TKvalitaBTForm::EndBtnClick);
  FormCreate();
}

TKvalitaBTForm::~TKvalitaBTForm() {
  // The global is cleared only when it points at this window, so destroying another instance
  // leaves it.
  if (KvalitaBTForm == this) KvalitaBTForm = nullptr;
}

void TKvalitaBTForm::FormCreate() {
  // These are dynamic properties from the form design; an absent one reads as 0.
  DesignLeft = property("DesignLeft").toInt();
  DesignTop = property("DesignTop").toInt();
}

void TKvalitaBTForm::OpenForSelectedUnit(QWidget* opener) {
  const EditorServices* services = CurrentEditorServices();
  if (!services) return;
  UnitIndex = services->SelectedLine();
  if (UnitIndex < 0) return;
  {
    // Scoped so the DirectUnit is gone before the timer starts; a unit that tests false keeps the
    // window closed.
    const DirectUnit unit(UnitIndex);
    if (!unit) return;
  }
  Busy = false;
  Timer1->start();
  ExecFor(*this, opener);
}

void TKvalitaBTForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TKvalitaBTForm::EndBtnClick() {
  close();
}

void TKvalitaBTForm::FormShow() {
  PlaceFormOnMainFormMonitor(this, {DesignLeft, DesignTop});
  const int max = ConnectionMode == cmBluetooth ? kQualityMaxBluetoothMs : kQualityMaxWiredMs;
  for (TGauge* gauge : {Gauge1, Gauge2, Gauge3}) gauge->SetMaxValue(max);
  // The worst-value bar starts full, so the first passed test can only lower it.
  Gauge3->SetProgress(Gauge3->MaxValue());
  ErrorCount = 0;
  SpeedCount = 0;
  SpeedSum = 0;
  missingReported_ = false;
  Label2->setText(QString::fromUtf8("Počet chyb = 0"));
}

void TKvalitaBTForm::Timer1Timer() {
  // ProcessMessages inside a tick can deliver another timeout; that tick only pumps events and
  // returns.
  if (Busy) {
    platform::ProcessMessages();
    return;
  }
  // The unit may have left the list under the window.
  EditorServices* services = CurrentEditorServices();
  if (!services || services->DeviceCommandRunning() || UnitIndex < 0 ||
      UnitIndex >= static_cast<std::int32_t>(UnitList.size())) {
    return;
  }
  Busy = true;
  {
    const auto command = HoldEditorDeviceCommand(this);
    const TSeznamZarizeni& entry = UnitList[UnitIndex];
    const std::int32_t id = entry.ID;
    const std::int32_t typ = entry.Typ;
    const std::string address = entry.Nazev;
    // A tick says nothing of another unit on the link: its echo fails. Asked
    // before the clock starts, the unit's address is no part of the echo time.
    const DirectUnit unit(UnitIndex, nullptr, OtherUnit::kQuiet);

    const std::uint32_t start = platform::TickCount();
    const std::int32_t result = LinkEchoTest(id, kQualityEchoBytes, typ);
    auto t = static_cast<std::int32_t>(platform::MillisecondsSince(start));
    Label1->setText(result == kEchoPassed ? QStringLiteral("t=%1 ms").arg(t)
                                          : QStringLiteral("Chyba"));
    // Clamped so the bar is never negative: over Bluetooth (max 900) a 120 ms echo shows 780, and
    // one of 1200 ms shows 0.
    if (t > Gauge1->MaxValue()) t = Gauge1->MaxValue();

    if (result == kEchoPassed) {
      Gauge1->SetProgress(Gauge1->MaxValue() - t);
      if (Gauge1->Progress() < Gauge3->Progress()) Gauge3->SetProgress(Gauge1->Progress());
      // The first 16 results are summed. After that the sum loses a sixteenth and gains the new
      // value, so sum / 16 is a running average: a sum of 12800 (average 800) and a new 640 give
      // 12000 + 640 = 12640, average 790.
      if (SpeedCount < kQualityAverageCount) {
        SpeedSum += Gauge1->Progress();
        ++SpeedCount;
      } else {
        SpeedSum = SpeedSum * (kQualityAverageCount - 1) / kQualityAverageCount + Gauge1->Progress();
      }
      Gauge2->SetProgress(SpeedSum / SpeedCount);
    } else {
      Gauge1->SetProgress(0);
      if (ConnectionMode == cmBluetooth) {
        // No tick may queue behind the pause and the reconnection.
        Timer1->stop();
        Label1->setText(QStringLiteral("Chyba=%1").arg(result));
        platform::ProcessMessages();
        // Only an unanswered echo closes the link before the pause and reconnects after it; other
        // errors only pause.
        if (result == kEchoNoAnswer) CloseBluetoothLink();
        platform::Sleep(kQualityReconnectPauseMs);
        if (result == kEchoNoAnswer) Reconnect(address);
        ++ErrorCount;
        Label2->setText(QString::fromUtf8("Počet chyb = %1").arg(ErrorCount));
        // A window closed during the pause keeps its timer stopped.
        if (isVisible()) Timer1->start();
      }
    }
  }
  platform::ProcessMessages();
  Busy = false;
}

void TKvalitaBTForm::Reconnect(const std::string& address) {
  // An empty address skips the search; a unit not found is reported once per opening and is not
  // connected.
  if (!address.empty() && !BTInquiry().FindDevice(address)) {
    if (!missingReported_) {
      missingReported_ = true;
      platform::ShowMessage(kMsgBluetoothDeviceNotFound, platform::MsgKind::Error, platform::mbOK);
    }
    return;
  }
  ConnectBluetooth(address);
}
