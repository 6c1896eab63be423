// A unit on the simulated bus that speaks the common unit commands: start and
// end of configuration mode with an optional password, type, firmware date and
// clock queries, reset, command 12, command 39, clearing of the code table and
// short commands, and the memory commands over the unit's EEPROM, FLASH and
// record memory. One class serves every kind the program handles; the kind is
// the device type it reports, its firmware date and its memory sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "comm/SuperMode.h"
#include "sim/SimBusUnit.h"
#include "sim/SimFtdiDriver.h"
#include "sim/SimMemory.h"
#include "sim/SimPn512CardRead.h"
#include "sim/SimPn512Service.h"
#include "sim/SimPn512Chips.h"

namespace sim {

struct SimUnitClock {
  int seconds = 5;
  int minutes = 32;
  int hours = 14;
  int day = 17;
  int weekday = 5;
  int month = 5;
  int year = 2024;  // 2000 to 2099
};

// The cipher works under the program's current code table; a unit lends it
// its own for the moment.
class BorrowedCodeTable {
 public:
  explicit BorrowedCodeTable(const CodeTableArray& table) : saved_(CurrentCodeTable) {
    CurrentCodeTable = table;
  }
  ~BorrowedCodeTable() { CurrentCodeTable = saved_; }
  BorrowedCodeTable(const BorrowedCodeTable&) = delete;
  BorrowedCodeTable& operator=(const BorrowedCodeTable&) = delete;

 private:
  CodeTableArray saved_;
};

// One answer to command 12: packet byte 4, and the bytes from byte 5 on (the
// answer code first).
struct Cmd12Answer {
  std::uint8_t byte4 = 0;
  std::vector<std::uint8_t> body;
};

class SimUnit : public SimBusUnit {
 public:
  // Ways of misbehaving beyond the common ones of SimBusUnit::Fault.
  enum class UnitFault {
    None,
    Late,             // answers `value` ms after the packet, each answer led by a busy notice
    ResetUnanswered,  // takes no reset (command 11) and does not answer it
  };

  // Ways the memory commands (3, 4, 14, 15, 23, 25, 26, 27, 40) misbehave.
  enum class MemoryFault {
    None,
    DropBlock,      // the request is lost: not carried out, no answer
    ShortAnswer,    // the answer carries one data byte fewer than its count says
    BadCount,       // the count is one more than asked, with as many data bytes
    ZeroCount,      // the count is 0 and no data follows
    BadCheck,       // an enciphered command-27 answer whose check byte is wrong
    ShortCheck,     // an enciphered command-27 answer with only 3 bytes after its check
    WrongAddress,   // a command-15 answer echoes the next block's address
    StopAnswering,  // from that request on the unit answers nothing at all
  };

  struct ShortCommand {
    std::uint8_t command;
    std::uint8_t parameter;
  };

  // Gives the request, returns the answers; none: the unit keeps silent.
  using Cmd12Script = std::function<std::vector<Cmd12Answer>(const Packet& request)>;

  SimUnit(std::uint8_t address, std::uint16_t deviceType);
  ~SimUnit() override;

  std::vector<Packet> OnPacket(const Packet& packet) override;
  void OnTime() override;

