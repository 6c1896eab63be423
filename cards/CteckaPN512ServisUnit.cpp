/*
 * Runs a service dialog for a PN512 reader unit. A timer polls the reader's output and input lines
 * while the lines tab is shown. Buttons send command-12 sub-commands that set outputs, beep, take
 * over or release the lines, or reset the unit. A self-test checks version, piezo, D1/comparator,
 * LEDs and a card read, writing coloured lines to a log whose clicked lines open help pages.
 * Exchange keeps ServiceIdle false and the controls disabled while a poll or tab change talks to
 * the reader, and holds back a close asked for meanwhile. Each reader call goes through
 * RunAsDeviceCommand.
 */
#include "cards/CteckaPN512ServisUnit.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <array>
#include <string_view>

#include "editing/DevicePoll.h"
#include "editing/WindowDisabling.h"
#include "editing/WindowPlacement.h"
#include "comm/CardProtocol.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/Link.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/PascalConv.h"
#include "readers/ReaderKit.h"
#include "readers/RozhraniCteckyServisUnit.h"
#include "ui_CteckaPN512ServisUnit.h"

// The destructor clears this only while it still points at the form being destroyed, so another
// instance stored here is left alone.
TCteckaPN512ServisForm* CteckaPN512ServisForm = nullptr;

