// The main window's logins: configuration mode, the access request, the check
// of an enciphered session and the password answer; the access display.
#include "editing/Login.h"

#include <QCheckBox>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <array>
#include <string_view>

#include "app/MainUnit.h"
#include "app/ProgressUnit.h"
#include "data/UnitList.h"
#include "dialogs/VlastnostiUnit.h"
#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/ConfiguratorProtocol.h"
#include "comm/EncipheredCommand.h"
#include "comm/Link.h"
#include "comm/Progress.h"
#include "comm/ReaderLogin.h"
#include "comm/SuperMode.h"
#include "comm/UnitMemory.h"
#include "editing/WindowPlacement.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Utf8.h"

namespace {

using Buffer = std::array<std::uint8_t, kFrameBufferSize>;

// Endings of the login's questions, by the step that asks.
constexpr std::array<const char*, 8> kQuestionEndings = {
    " neodpovídá (0). Opakovat?", " neodpovídá (1). Opakovat?", " neodpovídá(2). Opakovat?",
    " neodpovídá (3). Opakovat?", " neodpovídá (4). Opakovat?", " neodpovídá (5). Opakovat?",
    " neodpovídá (6). Opakovat?", " neodpovídá (7). Opakovat?",
};

// True for Retry.
bool AskRetry(std::int32_t id, std::size_t question) {
  // question indexes kQuestionEndings, so the message shows which step failed: 0 entering config
  // mode, 1 and 2 the access request, 3 and 4 the challenge before the session check, 5 and 6 the
  // challenge before the password, 7 the password answer.
  const std::string text = "Zařízení " + std::to_string(id) + kQuestionEndings[question];
  // Only Retry gives true; Abort gives false.
  return platform::ShowMessage(text, platform::MsgKind::Confirmation,
                               platform::mbAbort | platform::mbRetry) ==
         platform::ModalResult::mrRetry;
}

std::int32_t MsLeft(std::uint32_t start, std::int32_t timeoutMs) {
  // The result turns zero or negative once timeoutMs has passed.
  return timeoutMs - static_cast<std::int32_t>(platform::MillisecondsSince(start));
}

// A packet of `type` from `id` whose byte `at` is `value`; others are passed over.
bool WaitPacketWith(std::uint8_t type, std::int32_t id, std::int32_t timeoutMs, std::size_t at,
                    std::uint8_t value, Buffer& packet) {
  // Packets of the right type and id with the wrong byte do not end the wait, which keeps going
  // for the time left. The length must exceed at+1: at = 4 needs a length of at least 6.
  const std::uint32_t start = platform::TickCount();
  while (MsLeft(start, timeoutMs) > 0) {
    if (!WaitBusReply(type, id, MsLeft(start, timeoutMs), packet.data())) return false;
    if (packet[kPktLength] > at + 1 && packet[at] == value) return true;
  }
  return false;
}

// The login of one unit; stopping leaves AccessStatus as it is.
class AccessLogin {
 public:
  // id_ is read from the list entry once, here.
  AccessLogin(TMainForm& form, std::int32_t index, std::int32_t level)
      : form_(form), index_(index), level_(level), id_(Entry().ID), table_(index) {}

  void Run() {
    if (!EnterConfigMode()) return;
    TSeznamZarizeni& entry = Entry();
    // Whichever password is known spreads: an entry without one takes AccessPassword, and
    // otherwise AccessPassword takes the entry's.
    if (entry.Heslo.empty()) {
      entry.Heslo = AccessPassword;
    } else {
      AccessPassword = entry.Heslo;
    }
    table_.Load();
    LoginDialog().SetCodeTableEnabled(ConnectionMode == cmConfigurator);

    // Each pass asks for access. Enough level without the enciphered bit ends the login; with the
    // bit, a challenge and session check follow. A passed check grants access. Too low a level, or
    // a failed check the user does not stop, leads to the password answer, which may start another
    // pass.
    for (;;) {
      Buffer answer{};
      if (!RequestAccess(answer)) return;
      AccessStatus = answer[kAccessLevel];
      form_.ShowAccessLevel();
      // Only the level bits are compared with the required level; e.g. level 5 with the enciphered
      // bit set meets level 5.
      if ((AccessStatus & kAccessLevelMask) >= level_) {
        if ((AccessStatus & kAccessEncipheredBit) == 0) return;
        if (!Challenge(3, 4)) return;
        const bool passed = SessionCheckPassed();
        // A failed check with StopOnError off, or with the dialog accepted, falls through to the
        // password answer below.
        if (!passed && StopOnError() && !ShowDialog()) {
          AccessStatus = 0;
          form_.ShowAccessLevel();
          return;
        }
        if (passed) {
          table_.Granted();
          form_.ShowAccessLevel();
          return;
        }
      }
      AccessStatus = 0;
      if (!Challenge(5, 6)) return;
      switch (PasswordAnswer()) {
        case Outcome::Done:
        case Outcome::Stop:
          return;
        case Outcome::Again:
          break;
      }
    }
  }