  // Set-up.
  void SetFirmwareDate(int year, int month, int day);
  // Firmware that does not know the version query (it answers code 0).
  void RemoveFirmwareDate() { firmware_.reset(); }
  void SetClock(const SimUnitClock& clock) { clock_ = clock; }
  // Empty: configuration mode needs no password. A first-generation unit
  // keeps its password (EEPROM 16-31) and its name (EEPROM 32-47) in its
  // configuration block, so these write and read that memory.
  void SetPassword(std::string password);
  std::string Password() const;
  // The name the unit gives to command 28; empty: it does not know the command.
  void SetName(std::string name);
  std::string Name() const;
  // Answer of the card-count query (short command 18); negative: no answer.
  // A first-generation unit without one counts the cards in its FLASH.
  void SetCardCount(std::int32_t count) { cardCount_ = count; }
  // The short command goes unanswered (the memory-size or card-count query).
  void SilenceShortCommand(std::uint8_t command) { silenced_.push_back(command); }
  SimUnitClock& Clock() { return clock_; }
  // The card presented to the unit last, which short command 14 (and the
  // first generation's USB command 9) report. First generation: kind 0 a
  // card (5 ID bytes), 2 an iButton (6), 0xFF none (the start). Gatel 2015:
  // the card type code, 0 none (the start), and up to 7 ID bytes.
  void PresentCard(std::uint8_t kind, std::vector<std::uint8_t> id) {
    presentedKind_ = kind;
    presentedId_ = std::move(id);
  }
  std::uint8_t PresentedKind() const { return presentedKind_; }
  const std::vector<std::uint8_t>& PresentedId() const { return presentedId_; }
  // A Bluetooth reader's last device (short command 14), answered as
  // [payload length P, type, ...]: 0x88 and 0x96 the ID from byte 7, 0x99
  // two bytes and then the ID from byte 9, 0x97 the card type and ID (16
  // bytes from byte 9) enciphered under an 8-byte key that follows them,
  // 0x98 the same enciphered first under the session key. Until one is
  // given, or with type 0, the reader answers nothing.
  void PresentBTDevice(std::uint8_t type, std::uint8_t cardType, std::vector<std::uint8_t> id) {
    btDevice_ = BTDevice{type, cardType, std::move(id)};
    btAnswer_.reset();
  }
  // The answer's body (from byte 5) exactly as given, however malformed.
  void SetBTDeviceAnswer(std::vector<std::uint8_t> body) { btAnswer_ = std::move(body); }
  // A PN512 reader answers short command 14 with the chip laid on its card
  // side (`CardReader()->SetChipReport`); this packet of that type with the
  // body (from byte 5) exactly as given, however malformed, replaces it.
  void SetPn512ChipAnswer(std::uint8_t type, std::vector<std::uint8_t> body) {
    pn512ChipAnswer_ = std::make_pair(type, std::move(body));
  }
  // The status byte of the last-card answer (0 plain, 4 enciphered) replaced.
  void SetLastCardStatus(std::optional<std::uint8_t> status) { lastCardStatus_ = status; }
  // Without a script the unit echoes the request: code 12, byte 4 and the data.
  void SetCmd12Script(Cmd12Script script) { cmd12Script_ = std::move(script); }
  bool HasCmd12Script() const { return static_cast<bool>(cmd12Script_); }
  void SetUnitFault(UnitFault fault, std::uint32_t value = 0);
  UnitFault CurrentUnitFault() const { return unitFault_; }
  // Memory requests are counted from 1; the fault hits request `atRequest`
  // and the `times` - 1 after it (StopAnswering: every one from there on).
  void SetMemoryFault(MemoryFault fault, unsigned atRequest = 1, unsigned times = 1);
  // The programming jumper: without it the unit ignores an address change
  // (command 24) and gives no answer, and refuses to clear its code table
  // (command 46). With it the unit confirms from its old
  // address and then answers at the new one, whose number also goes into
  // EEPROM byte 0 (and a Gatel 2015 unit's configuration block).
  void SetAddressJumper(bool fitted) { addressJumper_ = fitted; }

  // The unit's memories, erased (0xFF) at first but for EEPROM byte 0, the
  // bus address.
  SimMemory& Memory() { return memory_; }
  const SimMemory& Memory() const { return memory_; }
  // The cipher state: with an enciphered session the unit enciphers its
  // command-23 and command-27 answers and deciphers command-26 and command-40
  // data under its code table and the session key.
  // A first-generation unit keeps its code table in FLASH 0-255.
  void SetCodeTable(const CodeTableArray& table);
  const CodeTableArray& CodeTable() const { return codeTable_; }
  void SetSessionKey(const SessionKeyArray& key) { sessionKey_ = key; }
  // A first-generation unit enciphers from its next login on when bit 2 of
  // its flag byte (EEPROM 6) is set: this sets or clears that bit too.
  void SetEncipheredSession(bool enciphered);
  const SessionKeyArray& SessionKey() const { return sessionKey_; }