namespace {

using Frame = std::array<std::uint8_t, kFrameBufferSize>;
using LogFormat = TCteckaPN512ServisForm::LogFormat;

// Command 12 in a frame: the packet length at frame byte 7, the sub-command
// at 10 and its parameters after it; the answer is copied over the frame
// from byte 0, so its packet bytes keep their numbers.
constexpr std::size_t kFramePacketLength = 7;
constexpr std::size_t kFrameSubCommand = 10;
// The I/O-state answer has outputs at byte 7 and inputs at byte 8. The version answer reuses byte
// 7 for the chip version, so two names share one index.
constexpr std::size_t kAnswerOutputs = 7;
constexpr std::size_t kAnswerInputs = 8;
constexpr std::size_t kAnswerChipVersion = 7;
constexpr std::size_t kAnswerSelfTestLength = 8;
constexpr std::size_t kAnswerSelfTestResult = 9;

// Sub-command numbers, written at frame byte 10 by Request and read back from there by Ask.
constexpr std::uint8_t kSubSetOutputs = 1;
constexpr std::uint8_t kSubIoState = 2;
constexpr std::uint8_t kSubBeep = 3;
constexpr std::uint8_t kSubVersion = 4;
constexpr std::uint8_t kSubTakeOver = 5;
constexpr std::uint8_t kTakeOverOn = 81;
constexpr std::uint8_t kTakeOverOff = 0;
// The packet length is 8 with no parameter and grows by one per parameter byte, so the two-byte
// beep uses 10.
constexpr std::uint8_t kLengthNoParameter = 8;
constexpr std::uint8_t kLengthOneParameter = 9;
constexpr std::uint8_t kLengthTwoParameters = 10;
// The button beep and the self-test beep send different parameter pairs at frame bytes 11 and 12.
constexpr std::uint8_t kButtonBeep1 = 40;
constexpr std::uint8_t kButtonBeep2 = 200;
constexpr std::uint8_t kTestBeep1 = 30;
constexpr std::uint8_t kTestBeep2 = 50;
// Bit masks that match ShowLines' order: inputs bit 2 drives BeepLL, outputs bit 3 drives D1LED,
// and outputs bits 0 and 1 drive RLED and GLED.
constexpr std::uint8_t kBeepInput = 0x04;
constexpr std::uint8_t kD1Output = 0x08;
constexpr std::uint8_t kRedLed = 0x01;
constexpr std::uint8_t kGreenLed = 0x02;
// TestVersion compares the answer against these; each mismatch logs [Chyba].
constexpr std::uint8_t kExpectedVersion = 0x82;
constexpr std::uint8_t kExpectedSelfTestLength = 64;
constexpr std::uint8_t kExpectedSelfTestResult = 0;

// Polling reads the lines only while this tab index is current; on other tabs a tick only updates
// the status.
constexpr int kLinesTab = 0;
// The first tick comes after 1000 ms; Timer1Timer then shortens the interval to 300 ms once it
// polls the lines tab.
constexpr int kFirstPollMs = 1000;
constexpr int kPollMs = 300;
constexpr std::int32_t kPollAnswerMs = 50;
constexpr std::int32_t kButtonAnswerMs = 100;
constexpr std::int32_t kTestAnswerMs = 150;
// A tab change waits at most 40 × 10 ms, processing events, for a running exchange to end. A
// button waits at most 100 × 1 ms.
constexpr int kTabWaitSteps = 40;
constexpr std::uint32_t kTabWaitStepMs = 10;
constexpr int kButtonWaitSteps = 100;
constexpr std::uint32_t kButtonWaitStepMs = 1;
constexpr std::uint32_t kResetPauseMs = 200;
// RunPasses allows 100 passes with 100 ms between them, so about 10 s and at most 10 dots.
constexpr int kTestPasses = 100;
constexpr int kPassesPerDot = 10;
constexpr std::uint32_t kPassWaitMs = 100;
constexpr std::uint32_t kChipAnswerMs = 100;

// Sequence numbers of the self-test's requests.
enum TestSequence : std::uint8_t {
  kSeqVersion = 1,
  kSeqBeep = 2,
  kSeqTakeOver = 3,
  kSeqOutputsOff = 4,
  kSeqBeepPasses = 5,
  kSeqD1On = 6,
  kSeqD1Check = 7,
  kSeqRelease = 8,
  kSeqLedRest = 9,
  kSeqLedPasses = 10,
};

// Where the chip's ID starts in the card-read messages shown in clear.
constexpr std::size_t kChipPlainFirst = 9;
constexpr std::size_t kChipRawFirst = 7;

// HelpPageOfLine turns a clicked "<…>" line into the text between the brackets, so this log line
// names its own help page.
constexpr char kNoAnswerLog[] = "<Nepodařilo se odeslat požadavek>";
constexpr char kResultOK[] = "[OK]";
constexpr char kResultChyba[] = "[Chyba]";
constexpr char kResultSelhalo[] = "[Selhalo]";
constexpr char kResultEnciphered[] = "[Šifrované spojení]";
// Help pages are looked up in this folder, either by tab caption or by a log line.
constexpr char kHelpFolder[] = "CteckaPN512/Servis";

// The frame starts all zero. Both value bytes are always written, and the packet length decides
// how many of them count; unused ones stay 0 by default.
Frame Request(std::uint8_t subCommand, std::uint8_t packetLength, std::uint8_t value = 0,
              std::uint8_t value2 = 0) {
  Frame frame{};
  frame[kFramePacketLength] = packetLength;
  frame[kFrameSubCommand] = subCommand;
  frame[kFrameSubCommand + 1] = value;
  frame[kFrameSubCommand + 2] = value2;
  return frame;
}

// Plain and Info fall through to black.
QColor FormatColor(LogFormat format) {
  switch (format) {
    case LogFormat::Nazev:
      return QColor(0, 0, 255);
    case LogFormat::Chyba:
      return QColor(255, 0, 255);
    case LogFormat::Selhalo:
      return QColor(255, 0, 0);
    case LogFormat::OK:
      return QColor(0, 128, 0);
    case LogFormat::Plain:
    case LogFormat::Info:
      break;
  }
  return QColor(0, 0, 0);
}

// The help page a log line names: from after its leading "<" to one
// character before the first "[", "=", ":" or line end mark, or to a ">".
std::string HelpPageOfLine(const QString& line) {
  // Example: "Verze PN512 = 0x82 [OK]" has '=' at index 12, so the result is mid(0, 11), "Verze
  // PN512". A line starting with "[OK]" gives an empty page, and VysledkyClick then opens nothing.
  qsizetype first = 0;
  while (first < line.size() && line[first] == u'<') ++first;
  for (qsizetype i = first; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == u'[' || c == u'=' || c == u':' || c == u'\r' || c == u'\n') {
      // std::max keeps the length at 0 when the mark sits right at `first`, where i - 1 - first
      // would be -1.
      return line.mid(first, std::max<qsizetype>(i - 1 - first, 0)).toStdString();
    }
    if (c == u'>') return line.mid(first, i - first).toStdString();
  }
  return line.mid(first).toStdString();
}

// Up to 100 passes of `pass`, each after 100 ms, a "." after every tenth;
// true once a pass says it is done.
template <typename Pass, typename Dot>
bool RunPasses(Pass pass, Dot dot) {
  // Counting from 1 puts the dots after passes 10, 20 and so on. The dot is printed before the
  // early return, so a pass that finishes on a tenth still shows its dot.
  for (int i = 1; i <= kTestPasses; ++i) {
    platform::Sleep(kPassWaitMs);
    const bool done = pass();
    if (i % kPassesPerDot == 0) dot();
    if (done) return true;
  }
  return false;
}

