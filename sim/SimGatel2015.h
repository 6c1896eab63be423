// A simulated Gatel 2015 unit and the two links that reach it directly: USB
// (raw packets on an FTDI device "Pristupovy system v.2") and Bluetooth (one
// "Message:" hex text line per packet). The unit is a SimUnit of type 50, so
// the same unit also answers on the configurator's bus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimBluetooth.h"
#include "sim/SimFtdiDriver.h"
#include "sim/SimMemory.h"
#include "sim/SimUnit.h"

namespace sim {

inline constexpr char kGatel2015UsbDescription[] = "Pristupovy system v.2";
// A Gatel 2015 unit's Bluetooth class of device: uncategorised.
constexpr std::uint32_t kGatel2015BluetoothClass = 0x001F00;
// The one character a unit's line ends with.
constexpr char kSimLineEnd = '\n';
// Characters a truncated line keeps: the prefix, the head and two more bytes.
constexpr std::size_t kSimTruncatedLineChars = 20;
// Bytes of an incomplete USB packet older than this are dropped when new ones
// come: the unit starts a new packet after a pause on the line.
constexpr std::uint32_t kSimUsbPacketGapMs = 50;
// The foreign packet's answer code by default: an unasked password demand.
constexpr std::uint8_t kSimForeignAnswerCode = 61;
// Progress answers of the erase and of the card-memory preparation; their
// countdown bytes fall evenly to 0.
constexpr unsigned kSimProgressSteps = 16;
// The ping command and its answer code.
constexpr std::uint8_t kPingCommand = 48;
constexpr std::uint8_t kPingAnswerCode = 10;

// What the simulator builds a unit's configuration block from (unit memory
// 256..449): the fields a plausible unit shows; every other byte is 0.
struct SimConfig2015 {
  std::uint8_t devId = 1;
  std::string password;
  std::string description = "Gatel 2015";
  bool enciphered = false;
  std::uint16_t lockTenths = 50;
  std::uint8_t announceTo = 0;
  std::uint8_t undeletable = 0;
  std::uint8_t emergencyTenths = 30;
  std::uint8_t knownSound = 1;
  std::uint8_t unknownSound = 2;
  std::uint8_t emergencySound = 3;
  std::uint8_t badTimeSound = 4;
  std::uint8_t masterMinutes = 5;
  std::uint8_t volume = 128;
  std::uint32_t flags = 0;  // the flag word, but for the cipher bit `enciphered` sets
  std::uint8_t remoteAccess = 3;
  std::uint8_t innerReader = 1;
  std::uint8_t outerReader = 0;
  std::string btPin;
  std::int8_t clockAdj = 0;
  std::uint16_t btDisconnectSeconds = 0;
  std::uint8_t compareCount = 0;
  std::uint16_t openFrom = 0;
  std::uint16_t openTo = 0;
  std::uint8_t openDays = 0;
  std::array<std::int8_t, 8> innerOrder{};
  std::uint8_t mask = 0;
  std::uint8_t memSize = 0;
  std::array<std::uint16_t, 4> groups{};
  std::array<std::uint16_t, 4> groupFrom{};
  std::array<std::uint16_t, 4> groupTo{};
};

// The 194 bytes of the block, laid out as the unit keeps them.
std::vector<std::uint8_t> SimConfigBlock2015(const SimConfig2015& config);

class SimGatel2015 : public SimUnit {
 public:
  // Ways the direct links misbehave; each lasts for the next `times` packets
  // the unit takes on a direct link.
  enum class LinkFault {
    None,
    NoAnswer,        // the packet is carried out, but nothing comes back
    ForeignPacket,   // a packet nobody asked for comes just before each answer
    LowerCaseHex,    // Bluetooth: the answer lines carry lower-case digits
    TruncatedLine,   // Bluetooth: each answer line stops after kSimTruncatedLineChars
    DropConnection,  // Bluetooth: the unit ends the connection instead of answering
  };
  enum class EchoFault { None, WrongLength, WrongData };