  // The login. An access request (short command 5) is answered with
  // `AccessLevel`, bit 7 set in an enciphered session; a password answer that
  // deciphers to the unit's password brings `PasswordLevel`. The reader kinds
  // (55, 57, 58, 60, 61) answer a good password with level 1, or 2 in an
  // enciphered session, and take the password and the code table from their
  // own image (ReaderImage), so that what the program wrote counts at the
  // next login; an erased field (first byte 0xFF) leaves them to
  // SetPassword and SetCodeTable.
  void SetAccessLevel(std::uint8_t level) { accessLevel_ = level; }
  void SetPasswordLevel(std::uint8_t level) { passwordLevel_ = level; }
  std::uint8_t PasswordLevel() const { return passwordLevel_; }
  bool EncipheredSession() const { return enciphered_; }
  void SetSuperModeKey(const SuperModeKey& key) { superModeKey_ = key; }
  const SuperModeKey& SuperModeKeyValue() const { return superModeKey_; }
  // Year, month and day of the firmware; zero when the unit has none.
  SimUnitClock FirmwareDate() const;
  // Refuses every password answer, whatever it carries.
  void SetLoginRefused(bool refused) { loginRefused_ = refused; }
  // Ways a password answer (type 4, command 5) misbehaves, whatever it
  // carries. None of them grants anything: the session (key and code table) stays
  // as it was, and the answer counts among RefusedAnswers().
  enum class LoginFault {
    None,
    Refuse,     // answered as refused: [3, 255, unit, 8, 0, 8, 0, sum]
    LevelZero,  // answered as taken with level 0: [3, 255, unit, 8, 0, 5, 0, sum]
    Silent,     // not answered at all
  };
  static constexpr unsigned kEveryLogin = ~0u;
  // Password answers are counted from 1 (PasswordAnswers()); the fault hits
  // answer `atLogin` and the `times` - 1 after it, the later ones are
  // answered as the unit's password and level say. Super-mode answers are
  // not password answers: they are neither counted nor hit.
  void SetLoginFault(LoginFault fault, unsigned atLogin = 1, unsigned times = 1);
  unsigned PasswordAnswers() const { return passwordAnswers_; }
  // The password and code table a login is checked against now.
  std::string LoginPassword() const;
  CodeTableArray LoginCodeTable() const;
  // The code table of the running session: a reader takes it from its image
  // (LoginCodeTable) when it grants a login and keeps it for every enciphered
  // block until the next granted login, so that a new table written in the
  // session counts from the next login on. Before its first login a reader
  // uses LoginCodeTable as it stands; the other kinds always use CodeTable().
  CodeTableArray SessionCodeTable() const;
  // A reader's command-15 answers from FLASH 0 on carry this table in place
  // of the one it holds and logs in with, as a unit whose FLASH read goes
  // wrong does; none: they carry the FLASH as it is.
  void SetReportedCodeTable(std::optional<CodeTableArray> table) {
    reportedTable_ = std::move(table);
  }
  // The next challenge (short command 3); without one it comes from getrandom.
  void SetNextChallenge(const SessionKeyArray& challenge) { nextChallenge_ = challenge; }
  // Ways the challenge request (short command 3) misbehaves: no answer, or
  // an answer whose byte 6 names another command than 3.
  enum class ChallengeFault { None, Silent, WrongEcho };
  void SetChallengeFault(ChallengeFault fault) { challengeFault_ = fault; }
  const SessionKeyArray& LastChallenge() const { return lastChallenge_; }
  // The level of the last granted login answer (password or super mode), 0 before.
  std::uint8_t GrantedLevel() const { return grantedLevel_; }
  unsigned RefusedAnswers() const { return refusedAnswers_; }
  // Modes of the enciphered open commands taken (first generation).
  const std::vector<std::uint8_t>& OpenDoorModes() const { return openDoorModes_; }
  // The enciphered open commands taken (17 first generation, 30 the Gatel 2015
  // extended open), each with the memory requests the unit had taken before.
  struct OpenCommand {
    std::uint8_t command;
    std::uint8_t action;
    std::uint8_t extra;
    unsigned memoryRequestsBefore;
  };
  const std::vector<OpenCommand>& OpenCommands() const { return openCommands_; }
  // Refuses every enciphered open command (answer 0), whatever it carries.
  void SetOpenRefused(bool refused) { openRefused_ = refused; }
  // A first-generation unit whose code-table area (FLASH 0-255) refuses
  // every write (answer 0), as a worn or protected chip would.
  void SetCodeTableWriteRefused(bool refused) { codeTableWriteRefused_ = refused; }

