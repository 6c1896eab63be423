// The card list and the event records of a Gatel 2015 unit: both memories
// hold 32-byte records. Reading them over USB or Bluetooth (and the card list
// through the configurator) into a unit-list entry's TKarta and TPristup
// lists, and packing a TKarta into its card record for the card writer.
//
// The unit list belongs to the main window, so the readers take the parts of
// the entry they need (Gatel2015Entry) and the list they fill.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "data/CardRecords.h"

constexpr std::int32_t kRecordBytes2015 = 32;  // a card record and an event record alike
using Record2015 = std::array<std::uint8_t, kRecordBytes2015>;
using RecordView2015 = std::span<const std::uint8_t, kRecordBytes2015>;

// Card i lies at kCardsStart2015 + 32 × i of the unit memory (command 27).
constexpr std::int32_t kCardsStart2015 = 1024;
// Byte 0 of a card record ending the list, or of an empty event record.
constexpr std::uint8_t kEndMark2015 = 0xFF;

// Card record layout.
constexpr std::size_t kCardRole = 0;
constexpr std::size_t kCardDays = 1;
constexpr std::size_t kCardValidFrom = 2;  // minutes, 16 bits, low byte first
constexpr std::size_t kCardValidTo = 4;
// A time left open (kTimeLeftOpen) as the card record holds it.
constexpr std::int32_t kOpenTimeStored = 0xFFFE;
constexpr std::size_t kCardType = 6;
constexpr std::size_t kCardId = 7;
constexpr std::size_t kCardIdBytes = 7;
constexpr std::size_t kCardOption1 = 14;
constexpr std::size_t kCardOption2 = 15;
constexpr std::size_t kCardName = 16;
constexpr std::size_t kCardNameBytes = 16;
constexpr std::int32_t kCardTypeWiegandRaw = 48;  // + the number of ID bytes

// Event record layout.
constexpr std::size_t kEventType = 0;
constexpr std::size_t kEventReader = 1;
constexpr std::size_t kEventCardType = 8;
constexpr std::size_t kEventId = 9;
constexpr std::size_t kEventName = 16;
constexpr std::size_t kEventNameBytes = 16;
constexpr std::size_t kEventShortName = 18;  // records whose card data runs longer
constexpr std::size_t kEventShortNameBytes = 14;
constexpr std::size_t kEventDataBytes = 23;  // a "Data" record: hex of bytes 9-31
constexpr std::size_t kEventTextBytes = 24;  // a "Text" record: characters of bytes 8-31

// Record types whose bytes are read differently.
constexpr std::int32_t kEventStart = 4;
constexpr std::int32_t kEventUsb = 11;
constexpr std::int32_t kEventVorlen = 12;
constexpr std::int32_t kEventLeave = 14;
constexpr std::int32_t kEventBluetooth = 16;
constexpr std::int32_t kEventData = 17;
constexpr std::int32_t kEventText = 18;
constexpr std::int32_t kEventFailure = 19;
constexpr std::int32_t kEventWiegandRawFirst = 48;
constexpr std::int32_t kEventWiegandRawLast = 63;

// ReadCards2015: the user chose to stop after a failed read.
constexpr std::int32_t kReadCardsStopped = -3;
// Access level the configurator read logs in again for.
constexpr std::int32_t kCardReadLevel = 3;
constexpr std::int32_t kCardReadLevelBits = 0x0F;
constexpr std::int32_t kCardReadEnciphered = 0x80;
// Reads of one card through the configurator before it counts as failed.
constexpr std::int32_t kCardReadTries = 5;

inline constexpr char kMsgCardReadFailed[] = "Chyba při čtení dat. Pokračovat?";
// The record question: the first part, the byte address in decimal, the second.
inline constexpr char kMsgRecordReadFailed1[] = "Chyba při čtení na adrese ";
inline constexpr char kMsgRecordReadFailed2[] = ". Pokračovat?";

// Event records in the record memory for a memory-size code (MemSize of the
// configuration): 1 4096, 2 8192, 3 16384, any other 2048.
std::int32_t RecordCount2015(std::int32_t memSizeCode);

// The unit-list entry a reader works on.
struct Gatel2015Entry {
  std::int32_t index = 0;    // its place in the unit list (WaitUnitReady)
  std::int32_t address = 0;  // bus address (ID)
  std::string btAddress;     // the address text a Bluetooth link is opened with (Nazev)
};

// What the configurator read needs of the main window's login.
struct CardReadAccess {
  // AccessStatus of the login made: bit 7 an enciphered session.
  std::int32_t accessStatus = 0;
  bool stopOnError = false;  // "Stop při chybě" (StopCB)
  // Logs in again for level kCardReadLevel (TMainForm.ObtainAccess) and gives
  // the AccessStatus it left.
  std::function<std::int32_t()> obtainAccess;
};

// Reads up to `count` cards over USB or Bluetooth and appends them to
// `cards`: the number read, or kReadCardsStopped when the read ended early,
// the user having declined to go on after a failed read or pressed Stop (the
// cards read so far stay in the list). An answer without data or whose first
// byte is the end mark ends the list.
std::int32_t ReadCards2015(const Gatel2015Entry& entry, std::int32_t count,
                           std::vector<TKarta>& cards);
// The same through the configurator. A card not read after kCardReadTries ends
// the reading, unless access.stopOnError asks for a new login first. True when
// the list was read to its end or to `count`; false when it was given up or
// stopped.
bool ReadCardsViaConfigurator(const Gatel2015Entry& entry, std::int32_t count,
                              std::vector<TKarta>& cards, const CardReadAccess& access);
// Empties `records` and reads the whole record memory into it over USB or
// Bluetooth; empty records are left out. True when every record was read;
// false when the user gave up after a failed read or pressed Stop.
bool ReadRecords2015(const Gatel2015Entry& entry, std::int32_t memSizeCode,
                     std::vector<TPristup>& records);

void AddCardFromBytes(std::vector<TKarta>& cards, RecordView2015 record);
void AddRecordFromBytes(std::vector<TPristup>& records, RecordView2015 record);

// The card record the card writer stores for `card`: the role's low byte,
// minutes' low 16 bits (an open time -2 is 0xFFFE), the ID cut to 14 digits
// and filled up with "F" (a raw Wiegand card of type 48 gets 48 + the ID's
// bytes), option bytes 0, the name's first 16 bytes (no character split)
// filled up with 0xFF. A pair of ID characters that is no hex number gives 0.
Record2015 PackCard2015(const TKarta& card);