// The reader's answer within `ms`. A bus that confirms delivery sends the
// confirmation of our own command first: it is no answer, and taking it for
// one would leave the answer to be thrown away by the next command's send.
bool WaitReaderAnswer(std::int32_t address, std::uint32_t ms, std::uint8_t* packet) {
  // Each WaitBusReply gets only the time left. For example, with ms = 100 and a confirmation after
  // 30 ms, the next wait gets 70 ms.
  const std::uint32_t start = platform::TickCount();
  for (;;) {
    const std::uint32_t spent = platform::MillisecondsSince(start);
    if (spent >= ms) return false;
    if (!WaitBusReply(0, address, static_cast<std::int32_t>(ms - spent), packet)) return false;
    if (packet[kPktType] != kPtConfirmation) return true;
  }
}

// `idle` is a reference, so a change made while ProcessMessages runs (for example by ~Exchange)
// ends the wait. After `steps` rounds the function returns even if still busy.
void WaitWhileBusy(const bool& idle, int steps, std::uint32_t stepMs) {
  for (int i = 0; i < steps && !idle; ++i) {
    platform::Sleep(stepMs);
    platform::ProcessMessages();
  }
}

}  // namespace

// A poll tick's or a tab change's talk with the reader: ServiceIdle is false
// and nothing else that talks to the reader can be started meanwhile.
class TCteckaPN512ServisForm::Exchange {
 public:
  // The controls are disabled, including the tab bar and the close button, so no second exchange
  // or close can start from the UI.
  explicit Exchange(TCteckaPN512ServisForm& form) : form_(form) {
    form_.ServiceIdle = false;
    form_.exchangeRunning_ = true;
    form_.SetExchangeControlsEnabled(false);
  }
  // A close asked for during the exchange is posted with a zero-delay timer. reject then runs
  // after this guard is gone and exchangeRunning_ is false, so it really closes.
  ~Exchange() {
    form_.ServiceIdle = true;
    form_.exchangeRunning_ = false;
    form_.SetExchangeControlsEnabled(true);
    if (form_.closePending_) {
      form_.closePending_ = false;
      QTimer::singleShot(0, &form_, &TCteckaPN512ServisForm::reject);
    }
  }
  // Copying is deleted so the flags are set and cleared exactly once per exchange.
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

 private:
  TCteckaPN512ServisForm& form_;
};

TCteckaPN512ServisForm::TCteckaPN512ServisForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TCteckaPN512ServisForm>()) {
  ui->setupUi(this);
  DesignPosition = FormDesignPosition(this);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kFirstPollMs);
  connect(Timer1, &QTimer::timeout, this, &TCteckaPN512ServisForm::Timer1Timer);
  // TieDevicePoll is handed both the poll timer and the form.
  TieDevicePoll(*Timer1, *this);

  for (TLED* led : {ui->RLED, ui->GLED, ui->PiezoLED, ui->D1LED, ui->ResetLED, ui->SCLKLED,
                    ui->MOSILED, ui->SSLED}) {
    led->SetOnColor(Qt::green);
    led->SetOffColor(QColor(0, 128, 0));
  }
  for (TLEDLabel* led : {ui->MISOLL, ui->IRQLL, ui->BeepLL, ui->PGCLL, ui->PGDLL}) {
    led->SetOnColor(Qt::green);
    led->SetOffColor(QColor(0, 128, 0));
  }
  // The status LED shows red when off, so a failed poll or reset reads as red "Error".
  ui->StatusLED->SetOnColor(Qt::green);
  ui->StatusLED->SetOffColor(Qt::red);

  QFont font = ui->Vysledky->font();
  font.setFixedPitch(true);
  font.setStyleHint(QFont::Monospace);
  ui->Vysledky->setFont(font);
  // The filter sits on the viewport because that widget receives the mouse events of a
  // QPlainTextEdit.
  ui->Vysledky->viewport()->installEventFilter(this);

  connect(ui->PageControl1, &QTabWidget::currentChanged, this,
          [this](int) { PageControl1Change(); });
  connect(ui->InitButton, &QPushButton::clicked, this, &TCteckaPN512ServisForm::InitButtonClick);
  connect(ui->DeInitBtn, &QPushButton::clicked, this, &TCteckaPN512ServisForm::DeInitBtnClick);
  connect(ui->NastavButton, &QPushButton::clicked, this,
          &TCteckaPN512ServisForm::NastavButtonClick);
  connect(ui->BeepButton, &QPushButton::clicked, this, &TCteckaPN512ServisForm::BeepButtonClick);
  connect(ui->ResetBtn, &QPushButton::clicked, this, &TCteckaPN512ServisForm::ResetBtnClick);
  connect(ui->TestBtn, &QPushButton::clicked, this, &TCteckaPN512ServisForm::TestBtnClick);
  connect(ui->HelpBtn, &QPushButton::clicked, this, &TCteckaPN512ServisForm::HelpBtnClick);
  // Closing goes through reject, so a close during an exchange is held back.
  connect(ui->BitBtn1, &QPushButton::clicked, this, &TCteckaPN512ServisForm::reject);
}

