/*
 * Carries one enciphered command to a Gatel unit. FetchSessionValue asks the unit for a fresh
 * session value and stores it in SessionKey. SendBlock builds the 16-byte block from the command's
 * lead bytes and random fill, enciphers it under the given table with that value and frames it.
 * AwaitVerdict, or a plain ReadAnswer, then judges the reply. SendEncipheredCommand loops over
 * these steps, so every Retry starts again from a new session value. OnBus picks the route for
 * every step: on the bus, replies are filtered by the unit's address; on the direct link, any
 * packet of the right type counts.
 */
#include "comm/EncipheredCommand.h"

#include <algorithm>
#include <array>

#include "comm/BusCommands.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "comm/SuperMode.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

namespace {

using Packet = std::array<std::uint8_t, kPacketBufferSize>;

// The answer's byte 5 names the command, byte 6 tells whether it was taken.
constexpr std::size_t kAnswerCommand = kAccessCode;
constexpr std::size_t kAnswerTaken = kAccessLevel;

bool OnBus() {
  return ConnectionMode == cmConfigurator;
}

// True only when the user picks Retry; any other result of the box ends the command.
bool AskRetry(const std::string& question) {
  return platform::ShowMessage(question, platform::MsgKind::Confirmation,
                               platform::mbAbort | platform::mbRetry) ==
         platform::ModalResult::mrRetry;
}

// CurrentCodeTable for the time of one encipherment.
class CipherTableScope {
 public:
  // Saves the table in force and swaps in `table`. The destructor puts it back even when
  // encipherment throws, and copying is deleted so the restore happens exactly once.
  explicit CipherTableScope(const CodeTableArray& table) : saved_(CurrentCodeTable) {
    CurrentCodeTable = table;
  }
  ~CipherTableScope() { CurrentCodeTable = saved_; }
  CipherTableScope(const CipherTableScope&) = delete;
  CipherTableScope& operator=(const CipherTableScope&) = delete;

 private:
  CodeTableArray saved_;
};

// A data block counts as the session value only when its command byte is the challenge and it is
// long enough to carry the value bytes copied from it later.
bool IsSessionValue(const Packet& packet) {
  return packet[kChallengeCommand] == kBusCmdChallenge &&
         packet[kPktLength] >= kChallengePacketLength;
}

// The session value within kSessionValueMs; the unit's other packets of its
// kind, a bounded number of them, do not end the wait.
bool AwaitSessionValue(std::int32_t address, const EncipheredCommand& command, Packet& packet) {
  // All tries share one budget: if a foreign packet arrives after 40 ms, the next wait gets 150 -
  // 40 = 110 ms. At most kMaxForeignPackets + 1 packets are looked at.
  const std::uint32_t start = platform::TickCount();
  for (std::int32_t foreign = 0; foreign <= kMaxForeignPackets; ++foreign) {
    const auto spent = static_cast<std::int32_t>(platform::MillisecondsSince(start));
    if (spent >= kSessionValueMs ||
        !WaitBusReply(kPtDataBlock, address, kSessionValueMs - spent, packet.data())) {
      return false;
    }
    if (IsSessionValue(packet)) return true;
    if (command.otherPacket) command.otherPacket(packet.data());
  }
  return false;
}

// Asks for a fresh session value until it comes; false when the user gave up.
bool FetchSessionValue(std::int32_t index, std::int32_t address, const EncipheredCommand& command) {
  for (;;) {
    Packet packet{};
    if (OnBus()) {
      if (!SendBusCommand(address, kBusCmdChallenge, 0)) {
        if (AskRetry(command.askNotSent)) continue;
        return false;
      }
      if (!AwaitSessionValue(address, command, packet)) {
        if (AskRetry(command.askNoSessionValue)) continue;
        return false;
      }
    } else {
      if (command.readyEachAttempt) WaitUnitReady(index);
      SendCommandNoAnswer(address, kBusCmdChallenge, 0);
      // The direct route reads one packet only: anything but the session value counts as no answer
      // and leads to the retry question.
      if (!WaitPacket(kPtDataBlock, kSessionValueMs, packet.data()) || !IsSessionValue(packet)) {
        if (AskRetry(kMsgDirectNoAnswer)) continue;
        return false;
      }
    }
    // The value bytes become SessionKey, which SendBlock enciphers with next.
    std::copy_n(packet.begin() + kChallengeFirst, kSessionKeySize, SessionKey.begin());
    return true;
  }
}

void SendBlock(std::int32_t address, const CodeTableArray& table, const EncipheredCommand& command) {
  std::array<std::uint8_t, kEncipheredBlockSize> block{};
  // Lead bytes beyond 16 are dropped; the random fill makes each block differ even for the same
  // command.
  const std::size_t lead = std::min(command.lead.size(), block.size());
  std::copy_n(command.lead.begin(), lead, block.begin());
  FillRandomBytes(block.data() + lead, block.size() - lead);
  {
    const CipherTableScope scope(table);
    EncryptBuffer(SessionKey.data(), block.data(), kSessionKeySize, kEncipheredBlockSize,
                  kEncipheredCommandSteps);
  }

  Packet packet{};
  packet[kPktType] = kPtDataBlock;
  packet[kPktDest] = static_cast<std::uint8_t>(address);
  packet[kPktSource] = kPcBusAddress;
  std::size_t at = kPktCommand;
  const std::size_t payload = 1 + command.clear.size() + block.size();
  // This byte counts the command byte, the clear bytes and the block: with no clear bytes it is 1
  // + 0 + 16 = 17.
  packet[at++] = static_cast<std::uint8_t>(payload);
  packet[at++] = command.command;
  for (std::uint8_t b : command.clear) packet[at++] = b;
  at = std::copy(block.begin(), block.end(), packet.begin() + static_cast<std::ptrdiff_t>(at)) -
       packet.begin();
  // The length is written last, once `at` stands past the block.
  packet[kPktLength] = static_cast<std::uint8_t>(at + 1);
  SendBusPacket(packet.data(), kFrameModeShort);
}

bool ReadAnswer(std::int32_t address, std::int32_t timeoutMs, Packet& packet) {
  if (OnBus()) return WaitBusReply(kPtShortCommand, address, timeoutMs, packet.data());
  return WaitPacket(kPtShortCommand, timeoutMs, packet.data());
}

enum class Outcome { Taken, Refused, NoAnswer };

// Answers about other commands are passed over, a bounded number of them.
Outcome AwaitVerdict(std::int32_t address, const EncipheredCommand& command) {
  // Unlike the session wait, each read gets the full answerMs anew, so a run of foreign answers
  // stretches the total wait.
  Packet packet{};
  for (std::int32_t foreign = 0; foreign <= kMaxForeignPackets; ++foreign) {
    if (!ReadAnswer(address, command.answerMs, packet)) return Outcome::NoAnswer;
    if (packet[kAnswerCommand] != command.command) continue;
    return packet[kAnswerTaken] > 0 ? Outcome::Taken : Outcome::Refused;
  }
  return Outcome::NoAnswer;
}

}  // namespace