  // An answer and when it leaves, counted from the packet it answers.
  struct TimedPacket {
    std::uint32_t delayMs;
    Packet packet;
  };
  struct UnitText {
    std::uint8_t code;
    std::string text;
  };

  // `deviceType` other than 50: a unit of another kind speaking the same
  // direct protocol (it reports that type).
  explicit SimGatel2015(std::uint8_t address, std::uint16_t deviceType = dtGatel2015);

  std::vector<Packet> OnPacket(const Packet& packet) override;
  // A packet from a direct link: the unit is alone there and takes a sound
  // packet for any address as its own. The answers as Deliver gives them,
  // with their delays.
  std::vector<TimedPacket> OnDirectPacket(const Packet& packet);
  std::uint32_t AnswerDelay(std::size_t index) const override;

  // Set-up.
  // The description the unit gives to command 28, also stored in its block.
  void SetDescription(std::string text);
  const std::string& Description() const { return description_; }
  // The erase answers at once, then reports its progress in kSimProgressSteps
  // steps spread over this time.
  void SetEraseDurationMs(std::uint32_t ms) { eraseMs_ = ms; }
  // Without progress the erase is only answered; units need not report it.
  void SetEraseProgress(bool sends) { eraseProgress_ = sends; }
  // The same for the card-memory preparation (command 13, parameter 1).
  void SetOperationDurationMs(std::uint32_t ms) { operationMs_ = ms; }
  // The preparation fails: answer 0 instead of progress and "done".
  void SetOperationFails(bool fails) { operationFails_ = fails; }
  void SetEchoFault(EchoFault fault) { echoFault_ = fault; }
  // The echo answer leaves this long after the request (0: AnswerDelayMs).
  void SetEchoDelayMs(std::uint32_t ms) { echoDelayMs_ = ms; }
  // The direct command (byte 5 of a type-3 packet) goes unanswered from now on.
  void SilenceCommand(std::uint8_t command) { silenced_.push_back(command); }
  // `times` -1: for good. `after`: the fault starts once that many packets
  // have been taken as usual.
  void SetLinkFault(LinkFault fault, int times = 1, int after = 0);
  // The fault for the packet a direct link has just taken; counts it off.
  LinkFault TakeLinkFault();
  // Sent by LinkFault::ForeignPacket; its source and checksum are made right.
  void SetForeignPacket(Packet packet);
  const Packet& ForeignPacket() const { return foreign_; }

  // The unit takes its address, password, cipher flag, description and code
  // table from FLASH 0..449 at set-up and whenever page 0 is committed.
  void SetConfiguration(const SimConfig2015& config);
  void StoreCodeTable(const CodeTableArray& table);
  void TakeConfigurationFromFlash();
  // The password the direct login's password packet must carry; the block's
  // password sets it and the configuration-mode password alike.
  void SetLoginPassword(std::string password) { loginPassword_ = std::move(password); }
  // Configuration mode left by command 5 with parameter 0.
  unsigned ConfigurationEnds() const { return configurationEnds_; }
  // Password packets taken in clear on the direct link, and those refused.
  unsigned DirectPasswords() const { return directPasswords_; }
  unsigned DirectRefusals() const { return directRefusals_; }

  // The card list: 32-byte records from FLASH kGatel2015CardsAddress on,
  // ended by the first record whose byte 0 is the end mark (0xFF) or by the
  // end of FLASH.
  using Record = std::array<std::uint8_t, kRecordSize>;
  std::size_t CardCapacity() const;
  // Stores the cards and, when there is room, an end mark after them. False,
  // with nothing stored, when they do not fit.
  bool SetCards(const std::vector<Record>& cards);
  std::vector<Record> Cards() const;
  // The record memory of a memory-size code, every record empty (0xFF).
  void SetRecordMemory(int memSizeCode);
  std::size_t RecordCapacity() const;
  // False when the record memory has no record `index`.
  bool SetRecord(std::size_t index, const Record& record);
  Record RecordAt(std::size_t index) const;