TCteckaPN512ServisForm::~TCteckaPN512ServisForm() {
  if (CteckaPN512ServisForm == this) CteckaPN512ServisForm = nullptr;
}

void TCteckaPN512ServisForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PlaceFormOnMainFormMonitor(this, DesignPosition);
}

void TCteckaPN512ServisForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // The reader goes back to normal operation.
  if (IsLinkOk()) RunAsDeviceCommand(this, [&] { ResetUnit(UnitAddress); });
}

void TCteckaPN512ServisForm::reject() {
  // A tick waiting for the reader ends before the window may close.
  if (exchangeRunning_) {
    closePending_ = true;
    return;
  }
  QDialog::reject();
}

bool TCteckaPN512ServisForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->Vysledky->viewport() && event->type() == QEvent::MouseButtonRelease) {
    // The base filter runs first and its result is returned, so the release still reaches the
    // viewport as before. VysledkyClick then reads the line under the text cursor.
    const bool handled = QDialog::eventFilter(watched, event);
    VysledkyClick();
    return handled;
  }
  return QDialog::eventFilter(watched, event);
}

void TCteckaPN512ServisForm::SetStatus(bool ok) {
  ui->StatusLED->SetLit(ok);
  ui->StatusLED->SetCaption(ok ? QStringLiteral("OK") : QStringLiteral("Error"));
}

void TCteckaPN512ServisForm::SetExchangeControlsEnabled(bool enabled) {
  // The tab bar is in the list because a tab change would start another exchange.
  for (QWidget* control : std::initializer_list<QWidget*>{
           ui->InitButton, ui->NastavButton, ui->DeInitBtn, ui->BeepButton, ui->ResetBtn,
           ui->TestBtn, ui->BitBtn1, ui->PageControl1->tabBar()}) {
    control->setEnabled(enabled);
  }
}

bool TCteckaPN512ServisForm::OnLinesTab() const {
  return ui->PageControl1->currentIndex() == kLinesTab;
}

void TCteckaPN512ServisForm::ShowLines(std::uint8_t outputs, std::uint8_t inputs) {
  // Output bit n lights the nth LED, bit 0 RLED through bit 7 SSLED. Only the five low input bits
  // are shown; for example inputs 0x05 lights MISOLL and BeepLL.
  TLED* const outputLeds[] = {ui->RLED,     ui->GLED,    ui->PiezoLED, ui->D1LED,
                              ui->ResetLED, ui->SCLKLED, ui->MOSILED,  ui->SSLED};
  for (int bit = 0; bit < 8; ++bit) outputLeds[bit]->SetLit(((outputs >> bit) & 1) != 0);
  TLEDLabel* const inputLeds[] = {ui->MISOLL, ui->IRQLL, ui->BeepLL, ui->PGCLL, ui->PGDLL};
  for (int bit = 0; bit < 5; ++bit) inputLeds[bit]->SetLit(((inputs >> bit) & 1) != 0);
}

void TCteckaPN512ServisForm::PageControl1Change() {
  // Any running exchange gets its bounded wait before the timer stops, so a tick cannot start
  // during the mode change.
  WaitWhileBusy(ServiceIdle, kTabWaitSteps, kTabWaitStepMs);
  Timer1->stop();
  {
    const Exchange exchange(*this);
    // If entering config mode fails, polling restarts on any tab so the status keeps being
    // retried. If it succeeds, it restarts only on the lines tab.
    RunAsDeviceCommand(this, [&] {
      if (EnterConfigMode(UnitAddress) == brOK) {
        SetStatus(true);
      } else {
        SetStatus(false);
        Timer1->start();
      }
    });
    if (OnLinesTab()) Timer1->start();
  }
}

