/*
 * Runs the Bluetooth reader's service console. A 200 ms timer polls the reader's data-block
 * replies and paints each traffic report on the monitor, red for what the reader sent its module
 * and blue for the module's answer; the buttons switch the reports, send a text to the module,
 * send the enciphered open or reset the unit. Every talk with the reader runs inside
 * RunAsDeviceCommand under an Exchange, which sets exchangeRunning_ and clears the global
 * MonitorIdle for its length. A button clicked while an exchange lets events run is kept in
 * queued_ and run by RunQueued once the exchange ends. Each command stops the poll first and
 * starts it again afterwards by its own rule.
 */
#include "readers/CteckaBTServisUnit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <array>
#include <functional>

#include "editing/DevicePoll.h"
#include "editing/WindowPlacement.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/EncipheredCommand.h"
#include "comm/FirmwareValues.h"
#include "comm/Link.h"
#include "controls/Leds.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "readers/ReaderKit.h"
#include "readers/RozhraniCteckyServisUnit.h"
#include "ui_CteckaBTServisUnit.h"

TCteckaBTServisForm* CteckaBTServisForm = nullptr;
// Starts true so the first command does not wait; only Exchange and the console's show and hide
// paths change it.
bool MonitorIdle = true;

namespace {

constexpr int kPollIntervalMs = 200;
// WaitForIdle tries this many 1 ms sleeps, about 100 ms, and then goes on whether or not the flag
// came back.
constexpr int kIdleWaitTries = 100;
// Slept before the reset and again before configuration mode is entered once more.
constexpr std::uint32_t kResetPauseMs = 200;
constexpr std::int32_t kModuleAnswerMs = 100;
constexpr int kMonitorFontHeight = 13;

// Command 12 sub-commands: the traffic reports (on 189, off 0) and a text for
// the module; the acknowledgement carries the sub-command and byte 4 = 0.
constexpr std::uint8_t kSubReports = 32;
constexpr std::uint8_t kSubModuleText = 33;
constexpr std::uint8_t kReportsOn = 189;
constexpr std::uint8_t kReportsOff = 0;
constexpr std::int32_t kAnswerByte4 = 0;
// Written into the packet's length byte when the reports are switched.
constexpr std::size_t kSwitchPacketLength = 9;
// The packet's bytes besides the text and its zero: the head, 12, 33 and the sum.
constexpr std::size_t kTextPacketOverhead = 8;

// A traffic report: byte 5 the payload length L, 6 the direction, then the
// L - 1 text bytes.
constexpr std::size_t kReportLength = kPktCommand;
constexpr std::size_t kReportDirection = kPktData;
// The direction takes the first data byte, so the text starts one byte later.
constexpr std::size_t kReportText = kPktData + 1;
constexpr std::uint8_t kFromReader = 33;  // what the reader sent to its module
constexpr std::uint8_t kFromModule = 32;  // what the module answered
// Report bytes below this value are dropped from the monitor text, so a line break or zero in the
// module's traffic does not reach it.
constexpr std::uint8_t kFirstPrintable = 32;

// "Otevřít": command 30 after a fresh challenge, its block led by the
// firmware's open text; the answer is not looked at.
constexpr std::uint8_t kBTOpenCommand = 30;
constexpr std::int32_t kOpenAnswerMs = 100;

using Frame = std::array<std::uint8_t, kFrameBufferSize>;

void Warn(const char* text) {
  platform::ShowMessage(text, platform::MsgKind::Warning, platform::mbOK);
}

// Tx is red and bold, Rx blue and bold, and Plain keeps the monitor's default format.
QTextCharFormat FormatOf(TCteckaBTServisForm::Token kind) {
  QTextCharFormat format;
  switch (kind) {
    case TCteckaBTServisForm::Token::Tx:
      format.setForeground(Qt::red);
      format.setFontWeight(QFont::Bold);
      break;
    case TCteckaBTServisForm::Token::Rx:
      format.setForeground(Qt::blue);
      format.setFontWeight(QFont::Bold);
      break;
    case TCteckaBTServisForm::Token::Plain:
      break;
  }
  return format;
}

}  // namespace