  // The reader interface's self-tests (command 12, sub-commands 3 to 6): the
  // pin test's answer bytes 7, 8 and 9, the serial tests' byte 7.
  struct ServiceResults {
    std::uint8_t pin = 0;
    std::uint8_t pinResult = 0;
    std::uint8_t secondPin = 0;
    std::uint8_t serial5V = 0;
    std::uint8_t serialRS232 = 0;
  };
  void SetServiceResults(const ServiceResults& results) { service_ = results; }

  // A PN512 reader's service exchanges, which answer its command-12
  // requests while no script is set.
  SimPn512Service& Pn512Service() { return pn512Service_; }
  // ---- A Bluetooth reader's module traffic and pairing (kind 58) ----
  // Command 12 sub-command 32 with 189 starts the reports of the traffic
  // between the reader and its Bluetooth module, with 0 stops them; both are
  // acknowledged [7, 255, unit, 8, 0, 12, 32, sum]. Sub-command 33 hands a
  // text (ended by a zero byte) to the module: recorded and acknowledged
  // with 33 in byte 6; the module answers "OK", and while reports are on
  // both texts are reported.
  // A report [4, 255, unit, L + 7, 0, L, direction, L - 1 text bytes, sum]:
  // direction 33 what the reader sent to its module, 32 what the module
  // answered. While reports are on it leaves kBTReportDelayMs after it was
  // queued; queued while they are off it waits for the start, and then the
  // waiting ones leave in order, kBTReportDelayMs after the start and
  // kBTReportGapMs apart.
  static constexpr std::uint32_t kBTReportDelayMs = 30;
  static constexpr std::uint32_t kBTReportGapMs = 5;
  void QueueBTReport(std::uint8_t direction, const std::string& text);
  bool BTReportsOn() const { return btReportsOn_; }
  // The texts command 33 brought, without their zero byte.
  const std::vector<std::string>& BTModuleCommands() const { return btModuleCommands_; }
  // The reader shows a pairing code (command 45): mode 0 [4, 255, unit,
  // n + 9, 0, n + 2, 45, 0, the n code bytes, sum]; modes 1 and 2 [4, 255,
  // unit, 33, 0, n + 2, 45, mode, 16-byte block, 8-byte key, sum], the block
  // (the code, then random bytes) enciphered under the key (48 steps), in
  // mode 2 first under the session key. It leaves `delayMs` from now.
  void ShowBTPairingCode(std::uint8_t mode, const std::string& code, std::uint32_t delayMs = 0);
  // The reader asks for the code the phone shows (command 46):
  // [4, 255, unit, 9, 0, 2, 46, mode, sum], `delayMs` from now.
  void AskBTPairingCode(std::uint8_t mode, std::uint32_t delayMs = 0);
  // The program's answers to a request (command 45 to the unit), deciphered
  // as the request's mode says: the code and whether the check byte (byte 23,
  // the sum of bytes 8 to 22) was right; a plain answer has no check byte.
  struct BTPairingAnswer {
    std::uint8_t mode;
    std::string code;
    bool checkOk;
  };
  const std::vector<BTPairingAnswer>& BTPairingAnswers() const { return btPairingAnswers_; }