void TCteckaPN512ServisForm::Timer1Timer() {
  // A tick that lands during an exchange or another device command is dropped; the timer keeps
  // running.
  if (exchangeRunning_ || DeviceCommandBusy()) return;
  if (!CheckSelectedHardware(cmConfigurator)) return;
  // A hidden form stops polling and marks itself idle, so the next exchange does not wait.
  if (!isVisible()) {
    Timer1->stop();
    ServiceIdle = true;
    SetStatus(false);
    return;
  }
  // ServiceIdle can be false here without an exchange, for example after a tab change left it so;
  // the status then shows a failure.
  if (!ServiceIdle) {
    SetStatus(false);
    return;
  }
  {
    const Exchange exchange(*this);
    RunAsDeviceCommand(this, [&] {
      // The box belongs to this window's work, as the poll's other boxes do.
      if (!IsLinkOk()) {
        Timer1->stop();
        SetStatus(false);
        platform::ShowMessage(kMsgConfiguratorUnusable, platform::MsgKind::Error,
                              platform::mbAbort);
        return;
      }
      bool passed = true;
      if (OnLinesTab()) {
        Timer1->setInterval(kPollMs);
        Frame frame = Request(kSubIoState, kLengthNoParameter);
        passed = SendCmd12Keyed(frame, UnitAddress, kSubIoState, kPollAnswerMs);
        // The answer is copied over the frame, so the output and input bytes are read from answer
        // bytes 7 and 8.
        if (passed) ShowLines(frame[kAnswerOutputs], frame[kAnswerInputs]);
      }
      SetStatus(passed);
      // A failed poll re-enters config mode so the next tick can succeed.
      if (!passed) EnterConfigMode(UnitAddress);
    });
  }
}

void TCteckaPN512ServisForm::OutputButton(std::uint8_t subCommand, std::uint8_t value,
                                          std::uint8_t value2, std::uint8_t packetLength) {
  Timer1->stop();
  if (!CheckSelectedHardware(cmConfigurator)) return;
  WaitWhileBusy(ServiceIdle, kButtonWaitSteps, kButtonWaitStepMs);
  bool answered = false;
  RunAsDeviceCommand(this, [&] {
    Frame frame = Request(subCommand, packetLength, value, value2);
    answered = SendCmd12Keyed2(frame, UnitAddress, subCommand, kButtonAnswerMs, 0);
  });
  if (!answered) {
    platform::ShowMessage(kMsgServiceNoAnswer, platform::MsgKind::Warning, platform::mbOK);
  }
  Timer1->start();
}

void TCteckaPN512ServisForm::InitButtonClick() {
  // Take-over and release differ only in the parameter byte.
  OutputButton(kSubTakeOver, kTakeOverOn, 0, kLengthOneParameter);
}

void TCteckaPN512ServisForm::DeInitBtnClick() {
  OutputButton(kSubTakeOver, kTakeOverOff, 0, kLengthOneParameter);
}

void TCteckaPN512ServisForm::NastavButtonClick() {
  std::uint8_t bits = 0;
  const QCheckBox* const boxes[] = {ui->LEDRCB, ui->LEDGCB, ui->PiezoCB, ui->D1CB,
                                    ui->NRSTCB, ui->SCLKCB, ui->MOSICB,  ui->SSCB};
  // The checkbox order matches the output bits. For example, LEDRCB and D1CB checked gives 0x01 |
  // 0x08 = 0x09.
  for (int bit = 0; bit < 8; ++bit) {
    if (boxes[bit]->isChecked()) bits = static_cast<std::uint8_t>(bits | (1u << bit));
  }
  OutputButton(kSubSetOutputs, bits, 0, kLengthOneParameter);
}

void TCteckaPN512ServisForm::BeepButtonClick() {
  OutputButton(kSubBeep, kButtonBeep1, kButtonBeep2, kLengthTwoParameters);
}

void TCteckaPN512ServisForm::ResetBtnClick() {
  Timer1->stop();
  // The reset needs the link; without it the timer stays stopped.
  if (!CheckSelectedHardware(cmConfigurator) || !IsLinkOk()) return;
  RunAsDeviceCommand(this, [&] {
    // The pauses come before and after the reset, and config mode is entered again afterwards
    // because a reset returns the reader to normal operation.
    platform::Sleep(kResetPauseMs);
    if (EnterConfigMode(UnitAddress) != brOK) SetStatus(false);
    SetStatus(ResetUnit(UnitAddress));
    platform::Sleep(kResetPauseMs);
    if (EnterConfigMode(UnitAddress) != brOK) SetStatus(false);
  });
  if (OnLinesTab()) Timer1->start();
}

void TCteckaPN512ServisForm::HelpBtnClick() {
  // The help page is named by the current tab's caption.
  OpenEditorHelp(this, kHelpFolder,
                 ui->PageControl1->tabText(ui->PageControl1->currentIndex()).toStdString());
}