// One exchange of the console with the reader: the main window's device
// command held, MonitorIdle cleared, and every command that comes meanwhile
// (a click while the poll lets events run) left until it is over.
class TCteckaBTServisForm::Exchange {
 public:
  // Setting the flags here and clearing them in the destructor releases them on every way out of
  // the exchange's scope, early returns inside the lambda included.
  explicit Exchange(TCteckaBTServisForm& form) : form_(form) {
    form_.exchangeRunning_ = true;
    MonitorIdle = false;
  }
  ~Exchange() {
    form_.exchangeRunning_ = false;
    MonitorIdle = true;
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

 private:
  TCteckaBTServisForm& form_;
};

TCteckaBTServisForm::TCteckaBTServisForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TCteckaBTServisForm>()) {
  ui->setupUi(this);
  DesignPosition = FormDesignPosition(this);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kPollIntervalMs);
  connect(Timer1, &QTimer::timeout, this, &TCteckaBTServisForm::Timer1Timer);
  // The timer is handed to TieDevicePoll in the same way as in the pairing editor.
  TieDevicePoll(*Timer1, *this);

  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(kMonitorFontHeight);
  ui->DebugResults->setFont(mono);
  ui->StatusLED->SetOnColor(Qt::green);
  ui->StatusLED->SetOffColor(Qt::red);
  // The LED is red with Error until a poll succeeds.
  SetStatus(false);

  // A command clicked while a poll lets events run waits for its end.
  const auto queued = [this](void (TCteckaBTServisForm::*handler)()) {
    return [this, handler] {
      if (exchangeRunning_) {
        queued_ = handler;
        return;
      }
      (this->*handler)();
      RunQueued();
    };
  };
  connect(ui->StartBtn, &QPushButton::clicked, this, queued(&TCteckaBTServisForm::StartBtnClick));
  connect(ui->StopBtn, &QPushButton::clicked, this, queued(&TCteckaBTServisForm::StopBtnClick));
  connect(ui->OdeslatBTBtn, &QPushButton::clicked, this,
          queued(&TCteckaBTServisForm::OdeslatBTBtnClick));
  connect(ui->BTCommandEdit, &QLineEdit::returnPressed, this,
          queued(&TCteckaBTServisForm::OdeslatBTBtnClick));
  connect(ui->OtevritBtn, &QPushButton::clicked, this,
          queued(&TCteckaBTServisForm::OtevritBtnClick));
  connect(ui->ResetBtn, &QPushButton::clicked, this, queued(&TCteckaBTServisForm::ResetBtnClick));
  // Clearing the monitor and opening help do not talk to the reader, so they are connected
  // directly and never queued.
  connect(ui->ClearDebugBtn, &QPushButton::clicked, this,
          &TCteckaBTServisForm::ClearDebugBtnClick);
  connect(ui->HelpBtn, &QPushButton::clicked, this, &TCteckaBTServisForm::HelpBtnClick);
  // Closing hides the dialog, and the next poll tick then stops the timer because the window is
  // not visible.
  connect(ui->KonecBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TCteckaBTServisForm::~TCteckaBTServisForm() {
  // The global is cleared only when it still points at this window.
  if (CteckaBTServisForm == this) CteckaBTServisForm = nullptr;
}

void TCteckaBTServisForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PlaceFormOnMainFormMonitor(this, DesignPosition);
  // A flag left cleared by an earlier session would otherwise make the first command wait out
  // WaitForIdle.
  MonitorIdle = true;
}

void TCteckaBTServisForm::SetStatus(bool ok) {
  ui->StatusLED->SetLit(ok);
  ui->StatusLED->SetCaption(ok ? QStringLiteral("OK") : QStringLiteral("Error"));
}

void TCteckaBTServisForm::WaitForIdle() {
  for (int i = 0; i < kIdleWaitTries && !MonitorIdle; ++i) platform::Sleep(1);
}

void TCteckaBTServisForm::RunQueued() {
  while (queued_ && !exchangeRunning_) {
    // The handler is copied and cleared before it runs, so a click during that run can queue a new
    // one; the loop keeps going until nothing is queued.
    const auto handler = queued_;
    queued_ = nullptr;
    (this->*handler)();
  }
}

// ---- The monitor ---------------------------------------------------------------------

