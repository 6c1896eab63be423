/*
 * Runs the service self-tests, the relay and a reset on one reader interface, whose bus address
 * SetUnitAddress stores before the dialog is shown. Every button body goes through RunTest, and
 * the tests first enter configuration mode through StartTest. They then send a command-12 frame
 * built by ServiceFrame and read the unit's answer from the same frame once the send reports
 * success. The pin test turns its answer into a Czech message through PinTestText, while the two
 * serial tests show OK or Chyba on their own labels. Clicking the result label opens help on
 * whatever text it shows.
 */
#include "readers/RozhraniCteckyServisUnit.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <array>

#include "editing/WindowPlacement.h"
#include "comm/BusCommands.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/ReaderInterface.h"
#include "platform/Dialogs.h"
#include "readers/ReaderKit.h"
#include "ui_RozhraniCteckyServisUnit.h"

// Cleared by the destructor only when it still points at the window being destroyed.
TRozhraniCteckyServisForm* RozhraniCteckyServisForm = nullptr;

namespace {

constexpr std::int32_t kServiceAnswerMs = 200;
// Command 12 in a frame: the packet length at frame byte 7, the sub-command at 10.
constexpr std::size_t kFramePacketLength = 7;
constexpr std::size_t kFrameSubCommand = 10;
constexpr std::uint8_t kServicePacketLength = 8;
// The answer copied over the frame from byte 0: the packet itself.
using Frame = std::array<std::uint8_t, kFrameBufferSize>;

// Every byte is zero except the packet length 8 at byte 7 and the sub-command at byte 10.
Frame ServiceFrame(std::uint8_t subCommand) {
  Frame frame{};
  frame[kFramePacketLength] = kServicePacketLength;
  frame[kFrameSubCommand] = subCommand;
  return frame;
}

void WarnNoAnswer() {
  platform::ShowMessage(kMsgServiceNoAnswer, platform::MsgKind::Warning, platform::mbOK);
}

// Kinds 0 to 6 each have a message, and `pin` and `second` appear only in the kinds that name
// them. Any other kind gives an empty string, which the caller takes as "leave the label as it
// is".
std::string PinTestText(std::uint8_t kind, std::int32_t pin, std::int32_t second) {
  const std::string p = std::to_string(pin);
  const std::string q = std::to_string(second);
  switch (kind) {
    case 0:
      return "Výsledek testu OK";
    case 1:
      return "Vývod " + p + " má zkrat na zem";
    case 2:
      return "Vývod " + p + " má zkrat na VCC";
    case 3:
      return "Vývod " + p + " má zkrat na vývod " + q;
    case 4:
      return "Při testování vývodu " + p + " není napětí na vývodu " + q;
    case 5:
      return "Při testování vývodu " + p + " zjištěna chyba";
    case 6:
      return "Vývod " + p + " má svod na zem přes rezistor";
    default:
      return {};
  }
}

}  // namespace

TRozhraniCteckyServisForm::TRozhraniCteckyServisForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TRozhraniCteckyServisForm>()) {
  ui->setupUi(this);
  DesignPosition = FormDesignPosition(this);
  connect(ui->TestHWBtn, &QPushButton::clicked, this, &TRozhraniCteckyServisForm::TestHWBtnClick);
  connect(ui->SerialTest1Btn, &QPushButton::clicked, this,
          &TRozhraniCteckyServisForm::SerialTest1BtnClick);
  connect(ui->SerialTest2Btn, &QPushButton::clicked, this,
          &TRozhraniCteckyServisForm::SerialTest2BtnClick);
  connect(ui->PiezoTestBtn, &QPushButton::clicked, this,
          &TRozhraniCteckyServisForm::PiezoTestBtnClick);
  connect(ui->ReleBtn, &QPushButton::clicked, this, &TRozhraniCteckyServisForm::ReleBtnClick);
  connect(ui->ResetBtn, &QPushButton::clicked, this, &TRozhraniCteckyServisForm::ResetBtnClick);
  connect(ui->HelpBtn, &QPushButton::clicked, this, &TRozhraniCteckyServisForm::HelpBtnClick);
  // The close button ends the dialog through reject.
  connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // A label has no clicked signal, so the window watches its events and treats a mouse release on
  // it as a click.
  ui->VysledekTestuLabel->installEventFilter(this);
}

TRozhraniCteckyServisForm::~TRozhraniCteckyServisForm() {
  if (RozhraniCteckyServisForm == this) RozhraniCteckyServisForm = nullptr;
}

void TRozhraniCteckyServisForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  PlaceFormOnMainFormMonitor(this, DesignPosition);
}

bool TRozhraniCteckyServisForm::eventFilter(QObject* watched, QEvent* event) {
  // Returning true consumes the release so the label never sees it. Every other event goes on to
  // the base filter.
  if (watched == ui->VysledekTestuLabel && event->type() == QEvent::MouseButtonRelease) {
    VysledekTestuLabelClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TRozhraniCteckyServisForm::SetUnitAddress(std::int32_t address) {
  // The results stay until the next test of their kind, whatever the unit.
  unitAddress_ = address;
}

void TRozhraniCteckyServisForm::RunTest(const std::function<void()>& body) {
  RunAsDeviceCommand(this, body, EditorServices::OriginInput::kRefused);
}

// Anything but brOK from configuration mode is reported with an abort box, and false stops the
// test before anything is sent.
bool TRozhraniCteckyServisForm::StartTest() {
  if (EnterConfigMode(unitAddress_) == brOK) return true;
  platform::ShowMessage("Chyba při inicializaci", platform::MsgKind::Error, platform::mbAbort);
  return false;
}

void TRozhraniCteckyServisForm::TestHWBtnClick() {
  RunTest([&] {
    if (!StartTest()) return;
    Frame frame = ServiceFrame(kServicePinTest);
    // On a failed send the label shows the same text as the warning, so a result from an earlier
    // run is not left standing.
    if (!SendCmd12Keyed(frame, unitAddress_, kServicePinTest, kServiceAnswerMs)) {
      ui->VysledekTestuLabel->setText(QString::fromUtf8(kMsgServiceNoAnswer));
      WarnNoAnswer();
      return;
    }
    const std::string text =
        PinTestText(frame[kServiceResultKind], frame[kServicePin], frame[kServiceSecondPin]);
    // An unknown result kind gives empty text, which keeps the label's previous contents.
    if (!text.empty()) ui->VysledekTestuLabel->setText(QString::fromStdString(text));
  });
}

void TRozhraniCteckyServisForm::SerialTest(std::uint8_t subCommand, QLabel* label) {
  RunTest([&] {
    if (!StartTest()) return;
    Frame frame = ServiceFrame(subCommand);
    if (!SendCmd12Keyed(frame, unitAddress_, subCommand, kServiceAnswerMs)) {
      label->setText(QString::fromUtf8(kMsgServiceNoAnswer));
      WarnNoAnswer();
      return;
    }
    // Result byte 0 means pass; any other value shows Chyba.
    label->setText(frame[kServiceSerialResult] == 0 ? QStringLiteral("OK")
                                                    : QStringLiteral("Chyba"));
  });
}

void TRozhraniCteckyServisForm::SerialTest1BtnClick() {
  SerialTest(kServiceSerial5V, ui->Test1Label);
}

void TRozhraniCteckyServisForm::SerialTest2BtnClick() {
  SerialTest(kServiceSerialRS232, ui->Test2Label);
}

void TRozhraniCteckyServisForm::PiezoTestBtnClick() {
  RunTest([&] {
    if (!StartTest()) return;
    Frame frame = ServiceFrame(kServicePiezo);
    // The piezo test sends with kBusCmdKeyed through plain SendCmd12 and shows nothing when it
    // succeeds; only a failure warns.
    if (!SendCmd12(frame, unitAddress_, kBusCmdKeyed, kServiceAnswerMs)) WarnNoAnswer();
  });
}

void TRozhraniCteckyServisForm::ReleBtnClick() {
  // The relay command goes out without configuration mode, and its outcome is not checked.
  RunTest([&] { SendBusCommand(unitAddress_, kBusCmdRelay, kRelayOn); });
}

void TRozhraniCteckyServisForm::ResetBtnClick() {
  RunTest([&] {
    // The outcome of configuration mode is ignored here, unlike in the tests; only a failed reset
    // is reported.
    EnterConfigMode(unitAddress_);
    if (!ResetUnit(unitAddress_)) {
      platform::ShowMessage("Chyba při resetu", platform::MsgKind::Error, platform::mbAbort);
    }
  });
}

void TRozhraniCteckyServisForm::HelpBtnClick() {
  OpenEditorHelp(this, "RozhraniCtecky", "Servis");
}

void TRozhraniCteckyServisForm::VysledekTestuLabelClick() {
  // The help topic is the result text the label currently shows.
  OpenEditorHelp(this, "RozhraniCtecky/Servis", ui->VysledekTestuLabel->text().toStdString());
}