  // What the unit has been through.
  bool InConfigMode() const { return configMode_; }
  unsigned ResetCount() const { return resets_; }
  unsigned CodeTableClears() const { return codeTableClears_; }
  const std::vector<ShortCommand>& ShortCommands() const { return shortCommands_; }
  const std::vector<std::uint32_t>& Values() const { return values_; }  // command 39
  // Packets dropped for a wrong checksum, length or address.
  unsigned IgnoredPackets() const { return ignored_; }
  unsigned MemoryRequests() const { return memoryRequests_; }
  // Addresses of the closing command-14 blocks (no data), in order.
  const std::vector<std::uint32_t>& ClosingBlocks() const { return closingBlocks_; }
  // Command-12 requests by sub-command (packet byte 6).
  unsigned ServiceRequests(std::uint8_t subCommand) const;

 protected:
  // The unit starts afresh after a reset: counted, out of configuration mode.
  std::vector<Packet> Restart();
  // The challenge given last becomes the session key once a command uses it.
  void AdoptChallenge();
  // An enciphered command's 16-byte block: the challenge adopted, the block
  // deciphered in place under the unit's code table and the session key.
  void DecipherCommandBlock(std::uint8_t* block);

 private:
  struct Date {
    int year;
    int month;
    int day;
  };

  std::vector<Packet> OnCommand(const Packet& packet);
  std::vector<Packet> StartConfiguration(const Packet& packet);
  std::vector<Packet> ChangeAddress(const Packet& packet);
  std::vector<Packet> Keyed(const Packet& packet);
  Packet ClockAnswer() const;
  // The first generation's clock on the bus: read with short command 16, set
  // with a type-4 packet whose byte 6 is 15.
  Packet Gen1ClockAnswer() const;
  void Gen1SetClock(const Packet& packet);
  std::vector<Packet> LoginCommand(const Packet& packet);
  std::vector<Packet> LoginAnswer(const Packet& packet);
  LoginFault LoginFaultAt(unsigned answer) const;
  std::vector<Packet> OpenDoor(const Packet& packet);
  bool PasswordMatches(std::uint8_t* block) const;
  void Gen1ConfigOverlay(std::uint32_t address, std::vector<std::uint8_t>& data);
  bool Gen1EncipheredWrite(const Packet& packet);
  // The first generation's enciphered card and record form, record by record.
  void Gen1Records(std::vector<std::uint8_t>& data, bool encipher) const;
  bool IsGen1() const { return DeviceType() == dtGatel; }
  std::vector<Packet> ShortCommandAnswer(std::uint8_t command) const;
  Packet LastCardAnswer() const;
  std::vector<Packet> LastBTDeviceAnswer() const;
  std::vector<Packet> LastPn512ChipAnswer() const;
  std::vector<Cmd12Answer> Pn512ServiceAnswers(const Packet& request);
  Packet Answer(const std::vector<std::uint8_t>& body) const;
  std::vector<Packet> MemoryCommand(const Packet& packet);
  std::optional<Packet> MemoryAnswer(const Packet& packet, MemoryFault fault);
  MemoryFault FaultAt(unsigned request) const;
  void Encipher(std::uint8_t* data, std::size_t length) const;
  void Decipher(std::uint8_t* data, std::size_t length) const;
  bool IsReader() const;
  // Kinds whose EEPROM and FLASH blocks travel enciphered in an enciphered session.
  bool BlocksEnciphered() const;
  // Each whole 32-byte block from memory address `address` on.
  void CipherBlocks(std::uint32_t address, std::vector<std::uint8_t>& data, bool encipher) const;
  std::vector<Cmd12Answer> ReaderInterfaceService(const Packet& request) const;
  // Clearing the code table empties the password and erases the table.
  void ClearLoginImage();
  // The Bluetooth reader's command 12 (sub-commands 32 and 33).
  std::vector<Cmd12Answer> BTService(const Packet& request);
  void SendBTReport(std::uint8_t direction, const std::string& text, std::uint32_t delayMs);
  // Its pairing answer (type 4, command 45) and enciphered open (30).
  void TakeBTPairingAnswer(const Packet& packet);
  std::vector<Packet> BTOpen(const Packet& packet);

