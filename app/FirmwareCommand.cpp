// The "Firmware" button and menu item (TMainForm::FirmwareBtnClick).
#include "app/FirmwareCommand.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <array>
#include <filesystem>
#include <vector>

#include "app/MainUnit.h"
#include "data/UnitList.h"
#include "comm/D2XXUnit.h"
#include "comm/DirectLinkUnit.h"
#include "comm/FirmwareUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/GatelV1Direct.h"
#include "comm/IntelHex.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "platform/Dialogs.h"

namespace {

using platform::MsgKind;

// Matched with starts_with against the selected device description, which may carry more text
// after the prefix.
constexpr char kGatelV1[] = "Pristupovy system v.1";
constexpr char kGatelV2[] = "Pristupovy system v.2";
constexpr char kConfiguratorV1[] = "Vorlen configurator v1";
constexpr char kConfiguratorV2[] = "Vorlen configurator v2";

constexpr std::uint32_t kGatelBaud = 115200;
constexpr std::uint32_t kGatelReadTimeoutMs = 1;
constexpr std::uint32_t kConfiguratorBaud = 57600;
constexpr std::uint32_t kConfiguratorReadTimeoutMs = 100;

// The first-generation unit takes the stamp in its text record: [24, 15,
// 10 × 0, 16 text bytes, 5 × 0, sum]; its short answer is not examined.
constexpr std::size_t kV1StampLead = 10;
// Zero bytes after the stamp text in the first-generation record, as laid out in the comment
// above.
constexpr std::size_t kV1StampTrail = 5;
constexpr std::int32_t kV1StampPauseMs = 50;
constexpr std::int32_t kV1StampAnswerMs = 50;
// The bus address SendUnitText uses for the Gatel 2015 stamp.
constexpr std::int32_t kGatel2015StampAddress = 1;

// The error_code overload returns false when the path cannot be checked, instead of throwing.
bool FileExists(const char* name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

using platform::ShowError;

// Opens the device at `location` with the upload's own line settings.
bool OpenForUpload(std::uint32_t location, std::uint32_t baud, std::uint32_t readTimeoutMs) {
  // Each setting runs only if every step before it succeeded, so the first failing status is what
  // decides the result.
  platform::FtStatus status = Open_USB_Device_By_Device_Location(FTHandle, location);
  if (status == platform::kFtOk) status = SetFTBaudRate(FTHandle, baud);
  if (status == platform::kFtOk) {
    status = SetFTDataCharacteristics(FTHandle, platform::kFtBits8, platform::kFtStopBits1,
                                      platform::kFtParityNone);
  }
  if (status == platform::kFtOk) status = SetFTFlowControl(FTHandle, platform::kFtFlowNone);
  if (status == platform::kFtOk) status = SetFTTimeouts(FTHandle, readTimeoutMs, 0);
  return status == platform::kFtOk;
}

}  // namespace

// For 5 March 2024 at 9:07, the text is "F 5.3.24 9:7", 12 characters, padded with 4 spaces to 16.
std::string UpdateStampText(platform::TDateTime now) {
  const platform::DateTimeParts t = platform::DecodeDateTime(now);
  std::string text = "F " + std::to_string(t.day) + "." + std::to_string(t.month) + "." +
                     std::to_string(t.year % 100) + " " + std::to_string(t.hour) + ":" +
                     std::to_string(t.minute);
  if (text.size() < kUpdateStampMinLength) text.resize(kUpdateStampMinLength, ' ');
  return text;
}

void TMainForm::WriteUpdateStamp() {
  const std::string text = UpdateStampText(CurrentTime());
  if (ConnectionMode == cmGatelUsb) {
    // The layout is the text code, kV1StampLead zeros, the stamp bytes, then kV1StampTrail zeros.
    // copy_n relies on text having at least kV1KeyBytes characters.
    std::vector<std::uint8_t> params(1 + kV1StampLead + kV1KeyBytes + kV1StampTrail, 0);
    params[0] = kUpdateStampTextCode;
    std::copy_n(text.begin(), kV1KeyBytes, params.begin() + 1 + kV1StampLead);
    std::array<std::uint8_t, kV1ShortAnswerLength> answer{};
    // The answer buffer only receives the reply; its contents are not looked at.
    V1Exchange(V1Request(kV1UnitText, params), answer, kV1StampAnswerMs, kV1StampPauseMs);
  } else if (ConnectionMode == cmGatel2015Usb) {
    SendUnitText(kGatel2015StampAddress, kUpdateStampTextCode, text);
  }
}

void TMainForm::FirmwareBtnClick() {
  if (DeviceCommandRunning()) return;
  const std::string selected = DeviceSelect->currentText().toStdString();
  const std::int32_t index = DeviceSelect->currentIndex();

  // The Gatel road is taken for a Gatel prefix whose hex file exists. Otherwise a configurator
  // prefix with its own file is required, and anything else ends with the error below.
  bool gatelRoad = false;
  if ((selected.starts_with(kGatelV1) && FileExists(kFirmwareGatel.hexFile)) ||
      (selected.starts_with(kGatelV2) && FileExists(kFirmwareGatel2015.hexFile))) {
    gatelRoad = true;
  } else if (!((selected.starts_with(kConfiguratorV1) &&
                FileExists(kFirmwareConfiguratorV1.hexFile)) ||
               (selected.starts_with(kConfiguratorV2) &&
                FileExists(kFirmwareConfiguratorV2.hexFile)))) {
    ShowError(
        "V adresáři firmware musí být firmware pro vybranou jednotku.\r\n"
        "Propojte jednotku Gatel USB kabelem a vyberte ji v zařízení.");
    return;
  }

  // The Gatel road drops the current connection mode before the link is closed; the mode is set
  // again only once the unit opens.
  if (gatelRoad) ConnectionMode = cmNone;
  if (IsLinkOpen()) CloseLink();
  // The label is set to "not found" before the early returns below, so it stays that way if the
  // search fails.
  InfoLabel->setText(gatelRoad ? QStringLiteral("Gatel USB nenalezen")
                               : QString::fromUtf8("Konfigurátor nenalezen"));
  if (GetFTDeviceCount() != platform::kFtOk) return;
  // A count that differs from the entry count means USB enumeration is still under way.
  if (UsbEntryCount() != FTDeviceCount) {
    ShowError("Probíhá vyčíslování USB, zkuste to znovu", platform::mbOK);
    return;
  }

  const DeviceCommand command(*this);
  // The update is for the unit the user put on the link, whichever it is.
  const ForAnyUnit anyUnit;
  std::string description;
  if (GetFTDeviceDescription(index, description) != platform::kFtOk) {
    ShowError("Chyba získávání popisu z USB, zkuste to znovu", platform::mbOK);
    return;
  }
  // The description read at the combo index must equal the selected text exactly, so a list that
  // changed under the user stops here.
  if (description != selected) {
    ShowError("Chybný popis:" + description, platform::mbOK);
    return;
  }
  if (GetFTDeviceLocation(index) != platform::kFtOk) {
    ShowError("Chyba lokalizování USB, zkuste to znovu", platform::mbOK);
    return;
  }
  const auto location = static_cast<std::uint32_t>(FTDeviceLocation);
  std::int32_t kind = cmConfigurator;
  if (gatelRoad) {
    // Exact equality, unlike the starts_with tests above: a longer name gives cmNone. The device
    // is opened first, and the error follows either way.
    kind = selected == kGatelV1 ? cmGatelUsb : selected == kGatelV2 ? cmGatel2015Usb : cmNone;
    // A device that cannot be opened is not found either.
    if (!OpenForUpload(location, kGatelBaud, kGatelReadTimeoutMs) || kind == cmNone) {
      ShowError("Chyba při hledání zařízení FTDI");
      return;
    }
    ConnectionMode = kind;
  } else {
    if (!OpenForUpload(location, kConfiguratorBaud, kConfiguratorReadTimeoutMs)) {
      ShowError("Chyba při hledání zařízení FTDI");
      return;
    }
    ConnectionMode = cmConfigurator;
  }

  const std::string question =
      gatelRoad ? "Opravdu provést update firmwaru přístupového systému?\r\n"
                  "Dojde k vymazání všech karet, zabezpečení i konfigurace!"
                : "Opravdu provést update firmwaru konfigurátoru Vorlen?";
  if (platform::ShowMessage(question, MsgKind::Confirmation, platform::mbYes | platform::mbNo) !=
      platform::ModalResult::mrYes) {
    return;
  }

  const FirmwareTarget* target = nullptr;
  if (kind == cmGatelUsb) {
    target = &kFirmwareGatel;
  } else if (kind == cmGatel2015Usb) {
    target = &kFirmwareGatel2015;
  } else {
    // The loop sets target to the entry whose prefix matches. A matching entry whose file has
    // vanished ends the command without a message.
    for (const auto& [prefix, candidate] :
         {std::pair{kConfiguratorV1, &kFirmwareConfiguratorV1},
          std::pair{kConfiguratorV2, &kFirmwareConfiguratorV2}}) {
      if (!selected.starts_with(prefix)) continue;
      if (!FileExists(candidate->hexFile)) return;
      target = candidate;
    }
    if (!target) {
      ShowError("Neznámé zařízení. Neumím provést update firmwaru");
      return;
    }
  }
  SetHexTarget(*target);

  // The file is checked before the unit is marked as updated, so that a
  // damaged file leaves no stamp behind.
  std::string message;
  // LoadHexFile reports failure only through a non-empty message.
  LoadHexFile(message);
  if (!message.empty()) {
    FreeHexImages();
    ShowError(message);
    return;
  }
  // Only Gatel units get the stamp, and only after the file has loaded.
  if (gatelRoad) WriteUpdateStamp();

  if (kind == cmGatelUsb) {
    UpdateFirmwareGatel(message);
  } else if (kind == cmGatel2015Usb) {
    UpdateFirmwareGatel2015(message);
  } else {
    UpdateFirmwareConfigurator(target->expectedType, message);
  }
  FreeHexImages();
  // The progress window is hidden before any result box, whether the update failed or not.
  CurrentProgress().Hide();

  if (!message.empty()) {
    ShowError(message);
    return;
  }
  platform::ShowMessage("Firmware update proveden", MsgKind::Information, platform::mbOK);
  // After a Gatel update, the cached units, open editors and listing are dropped, since the
  // confirmation says the update erases cards and configuration.
  if (gatelRoad) {
    UnitList.clear();
    CloseEditorForms();
    Vypis->clear();
  }
}