EncipheredCommand ExtendedOpenCommand(std::uint8_t command, const std::string& mark,
                                      std::int32_t action, std::int32_t extra) {
  EncipheredCommand open;
  open.command = command;
  open.lead.assign(mark.begin(), mark.end());
  // Action and extra keep only their low byte: an action of 258 travels as 2.
  open.lead.push_back(static_cast<std::uint8_t>(action));
  open.lead.push_back(static_cast<std::uint8_t>(extra));
  open.answerMs = kExtendedOpenAnswerMs;
  open.evaluated = true;
  open.readyEachAttempt = true;
  open.askNotSent = "Zařízení neodpovídá (OpenExt 1). Opakovat?";
  open.askNoSessionValue = "Zařízení neodpovídá (OpenExt 2). Opakovat?";
  return open;
}

const CodeTableArray& EntryCipherTable(const CodeTableArray& entryTable) {
  // An all-zero table counts as not known yet.
  const bool unknown =
      std::all_of(entryTable.begin(), entryTable.end(), [](std::uint8_t b) { return b == 0; });
  return unknown ? DefaultCodeTable : entryTable;
}

bool SendEncipheredCommand(std::int32_t index, std::int32_t address, const CodeTableArray& table,
                           const EncipheredCommand& command) {
  for (;;) {
    if (!FetchSessionValue(index, address, command)) return false;
    SendBlock(address, table, command);
    // A command not evaluated is done when any answer comes within answerMs. Silence offers no
    // retry, only the optional box.
    if (!command.evaluated) {
      Packet packet{};
      if (ReadAnswer(address, command.answerMs, packet)) return true;
      if (!command.sayNoAnswer.empty()) {
        platform::ShowMessage(command.sayNoAnswer, platform::MsgKind::Error, platform::mbAbort);
      }
      return false;
    }
    // Refused and no answer both offer Retry, which loops back for a fresh session value.
    switch (AwaitVerdict(address, command)) {
      case Outcome::Taken:
        return true;
      case Outcome::NoAnswer:
        if (!AskRetry(kMsgOpenExtNoAnswer)) return false;
        break;
      case Outcome::Refused:
        if (!AskRetry(kMsgOpenExtRefused)) return false;
        break;
    }
  }
}