  // ---- The clock and the service commands (command 12) ----
  // Sub-commands (packet byte 6): 4 sets up the Bluetooth module (answer code
  // 7 after BluetoothSetupMs), 5 the calibration (byte 7: 0 starts, 1 stops
  // and reports the pulse difference, answer byte 6 = 6), 8 and 9 put the main
  // or the clock oscillator on the test output (answer code 7), 10 measures the
  // clock error (answer code 7 at once, the result ClockErrorDelayMs later).
  // A script set with SetCmd12Script takes over all of command 12.
  void SetCalibrationPulses(std::int16_t pulses) { calibrationPulses_ = pulses; }
  void SetClockErrorResult(std::uint16_t value) { clockError_ = value; }
  void SetClockErrorDelayMs(std::uint32_t ms) { clockErrorDelayMs_ = ms; }
  void SetBluetoothSetupMs(std::uint32_t ms) { bluetoothSetupMs_ = ms; }
  // The sub-command goes unanswered from now on.
  void SilenceService(std::uint8_t subCommand) { silencedServices_.push_back(subCommand); }
  // Milliseconds between the last calibration start and its stop; 0 before.
  std::uint32_t CalibrationMs() const { return calibrationMs_; }
  // The oscillator on the test output: 8 main, 9 clock, 0 none yet.
  std::uint8_t OscillatorOnOutput() const { return oscillator_; }
  unsigned BluetoothSetups() const { return bluetoothSetups_; }
  unsigned ClockErrorRequests() const { return clockErrorRequests_; }
  // Command 15 in a type-4 packet sets Clock() and starts it running: from
  // then on the clock query answers with the time set plus the time gone by.
  // Before that the query answers with Clock() as it stands.
  bool ClockRunning() const { return clockSetAt_.has_value(); }

  // ---- The enciphered door and reader commands ----
  // [4, A, 255, 24, 0, 17, 17, block] opens the door, [4, A, 255, 25, 0, 18,
  // 27, reader, block] allows one reader (0: all) for adding cards. The block
  // is deciphered under the unit's code table with the challenge it gave last
  // and must start with the firmware's mark; the answer [3, .., command, 1]
  // says it was taken, 0 refused.
  unsigned DoorOpenings() const { return doorOpenings_; }
  unsigned RefusedDoorCommands() const { return refusedDoorCommands_; }
  // The reader allowed by the last set-reader command taken; -1 before.
  int AllowedReader() const { return allowedReader_; }
  // Writes into the code table (FLASH below 256) change nothing and get no
  // answer, as if the table were write-protected.
  void LockCodeTable(bool locked) { codeTableLocked_ = locked; }
  // The unit carries the door and reader commands out but its answers get lost.
  void LoseDoorAnswers(bool lost) { doorAnswersLost_ = lost; }

  // ---- Ping (command 48): the unit asks address n on its own bus ----
  // The device types that answer there; any other address gives type 0.
  void SetNeighbour(std::uint8_t address, std::uint16_t deviceType);
  // The answer's code (packet byte 5) in place of 10.
  void SetPingAnswerCode(std::uint8_t code) { pingAnswerCode_ = code; }

  // The Bluetooth module takes the unit's stored description as its name at
  // each set-up (sub-command 4); empty before.
  const std::string& BluetoothModuleName() const { return bluetoothModuleName_; }

  // What the unit has been through.
  const std::vector<UnitText>& Texts() const { return texts_; }
  unsigned Erases() const { return erases_; }
  unsigned Preparations() const { return preparations_; }
  unsigned Echoes() const { return echoes_; }

 private:
  std::vector<Packet> Own(const Packet& packet);
  std::vector<Packet> Erase(const Packet& packet);
  std::vector<Packet> Operation(const Packet& packet);
  std::vector<Packet> Echo(const Packet& packet);
  std::vector<Packet> Text(const Packet& packet);
  std::vector<Packet> DirectPassword(const Packet& packet);
  // kSimProgressSteps progress answers, spread over `ms` after the answer delay.
  void AddProgress(std::vector<Packet>& answers, std::uint32_t ms);
  std::vector<Packet> Service(const Packet& packet);
  std::vector<Packet> DoorCommand(const Packet& packet);
  std::vector<Packet> Ping(const Packet& packet);
  std::vector<Packet> SetClockCommand(const Packet& packet);
  Packet RunningClockAnswer();