  std::optional<Date> firmware_;
  SimUnitClock clock_;
  std::string password_;
  std::string name_;
  std::int32_t cardCount_ = -1;
  std::vector<std::uint8_t> silenced_;
  std::uint8_t presentedKind_ = 0;
  std::vector<std::uint8_t> presentedId_;
  std::optional<std::uint8_t> lastCardStatus_;
  struct BTDevice {
    std::uint8_t type;
    std::uint8_t cardType;
    std::vector<std::uint8_t> id;
  };
  std::optional<BTDevice> btDevice_;
  std::optional<std::vector<std::uint8_t>> btAnswer_;
  std::optional<std::pair<std::uint8_t, std::vector<std::uint8_t>>> pn512ChipAnswer_;
  Cmd12Script cmd12Script_;
  UnitFault unitFault_ = UnitFault::None;
  std::uint32_t lateMs_ = 0;
  std::uint32_t onTimeDelayMs_ = 0;

  bool addressJumper_ = true;
  bool configMode_ = false;
  unsigned resets_ = 0;
  unsigned codeTableClears_ = 0;
  std::vector<ShortCommand> shortCommands_;
  std::vector<std::uint32_t> values_;
  unsigned ignored_ = 0;

  SimMemory memory_;
  CodeTableArray codeTable_{};
  SessionKeyArray sessionKey_{};
  bool enciphered_ = false;
  std::uint8_t writeBlocksAnswer_;
  MemoryFault memoryFault_ = MemoryFault::None;
  unsigned faultFrom_ = 0;
  unsigned faultTimes_ = 0;
  unsigned memoryRequests_ = 0;
  bool stoppedAnswering_ = false;

  std::uint8_t accessLevel_ = kFullAccessLevel;
  std::uint8_t passwordLevel_ = kFullAccessLevel;
  SuperModeKey superModeKey_ = kFactorySuperModeKey;
  std::optional<SessionKeyArray> nextChallenge_;
  ChallengeFault challengeFault_ = ChallengeFault::None;
  SessionKeyArray lastChallenge_{};
  bool challengePending_ = false;
  std::uint8_t grantedLevel_ = 0;
  unsigned refusedAnswers_ = 0;
  std::vector<std::uint8_t> openDoorModes_;
  std::vector<OpenCommand> openCommands_;
  bool openRefused_ = false;
  static constexpr std::uint8_t kOpenGen1 = 17;
  static constexpr std::uint8_t kOpenExtended2015 = 30;
  static constexpr std::uint8_t kBTOpen = 30;
  static constexpr std::uint8_t kBTPairingCode = 45;
  static constexpr std::uint8_t kBTPairingRequest = 46;
  bool loginRefused_ = false;
  LoginFault loginFault_ = LoginFault::None;
  unsigned loginFaultFrom_ = 0;
  unsigned loginFaultTimes_ = 0;
  unsigned passwordAnswers_ = 0;
  std::optional<CodeTableArray> sessionTable_;
  std::optional<CodeTableArray> reportedTable_;
  bool codeTableWriteRefused_ = false;
  ServiceResults service_;
  SimPn512Service pn512Service_;
  std::vector<std::uint32_t> closingBlocks_;
  std::vector<std::uint8_t> serviceRequests_;
  bool btReportsOn_ = false;
  std::vector<std::pair<std::uint8_t, std::string>> btQueuedReports_;
  std::vector<std::string> btModuleCommands_;
  std::vector<BTPairingAnswer> btPairingAnswers_;
  std::unique_ptr<SimPn512CardReader> cardReader_;

 public:
  // A PN512 reader's card side (blocks, operations, the chip in the field);
  // none for other kinds.
  SimPn512CardReader* CardReader() { return cardReader_.get(); }
};

// A unit of one of the kinds the program handles (39, 47, 50, 55, 57, 58, 60,
// 61) with that kind's firmware date; std::invalid_argument for other kinds.
std::shared_ptr<SimUnit> MakeUnit(std::uint16_t kind, std::uint8_t address);

}  // namespace sim