 private:
  enum class Outcome { Done, Stop, Again };

  TSeznamZarizeni& Entry() { return UnitList[static_cast<std::size_t>(index_)]; }
  bool StopOnError() const { return form_.StopCB->isChecked(); }
  bool ShowDialog() { return table_.AskDialog(ConnectionMode == cmConfigurator); }

  bool EnterConfigMode() {
    BusResult r = ::EnterConfigMode(id_);
    // The call before the loop only decides whether the first pass sends the password; every pass
    // makes its own request.
    do {
      r = r == brPasswordRequired ? EnterConfigModeWithPassword(id_, Entry().Heslo)
                                  : ::EnterConfigMode(id_);
      if (r == brPasswordRequired) {
        if (!StopOnError()) return false;
        // A refused password asks for another one only when StopOnError is on; a cancelled dialog
        // ends the login with an error box.
        if (ExecFor(LoginDialog(), WorkWindow()) != QDialog::Accepted) {
          platform::ShowMessage(kMsgConfigModeFailed, platform::MsgKind::Error, platform::mbAbort);
          return false;
        }
        Entry().Heslo = LoginDialog().Password();
      } else if (r != brOK) {
        if (!StopOnError() || !AskRetry(id_, 0)) return false;
      }
    } while (r != brOK);
    return true;
  }

  // Sends short command `command` until the configurator takes it.
  bool SendConfirmed(std::uint8_t command, std::size_t question) {
    // Without StopOnError, the first failed send ends the step; with it, the user chooses retry or
    // abort.
    while (!SendBusCommand(id_, command, level_)) {
      if (!StopOnError() || !AskRetry(id_, question)) return false;
    }
    return true;
  }

  bool RequestAccess(Buffer& answer) {
    for (;;) {
      if (!SendConfirmed(kBusCmdAccess, 1)) return false;
      if (WaitPacketWith(kPtShortCommand, id_, kAccessAnswerMs, kAccessCode, kAccessGranted,
                         answer)) {
        return true;
      }
      if (!StopOnError() || !AskRetry(id_, 2)) return false;
    }
  }

  bool Challenge(std::size_t sendQuestion, std::size_t waitQuestion) {
    Buffer packet{};
    for (;;) {
      if (!SendConfirmed(kBusCmdChallenge, sendQuestion)) return false;
      if (WaitPacketWith(kPtDataBlock, id_, kAccessAnswerMs, kChallengeCommand, kBusCmdChallenge,
                         packet) &&
          packet[kPktLength] >= kChallengePacketLength) {
        break;
      }
      if (!StopOnError() || !AskRetry(id_, waitQuestion)) return false;
    }
    // The challenge bytes become SessionKey, which the session check and the password answer both
    // use.
    std::copy_n(packet.begin() + kChallengeFirst, kSessionKeySize, SessionKey.begin());
    return true;
  }