  std::string description_ = "Gatel 2015";
  unsigned doorOpenings_ = 0;
  unsigned refusedDoorCommands_ = 0;
  int allowedReader_ = -1;
  bool doorAnswersLost_ = false;
  bool codeTableLocked_ = false;
  std::map<std::uint8_t, std::uint16_t> neighbours_;
  std::uint8_t pingAnswerCode_ = kPingAnswerCode;
  std::string bluetoothModuleName_;
  std::uint32_t eraseMs_ = 1600;
  bool eraseProgress_ = true;
  std::uint32_t operationMs_ = 800;
  bool operationFails_ = false;
  EchoFault echoFault_ = EchoFault::None;
  std::uint32_t echoDelayMs_ = 0;
  std::vector<std::uint8_t> silenced_;
  LinkFault linkFault_ = LinkFault::None;
  int linkFaultTimes_ = 0;
  int linkFaultAfter_ = 0;
  Packet foreign_;

  // Delays of the answers OnPacket gave last, in their order.
  std::vector<std::uint32_t> delays_;
  std::vector<UnitText> texts_;
  unsigned erases_ = 0;
  unsigned preparations_ = 0;
  unsigned echoes_ = 0;
  bool direct_ = false;
  std::string loginPassword_;
  bool encipheredBus_ = false;
  unsigned configurationEnds_ = 0;
  unsigned directPasswords_ = 0;
  unsigned directRefusals_ = 0;

  std::int16_t calibrationPulses_ = -100;
  std::uint16_t clockError_ = 0xFC18;
  std::uint32_t clockErrorDelayMs_ = 60000;
  std::uint32_t bluetoothSetupMs_ = 1500;
  std::vector<std::uint8_t> silencedServices_;
  std::optional<std::uint32_t> calibrationStartedAt_;
  std::uint32_t calibrationMs_ = 0;
  std::uint8_t oscillator_ = 0;
  unsigned bluetoothSetups_ = 0;
  unsigned clockErrorRequests_ = 0;
  std::optional<std::uint32_t> clockSetAt_;
};

// The unit on USB: an FTDI endpoint taking raw packets, each one complete when
// its length byte's count of bytes has come.
class SimGatel2015Usb : public SimEndpoint {
 public:
  explicit SimGatel2015Usb(std::shared_ptr<SimGatel2015> unit) : unit_(std::move(unit)) {}

  void OnWrite(const std::uint8_t* data, std::size_t count) override;

  SimGatel2015& Unit() { return *unit_; }
  // Byte runs dropped because their length byte could not be a packet's.
  unsigned BadPackets() const { return badPackets_; }

 private:
  void Handle(const Packet& packet);

  std::shared_ptr<SimGatel2015> unit_;
  std::vector<std::uint8_t> incoming_;
  std::uint32_t lastByteAt_ = 0;
  unsigned badPackets_ = 0;
};

// The unit over Bluetooth: lines "Message:" + two upper-case hex digits a
// byte, ended by LF (a CR before it is allowed); answers end with kSimLineEnd.
class SimGatel2015Bluetooth : public SimBluetoothEndpoint {
 public:
  explicit SimGatel2015Bluetooth(std::shared_ptr<SimGatel2015> unit) : unit_(std::move(unit)) {}

  void OnConnect() override { incoming_.clear(); }
  void OnReceive(const std::uint8_t* data, std::size_t count) override;
  void OnDisconnect() override { incoming_.clear(); }

  SimGatel2015& Unit() { return *unit_; }
  // Lines that were no packet: no prefix, a bad digit, or a length byte that
  // does not match the line.
  unsigned BadLines() const { return badLines_; }

 private:
  void HandleLine(const std::string& line);

  std::shared_ptr<SimGatel2015> unit_;
  std::string incoming_;
  unsigned badLines_ = 0;
};

// A Gatel 2015 unit at `address` with the kind's firmware date.
std::shared_ptr<SimGatel2015> MakeGatel2015(std::uint8_t address);

}  // namespace sim