void TCteckaPN512ServisForm::VysledkyClick() {
  const QTextCursor cursor = ui->Vysledky->textCursor();
  const QTextBlock block = cursor.block();
  if (!block.isValid()) return;
  const std::string page = HelpPageOfLine(block.text());
  if (page.empty()) return;
  OpenEditorHelp(this, kHelpFolder, page);
}

// ---- The log ------------------------------------------------------------------

void TCteckaPN512ServisForm::AppendResult(const std::string& text, LogFormat format) {
  // The text goes at the document's end wherever the user last clicked, and the visible cursor is
  // then moved there so the log scrolls.
  QPlainTextEdit* log = ui->Vysledky;
  QTextCursor cursor(log->document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat look;
  look.setForeground(FormatColor(format));
  // The explicit base background keeps coloured text on the log's normal background.
  look.setBackground(log->palette().base());
  look.setFontWeight(format == LogFormat::Nazev || format == LogFormat::Selhalo ||
                             format == LogFormat::OK
                         ? QFont::Bold
                         : QFont::Normal);
  look.setFontItalic(format == LogFormat::Chyba);
  cursor.insertText(QString::fromStdString(text), look);
  // lastFormat_ records the style of the last piece; RunSelfTest resets it with the log.
  lastFormat_ = format;
  log->setTextCursor(cursor);
  log->ensureCursorVisible();
}

void TCteckaPN512ServisForm::NewLine() {
  QTextCursor cursor(ui->Vysledky->document());
  cursor.movePosition(QTextCursor::End);
  // AppendResult never breaks lines itself; each new log line comes from here.
  cursor.insertBlock();
  ui->Vysledky->setTextCursor(cursor);
}

// ---- The self-test ------------------------------------------------------------

void TCteckaPN512ServisForm::TestBtnClick() {
  // The self-test disables the window, so a click while it runs is ignored.
  if (!isEnabled() || !CheckSelectedHardware(cmConfigurator)) return;
  RunAsDeviceCommand(this, [&] { RunSelfTest(); });
}

void TCteckaPN512ServisForm::RunSelfTest() {
  ui->Vysledky->clear();
  lastFormat_ = LogFormat::Plain;
  // If config mode fails, the window is never disabled and the test ends after one line.
  if (EnterConfigMode(UnitAddress) != brOK) {
    AppendResult("Nelze inicializovat jednotku - konec", LogFormat::Chyba);
    return;
  }
  DisableWindowOnly(*this);
  // The steps run in a fixed order. A step that gets no answer logs it and returns, and the next
  // step still runs.
  TestVersion();
  TestPiezo();
  TestD1();
  TestLeds();
  NewLine();
  AppendResult("Reset ", LogFormat::Info);
  const bool reset = ResetUnit(UnitAddress);
  AppendResult(reset ? kResultOK : kResultSelhalo, reset ? LogFormat::OK : LogFormat::Selhalo);
  // The card read runs after the reset has returned the reader to normal operation.
  TestChip();
  // This re-enables the window that DisableWindowOnly disabled.
  setEnabled(true);
}

namespace {

// A test request with its sequence number; the answer comes over `frame`.
bool Ask(Frame& frame, std::int32_t unit, std::uint8_t sequence, bool readAnswer) {
  // readAnswer picks SendCmd12Keyed3 for requests whose answer bytes are read afterwards, and
  // SendCmd12Keyed2 for those whose answer bytes are not.
  const std::uint8_t sub = frame[kFrameSubCommand];
  return readAnswer ? SendCmd12Keyed3(frame, unit, sub, kTestAnswerMs, sequence)
                    : SendCmd12Keyed2(frame, unit, sub, kTestAnswerMs, sequence);
}

}  // namespace

void TCteckaPN512ServisForm::TestVersion() {
  AppendResult("Komunikace s PN512", LogFormat::Nazev);
  NewLine();
  Frame frame = Request(kSubVersion, kLengthNoParameter);
  if (!Ask(frame, UnitAddress, kSeqVersion, true)) {
    AppendResult(kNoAnswerLog, LogFormat::Chyba);
    return;
  }
  // A mismatch is logged as [Chyba] in the Selhalo style.
  const auto verdict = [this](bool good) {
    AppendResult(good ? kResultOK : kResultChyba, good ? LogFormat::OK : LogFormat::Selhalo);
  };
  const std::uint8_t version = frame[kAnswerChipVersion];
  // Two hex digits, for example a version of 0x82 matches kExpectedVersion.
  AppendResult("Verze PN512 = 0x" + platform::IntToHex(version, 2) + " ", LogFormat::Info);
  verdict(version == kExpectedVersion);
  NewLine();
  const std::uint8_t length = frame[kAnswerSelfTestLength];
  AppendResult("Délka selftestu = " + std::to_string(length) + " ", LogFormat::Info);
  verdict(length == kExpectedSelfTestLength);
  NewLine();
  const std::uint8_t result = frame[kAnswerSelfTestResult];
  AppendResult("Výsledek selftestu = " + std::to_string(result) + " ", LogFormat::Info);
  verdict(result == kExpectedSelfTestResult);
}

void TCteckaPN512ServisForm::TestPiezo() {
  NewLine();
  AppendResult("Piezo", LogFormat::Nazev);
  NewLine();
  Frame frame = Request(kSubBeep, kLengthTwoParameters, kTestBeep1, kTestBeep2);
  if (!Ask(frame, UnitAddress, kSeqBeep, false)) {
    AppendResult(kNoAnswerLog, LogFormat::Chyba);
    return;
  }
  AppendResult("Piezo ", LogFormat::Info);
  // The piezo result rests only on the operator's answer to the question.
  const bool beeped = platform::ShowMessage("Píplo piezo?", platform::MsgKind::Confirmation,
                                            platform::mbYes | platform::mbNo) == platform::ModalResult::mrYes;
  AppendResult(beeped ? kResultOK : kResultSelhalo, beeped ? LogFormat::OK : LogFormat::Selhalo);
}

void TCteckaPN512ServisForm::TestD1() {
  NewLine();
  AppendResult("D1 a komparátor", LogFormat::Nazev);
  NewLine();
  // The lines are taken over and all outputs cleared before the operator is asked to join D1/TX
  // and BEEP, so BEEP starts from a known D1 state.
  Frame takeOver = Request(kSubTakeOver, kLengthOneParameter, kTakeOverOn);
  Frame off = Request(kSubSetOutputs, kLengthOneParameter, 0);
  if (!Ask(takeOver, UnitAddress, kSeqTakeOver, false) ||
      !Ask(off, UnitAddress, kSeqOutputsOff, false)) {
    AppendResult(kNoAnswerLog, LogFormat::Chyba);
    return;
  }
  AppendResult("Spojte D1/TX a BEEP : ", LogFormat::Info);
  const bool joined = RunPasses(
      [&] {
        Frame state = Request(kSubIoState, kLengthNoParameter);
        const std::uint8_t inputs =
            Ask(state, UnitAddress, kSeqBeepPasses, true) ? state[kAnswerInputs] : 0;
        return (inputs & kBeepInput) != 0;
      },
      [&] {
        AppendResult(".", LogFormat::Info);
        platform::ProcessMessages();
      });
  if (!joined) {
    AppendResult(kResultSelhalo, LogFormat::Selhalo);
    return;
  }
  AppendResult(kResultOK, LogFormat::OK);
  NewLine();
  AppendResult("Test D1/TX a BEEP ", LogFormat::Info);
  Frame on = Request(kSubSetOutputs, kLengthOneParameter, kD1Output);
  Frame state = Request(kSubIoState, kLengthNoParameter);
  // With D1 set, the joined BEEP input is expected low; a set BEEP bit logs failure.
  if (!Ask(on, UnitAddress, kSeqD1On, false) || !Ask(state, UnitAddress, kSeqD1Check, true)) {
    AppendResult(kNoAnswerLog, LogFormat::Chyba);
  } else if ((state[kAnswerInputs] & kBeepInput) != 0) {
    AppendResult(kResultSelhalo, LogFormat::Selhalo);
  } else {
    AppendResult(kResultOK, LogFormat::OK);
  }
  NewLine();
}

void TCteckaPN512ServisForm::TestLeds() {
  NewLine();
  AppendResult("LED", LogFormat::Nazev);
  NewLine();
  // Releasing the take-over lets the LED outputs be read in their resting state.
  Frame release = Request(kSubTakeOver, kLengthOneParameter, kTakeOverOff);
  if (!Ask(release, UnitAddress, kSeqRelease, false)) {
    AppendResult(kNoAnswerLog, LogFormat::Chyba);
    return;
  }
  TestLed(kRedLed, "LED1 R v klidu ", "Připojte LED1 R na + : ");
  NewLine();
  TestLed(kGreenLed, "LED2 G v klidu ", "Připojte LED2 G na + : ");
}

// The output bit must read clear at rest, and then be seen set within the roughly 10 s of passes.
// It returns false only when the rest check fails or gets no answer.
bool TCteckaPN512ServisForm::TestLed(std::uint8_t bit, const char* restText,
                                     const char* connectText) {
  AppendResult(restText, LogFormat::Info);
  Frame rest = Request(kSubIoState, kLengthNoParameter);
  if (!Ask(rest, UnitAddress, kSeqLedRest, true)) {
    AppendResult(kNoAnswerLog, LogFormat::Chyba);
    return false;
  }
  if ((rest[kAnswerOutputs] & bit) != 0) {
    AppendResult(kResultSelhalo, LogFormat::Selhalo);
    return false;
  }
  AppendResult(kResultOK, LogFormat::OK);
  NewLine();
  AppendResult(connectText, LogFormat::Info);
  const bool lit = RunPasses(
      [&] {
        Frame state = Request(kSubIoState, kLengthNoParameter);
        // A pass with no answer counts as not lit.
        return Ask(state, UnitAddress, kSeqLedPasses, true) && (state[kAnswerOutputs] & bit) != 0;
      },
      [&] {
        AppendResult(".", LogFormat::Info);
        platform::ProcessMessages();
      });
  AppendResult(lit ? kResultOK : kResultSelhalo, lit ? LogFormat::OK : LogFormat::Selhalo);
  return true;
}

void TCteckaPN512ServisForm::TestChip() {
  NewLine();
  AppendResult("Přiložte kartu : ", LogFormat::Info);
  std::array<std::uint8_t, kFrameBufferSize> packet{};
  // The last type-4 packet, whose kind decides when the passes run out.
  std::array<std::uint8_t, kFrameBufferSize> last{};
  bool sawDataPacket = false;
  bool enciphered = false;
  RunPasses(
      [&] {
        // Each pass asks for the last card and waits up to 100 ms for a non-confirmation answer.
        if (!SendBusCommand(UnitAddress, kShortCmdLastCard, 0) ||
            !WaitReaderAnswer(UnitAddress, kChipAnswerMs, packet.data())) {
          return false;
        }
        // A key-expired notice ends the passes and is reported as an enciphered link.
        if (IsKeyExpiredNotice(packet)) {
          enciphered = true;
          return true;
        }
        // Other packet types are skipped without touching `last`.
        if (packet[kPktType] != kPtDataBlock) return false;
        last = packet;
        sawDataPacket = true;
        const std::uint8_t kind = packet[kPktData];
        const std::uint8_t length = packet[kPktCommand];
        if (kind == kCardReadEnciphered || kind == kCardReadTwiceEnciphered) {
          enciphered = true;
          return true;
        }
        // A plain ID needs payload length above 3 and raw data above 1. Shorter packets keep the
        // passes going but stay in `last`.
        return (kind == kCardReadPlainId && length > 3) || (kind == kCardReadRawData && length > 1);
      },
      [&] {
        AppendResult(".", LogFormat::Info);
        platform::ProcessMessages();
      });
  // An enciphered answer, or a last data packet of any other kind, is reported as an enciphered
  // link rather than a failure.
  if (enciphered ||
      (sawDataPacket && last[kPktData] != kCardReadPlainId && last[kPktData] != kCardReadRawData)) {
    AppendResult(kResultEnciphered, LogFormat::Selhalo);
    return;
  }
  // No data packet in all 100 passes means no card was read.
  if (!sawDataPacket) {
    AppendResult(kResultSelhalo, LogFormat::Selhalo);
    return;
  }
  // The ID runs from its first byte to byte 5 + the payload length, which
  // must stay before the packet's checksum.
  const std::size_t first = last[kPktData] == kCardReadPlainId ? kChipPlainFirst : kChipRawFirst;
  const std::size_t end = kPktCommand + std::size_t{last[kPktCommand]} + 1;
  // Example: a length byte of 20 puts the checksum at byte 19, so `end` may be at most 19. A
  // length byte of 0 gives 0, which fails any nonzero end.
  const std::size_t checksumAt = last[kPktLength] > 0 ? last[kPktLength] - 1u : 0;
  if (end > checksumAt) {
    AppendResult(kResultSelhalo, LogFormat::Selhalo);
    return;
  }
  std::string digits;
  // Each ID byte becomes two hex digits, so a 4-byte ID shows as 8 digits in brackets.
  for (std::size_t i = first; i < end; ++i) digits += platform::IntToHex(last[i], 2);
  AppendResult("[" + digits + "]", LogFormat::OK);
}