  bool SessionCheckPassed() {
    const TSeznamZarizeni& entry = Entry();
    // Gatel: a check block is read from unit memory, decrypted with the session key, and its first
    // Popis.size() bytes are compared with the description; the rest of the block is ignored.
    if (entry.Typ == dtGatel) {
      // A description longer than the block cannot be compared.
      if (entry.Popis.size() > kCheckBlockSize) return false;
      std::array<std::uint8_t, kCheckBlockSize> block{};
      const std::int32_t id = entry.ID;
      const std::string popis = entry.Popis;
      if (ReadUnitMemoryCmd4(id, kGen1CheckAddress, kCheckBlockSize, kGen1CheckBlock, block) <
          static_cast<std::int32_t>(kCheckBlockSize)) {
        return false;
      }
      DecryptBuffer(SessionKey.data(), block.data(), kSessionKeySize, kCheckBlockSize,
                    kBlock16Steps);
      return std::equal(popis.begin(), popis.end(), block.begin(),
                        [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
    }
    // Gatel 2015: the unit sends its check packet; the enciphered part is decrypted in place and
    // must equal the plain part of the same packet. Other unit types pass without a check.
    if (entry.Typ == dtGatel2015) {
      if (!SendBusCommand(id_, kBusCmdSessionCheck, 0)) return false;
      Buffer packet{};
      if (!WaitPacketWith(kPtDataBlock, id_, kSessionCheckMs, kChallengeCommand,
                          kBusCmdSessionCheck, packet) ||
          packet[kPktLength] < kCheckPacketLength) {
        return false;
      }
      std::uint8_t* coded = packet.data() + kCheckCipherFirst;
      DecryptBuffer(SessionKey.data(), coded, kSessionKeySize, kCheckBlockSize, kLoginAnswerSteps);
      return std::equal(coded, coded + kCheckBlockSize, packet.begin() + kCheckPlainFirst);
    }
    return true;
  }

  Outcome PasswordAnswer() {
    std::array<std::uint8_t, kAnswerBlockSize> block{};
    // The password from Utf8Prefix goes into a zero-filled block, which is then enciphered with
    // the session key.
    const std::string_view password = platform::Utf8Prefix(AccessPassword, kAnswerBlockSize);
    std::copy(password.begin(), password.end(), block.begin());
    EncryptBuffer(SessionKey.data(), block.data(), kSessionKeySize, kAnswerBlockSize,
                  kLoginAnswerSteps);
    auto packet = ReaderAnswerPacket(id_, block);
    SendDataFrame(packet, kFrameModeShort);

    Buffer reply{};
    Buffer answer{};
    // The configurator must first confirm the frame went out; only then is the unit's answer
    // awaited.
    const bool sent = WaitConfiguratorReply(kReplySent, kAccessAnswerMs, reply.data());
    const bool arrived = sent && WaitBusReply(kPtShortCommand, id_, kAccessAnswerMs, answer.data());
    const bool accepted = arrived && answer[kAccessCode] == kAccessGranted &&
                          answer[kAccessLevel] >= kFullAccessLevel;
    if (accepted) {
      AccessStatus = answer[kAccessLevel];
      form_.ShowAccessLevel();
      return Outcome::Done;
    }
    bool asked = false;
    // A clear refusal under StopOnError opens the dialog: cancel stops, accept goes round again
    // without the retry question.
    if (arrived && answer[kAccessCode] == kAccessRefused && StopOnError()) {
      if (!ShowDialog()) return Outcome::Stop;
      asked = true;
    }
    // Without StopOnError, any failure clears the access shown and ends the login.
    if (!StopOnError()) {
      AccessStatus = 0;
      form_.ShowAccessLevel();
      return Outcome::Stop;
    }
    if (!asked && !AskRetry(id_, 7)) return Outcome::Stop;
    return Outcome::Again;
  }

  TMainForm& form_;
  std::int32_t index_;
  std::int32_t level_;
  std::int32_t id_;
  LoginCodeTable table_;
};

}  // namespace

void TMainForm::ObtainAccess(std::int32_t index, std::int32_t level) {
  // An index outside UnitList does nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= UnitList.size()) return;
  const DeviceCommand command(*this);
  if ((ConnectionMode == cmConfigurator || ConnectionMode == cmGatelUsb ||
       ConnectionMode == cmGatel2015Usb) &&
      !IsLinkOpen()) {
    // After opening, the login goes on only if the mode ended up as cmConfigurator.
    if (!OpenSelectedHardware() || !IsLinkOpen() || ConnectionMode != cmConfigurator) return;
  }
  CurrentProgress().SetText(kMsgGettingAccess);
  // Lets the new progress text paint before the exchanges start.
  platform::ProcessMessages();
  // The status is cleared first, so a login that stops early shows no access or only what it
  // reached.
  AccessStatus = 0;
  AccessLogin(*this, index, level).Run();
}

// password is both input and output; it comes back holding whatever the dialog supplied last.
bool TMainForm::StartConfigWithPassword(std::int32_t id, std::string& password) {
  const DeviceCommand command(*this);
  if (!CheckSelectedHardware(cmConfigurator)) return false;
  if (!IsLinkOk()) {
    platform::ShowMessage(kMsgConfiguratorUnusable, platform::MsgKind::Error, platform::mbOK);
    return false;
  }
  BusResult r = EnterConfigMode(id);
  while (r == brPasswordRequired) {
    r = EnterConfigModeWithPassword(id, password);
    if (r == brPasswordRequired) {
      // A cancelled dialog leaves the loop with r still brPasswordRequired, so the error box below
      // is shown.
      if (!LoginDialogAccepted(false)) break;
      password = LoginDialog().Password();
    }
  }
  if (r != brOK) {
    platform::ShowMessage(kMsgConfigModeFailed, platform::MsgKind::Error, platform::mbOK);
    return false;
  }
  return true;
}

void TMainForm::ShowAccessLevel() {
  const char* text = "Přístup - neznámý";
  // The enciphered bit is masked off, so only the level decides the text; values not listed keep
  // "Přístup - neznámý".
  switch (AccessStatus & ~kAccessEncipheredBit) {
    case 0:
      text = "Přístup - žádný";
      break;
    case 1:
    case 2:
      text = "Přístup - čtení";
      break;
    case 3:
    case 4:
      text = "Přístup - karty";
      break;
    case 5:
    case 6:
      text = "Přístup - úplný";
      break;
    case kSuperModeLevel:
      text = "Přístup - SM";
      break;
    default:
      break;
  }
  PristupLabel->setText(QString::fromUtf8(text));
}

void TMainForm::PristupBtnClick() {
  // Opens the login dialog alone; no exchange with a unit happens here.
  LoginDialog().exec();
}

