// The commands the program speaks to a Gatel unit on the direct link (USB or
// Bluetooth), which also run through the configurator: opening a unit, the
// firmware date of both generations, device type, description, text record,
// memory blocks with the 1 KB page commit, erasing the record memory, waiting
// for a long unit operation, the Bluetooth link and the link echo test.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Direct commands (byte 5 of a request) and the answer codes that differ.
constexpr std::uint8_t kCmdOpenUnit = 1;        // followed by the guard bytes of the start command
constexpr std::uint8_t kCmdFirmwareDateV1 = 8;  // raw, first generation
constexpr std::uint8_t kCmdDeviceType = 9;
constexpr std::uint8_t kCmdOperationState = 13;
constexpr std::uint8_t kCmdUnitText = 19;
constexpr std::uint8_t kCmdFirmwareDate = 20;
constexpr std::uint8_t kCmdEraseRecords = 25;
constexpr std::uint8_t kCmdWriteMemory = 26;  // no data: the page commit
constexpr std::uint8_t kCmdReadMemory = 27;
constexpr std::uint8_t kCmdDescription = 28;
constexpr std::uint8_t kCmdEcho = 47;

constexpr std::uint8_t kAnswerFirmwareDate = 21;
constexpr std::uint8_t kAnswerDeviceType = 10;
constexpr std::uint8_t kAnswerProgress = 29;  // byte 6 counts down to 0
constexpr std::uint8_t kAnswerOperationDone = 13;
constexpr std::uint8_t kAnswerOperationFailed = 0;
constexpr std::uint8_t kUnitTextAnswerType = 2;

// Answer layouts.
constexpr std::size_t kFirmwareYear = 7;  // year - 2000, month, day
constexpr std::size_t kFirmwareMonth = 8;
constexpr std::size_t kFirmwareDay = 9;
constexpr std::size_t kRawDateLength = 7;  // [8, day, month, year - 2000, ...]
constexpr std::size_t kDescriptionCount = 6;
constexpr std::size_t kDescriptionText = 7;
constexpr std::size_t kMemoryAddress = 6;  // 4 bytes, low first
constexpr std::size_t kMemoryCount = 10;
constexpr std::size_t kMemoryData = 11;
constexpr std::size_t kProgressCountdown = 6;

constexpr std::int32_t kMemoryBlockBytes = 32;
constexpr std::int32_t kMemoryPageBytes = 1024;
constexpr std::int32_t kUnitTextMaxBytes = 16;
constexpr std::int32_t kUnitTextReserved = 8;  // between the code and the text; left 0
constexpr std::int32_t kUnitTextFirmware = 15;
// The echo packet is n + 7 bytes long and its length is one byte; through the
// configurator its frame's length must fit a byte too (4 bytes fewer).
constexpr std::int32_t kMaxEchoBytes = 255 - 7;

constexpr std::int32_t kDirectAnswerMs = 200;
constexpr std::int32_t kRawDatePauseMs = 20;
constexpr std::int32_t kPumpEveryMs = 200;
constexpr std::int32_t kOperationReplyMs = 100;  // through the configurator
constexpr std::int32_t kOperationStepMs = 25;    // bar step of a followed operation
constexpr std::int32_t kEraseStepMs = 50;        // bar step of an erase, memory-size code 0
constexpr std::int32_t kProgressEnd = 255;
constexpr std::int32_t kBluetoothSettleMs = 200;

// Generations for ReadFirmwareDate (the ConnectionMode of the USB unit).
constexpr std::int32_t kGenerationGatel = 4;
constexpr std::int32_t kGenerationGatel2015 = 5;

// OpenUnit results besides 0.
constexpr std::int32_t kOpenLinkUnusable = -1;
constexpr std::int32_t kOpenNoAnswer = -2;

// LinkEchoTest results.
constexpr std::int32_t kEchoPassed = 0;
constexpr std::int32_t kEchoNoAnswer = 1;
constexpr std::int32_t kEchoWrongLength = 2;
constexpr std::int32_t kEchoWrongData = 3;
// Neither route applies (or n does not fit a packet): nothing was sent, so
// nothing passed.
constexpr std::int32_t kEchoNotSent = 4;