void TCteckaBTServisForm::AddDebugText(const QString& text, Token kind) {
  // A separate cursor at the document's end appends the text without moving the user's selection;
  // the view is then moved to the end and scrolled to it.
  QTextCursor cursor(ui->DebugResults->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text, FormatOf(kind));
  ui->DebugResults->moveCursor(QTextCursor::End);
  ui->DebugResults->ensureCursorVisible();
}

void TCteckaBTServisForm::ClearDebugBtnClick() {
  ui->DebugResults->clear();
}

namespace {

void NewLine(QPlainTextEdit* monitor) {
  QTextCursor cursor(monitor->document());
  cursor.movePosition(QTextCursor::End);
  // The new block has default formats, so the next text starts uncoloured.
  cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

}  // namespace

void TCteckaBTServisForm::ShowReport(const std::uint8_t* packet) {
  const std::uint8_t direction = packet[kReportDirection];
  // Any other direction, and so any packet that is not a traffic report, is ignored.
  if (direction != kFromReader && direction != kFromModule) return;
  const std::size_t payload = packet[kReportLength];
  // The text and the checksum after it lie within the packet's length.
  if (payload == 0 || kReportText + (payload - 1) + 1 > packet[kPktLength]) return;
  QString text;
  for (std::size_t i = 0; i + 1 < payload; ++i) {
    const std::uint8_t b = packet[kReportText + i];
    // Each byte becomes the character with that code, so bytes of 128 and above show as Latin-1
    // characters.
    if (b >= kFirstPrintable) text += QChar(b);
  }
  AddDebugText(text, direction == kFromReader ? Token::Tx : Token::Rx);
  NewLine(ui->DebugResults);
}

// ---- The poll ------------------------------------------------------------------------

void TCteckaBTServisForm::Timer1Timer() {
  // In any other connection mode the tick does nothing and the timer keeps running.
  if (ConnectionMode != cmConfigurator) return;
  if (!isVisible()) {
    Timer1->stop();
    MonitorIdle = true;
    SetStatus(false);
    return;
  }
  // While another command holds the bus the tick is skipped and the status is left unchanged.
  if (DeviceCommandBusy()) return;
  if (!MonitorIdle || exchangeRunning_) {
    SetStatus(false);
    return;
  }
  bool polled = false;
  {
    const Exchange exchange(*this);
    RunAsDeviceCommand(this, [&] {
      // The error an earlier exchange left is what tells of a lost link.
      if (!IsLinkOk()) {
        Timer1->stop();
        SetStatus(false);
        platform::ShowMessage(kMsgConfiguratorUnusable, platform::MsgKind::Error,
                              platform::mbAbort);
        return;
      }
      // Only the first tab reads reports; on the other tabs a tick checks the link and still
      // counts as a good poll.
      if (ui->PageControl1->currentIndex() == 0) {
        Frame packet{};
        while (WaitBusReplyPolled(kPtDataBlock, unitAddress_, packet.data())) {
          ShowReport(packet.data());
        }
      }
      polled = true;
    });
  }
  // When the link was found lost, polled stays false and the status stays as Error.
  if (polled) SetStatus(true);
  RunQueued();
}

// ---- Commands ------------------------------------------------------------------------

void TCteckaBTServisForm::SwitchReports(std::uint8_t on) {
  // The poll stops before the hardware check, so when the check fails the poll stays off.
  Timer1->stop();
  if (!CheckSelectedHardware(cmConfigurator)) return;
  WaitForIdle();
  bool started = false;
  {
    const Exchange exchange(*this);
    RunAsDeviceCommand(this, [&] {
      if (EnterConfigMode(unitAddress_) != brOK) {
        Warn(kMsgModuleConfigFailed);
        return;
      }
      started = true;
      Frame frame{};
      // The bus packet starts after the frame's header.
      std::uint8_t* packet = frame.data() + kFrameHeaderBusPacket;
      packet[kPktLength] = kSwitchPacketLength;
      packet[kPktData] = kSubReports;
      packet[kPktData + 1] = on;
      // A missing acknowledgement only warns; the poll is still started again because
      // configuration mode was entered.
      if (!SendCmd12Keyed2(frame, unitAddress_, kSubReports, kModuleAnswerMs, kAnswerByte4)) {
        Warn(kMsgServiceNoAnswer);
      }
    });
  }
  if (started) Timer1->start();
}

void TCteckaBTServisForm::StartBtnClick() {
  SwitchReports(kReportsOn);
}

void TCteckaBTServisForm::StopBtnClick() {
  SwitchReports(kReportsOff);
}

void TCteckaBTServisForm::OdeslatBTBtnClick() {
  const QByteArray text = ui->BTCommandEdit->text().toUtf8();
  if (text.isEmpty()) return;
  // The length is counted in UTF-8 bytes, not in characters.
  if (static_cast<std::size_t>(text.size()) > kMaxModuleCommandBytes) {
    Warn(kMsgCommandTooLong);
    return;
  }
  Timer1->stop();
  if (!CheckSelectedHardware(cmConfigurator)) return;
  WaitForIdle();
  bool started = false;
  {
    const Exchange exchange(*this);
    RunAsDeviceCommand(this, [&] {
      if (EnterConfigMode(unitAddress_) != brOK) {
        Warn(kMsgModuleConfigFailed);
        return;
      }
      started = true;
      // The command is echoed on the monitor in red before it is sent.
      AddDebugText(ui->BTCommandEdit->text(), Token::Tx);
      NewLine(ui->DebugResults);
      Frame frame{};
      std::uint8_t* packet = frame.data() + kFrameHeaderBusPacket;
      // The text and its zero byte.
      const std::size_t n = static_cast<std::size_t>(text.size()) + 1;
      // For example, "AT" gives n = 3 and a length byte of 11.
      packet[kPktLength] = static_cast<std::uint8_t>(n + kTextPacketOverhead);
      packet[kPktData] = kSubModuleText;
      // The zero byte after the text comes from the value-initialized frame.
      std::copy(text.begin(), text.end(), packet + kPktData + 1);
      if (!SendCmd12Keyed2(frame, unitAddress_, kSubModuleText, kModuleAnswerMs, kAnswerByte4)) {
        Warn(kMsgServiceNoAnswer);
      }
    });
  }
  if (started) Timer1->start();
}

void TCteckaBTServisForm::OtevritBtnClick() {
  // The poll would take the challenge's answer: it stays off meanwhile.
  const bool polling = Timer1->isActive();
  Timer1->stop();
  if (!CheckSelectedHardware(cmConfigurator)) {
    if (polling) Timer1->start();
    return;
  }
  WaitForIdle();
  {
    const Exchange exchange(*this);
    RunAsDeviceCommand(this, [&] {
      EncipheredCommand open;
      open.command = kBTOpenCommand;
      const std::string text = Firmware(kFwBTOpenText);
      open.lead.assign(text.begin(), text.end());
      open.answerMs = kOpenAnswerMs;
      open.askNotSent = "Zařízení neodpovídá (1). Opakovat?";
      open.askNoSessionValue = "Zařízení neodpovídá (2). Opakovat?";
      // Traffic reported before the challenge belongs on the monitor.
      open.otherPacket = [this](const std::uint8_t* packet) { ShowReport(packet); };
      SendEncipheredCommand(-1, unitAddress_, CurrentCodeTable, open);
    });
  }
  if (polling) Timer1->start();
}

void TCteckaBTServisForm::ResetBtnClick() {
  Timer1->stop();
  // Unlike the other commands, a reset also needs the link to be working.
  if (!CheckSelectedHardware(cmConfigurator) || !IsLinkOk()) return;
  WaitForIdle();
  {
    const Exchange exchange(*this);
    RunAsDeviceCommand(this, [&] {
      platform::Sleep(kResetPauseMs);
      if (EnterConfigMode(unitAddress_) != brOK) SetStatus(false);
      // The status shows the reset's result, and a failed entry into configuration mode afterwards
      // turns it to Error.
      SetStatus(ResetUnit(unitAddress_));
      platform::Sleep(kResetPauseMs);
      if (EnterConfigMode(unitAddress_) != brOK) SetStatus(false);
    });
  }
  // The poll restarts after a reset only on the first tab, whether or not it ran before.
  if (ui->PageControl1->currentIndex() == 0) Timer1->start();
}

void TCteckaBTServisForm::HelpBtnClick() {
  const int tab = ui->PageControl1->currentIndex();
  // Help opens at the console's folder, under the caption of the current tab.
  OpenEditorHelp(this, kBTServisHelpFolder, ui->PageControl1->tabText(tab).toStdString());
}