inline constexpr char kMsgEraseFailed[] = "Chyba při vymazání paměti";
inline constexpr char kMsgBluetoothDeviceNotFound[] = "Zařízení nenalezeno";

// Helpers the direct-link readers share.
// True with ConnectionMode 4 or 5: a unit on the FTDI link itself.
bool IsDirectUsb();
// True when `index` is a byte of the packet before its checksum.
bool PacketHolds(const std::uint8_t* packet, std::size_t index);
// Lets the message queue run once more than kPumpEveryMs have passed since
// it last ran (or since construction).
class MessagePump {
 public:
  MessagePump();
  void Tick();

 private:
  std::uint32_t noted_;
};

// 0 when the unit answered, kOpenLinkUnusable (USB link not usable),
// kOpenNoAnswer. Address 0 is sent as 1.
std::int32_t OpenUnit(std::int32_t address);
// A short type-3 request; nothing is awaited. Address 0 is sent as 1.
void SendCommandNoAnswer(std::int32_t address, std::int32_t command, std::int32_t parameter);

// "day.month.year" without leading zeros, or empty. Generation 4 asks a
// first-generation unit on USB, 5 a Gatel 2015 unit; anything else sends
// nothing.
void ReadFirmwareDate(std::int32_t generation, std::string& text);
void ReadFirmwareDateV1(std::string& text);
// Always asks address 0.
void ReadFirmwareDate2015(std::string& text);
// The device type, brNoAnswer, or brBadAnswer for an answer too short to
// carry it. The address is sent as it is.
std::int32_t QueryUnitByte(std::int32_t address);
// Address 0 asks address 1. On an answer `address` becomes the answering
// unit's own address and `text` its description; otherwise 0 and empty.
void ReadUnitDescription(std::int32_t& address, std::string& text);
// The first 16 bytes of `text` (UTF-8, not splitting a character) with the
// record code; waits for the unit's type-2 answer without reporting it.
void SendUnitText(std::int32_t address, std::int32_t code, const std::string& text);

// Reads `count` bytes of unit memory from `start` (at most the destination's
// size); the number of bytes stored. Ends early, keeping what it has, on a
// missing or malformed answer and on Stop.
std::int32_t ReadUnitMemory(std::int32_t address, std::int32_t start, std::int32_t count,
                            std::span<std::uint8_t> destination);
// Writes `count` bytes (at most the data's size) at `start` in 32-byte pieces,
// committing each 1 KB page after its last piece and after the last piece of
// all; a last piece shorter than 32 bytes is filled up with 0xFF. The number
// of bytes acknowledged.
std::int32_t WriteUnitMemory(std::int32_t address, std::int32_t count, std::int32_t start,
                             std::int32_t progressOffset, std::int32_t progressMax,
                             std::span<const std::uint8_t> data);
bool CommitUnitPage2015(std::int32_t address, std::int32_t pageAddress);
// Erases the record memory and follows the unit's progress. True only when
// the unit reported the end; the wait is bounded by the time the memory size
// allows, and Stop ends it.
bool EraseUnitRecordsDirect(std::int32_t address, std::int32_t memSizeCode);
// Follows a long operation of the unit until it reports it done.
bool WaitUnitOperation(std::int32_t address);

// Connects the Bluetooth link to a device of the last search; true when the
// connection is up. Shows "Zařízení nenalezeno" for an unknown address and
// the connection object's error text for a bad channel; without `showErrors`
// it fails quietly.
bool ConnectBluetooth(const std::string& addressText, bool showErrors = true);
void CloseBluetoothLink();

// kEchoPassed, kEchoNoAnswer, kEchoWrongLength, kEchoWrongData or kEchoNotSent.
std::int32_t LinkEchoTest(std::int32_t address, std::int32_t n, std::int32_t deviceType);
