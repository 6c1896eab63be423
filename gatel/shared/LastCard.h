// The last presented card, as both Gatel editors take it: the configurator's
// own card reader, the USB RFID reader, the owner names of the rows they add
// and the guard of the Auto iButton timers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/DateTime.h"

inline constexpr char kMsgCardNotAdded[] = "Došlo k chybě, karta nebyla přidána";
inline constexpr char kMsgNoCardYet[] = "Žádná karta nebyla ještě načtena";
inline constexpr char kMsgCardAlreadyListed[] = "Karta již v systému existuje, nebyla přidána";
inline constexpr char kMsgReaderNotReady[] =
    "Čtečka karet není inicializována, vyberte ji znovu ze seznamu";
inline constexpr char kMsgPresentCardFirst[] = "Přiložte nejdřív kartu k USB čtečce";
inline constexpr char kMsgTooLittleData[] = "Chyba při čtení dat - málo dat";
inline constexpr char kMsgBadReaderData[] = "Chybná data ze čtečky karet";
// The hardware selector's text of the reader begins so.
inline constexpr char kUsbRfidReaderName[] = "USB RFID Reader";
// What the USB RFID reader's cards are.
constexpr std::int32_t kRfid125CardType = 32;

// Characters of the reader's message: ten ID digits, two check digits.
constexpr std::size_t kUsbRfidMessageChars = 12;
// The most the reader's queue is read at once.
constexpr std::uint32_t kUsbRfidReadMax = 1024;

// The ID of the USB RFID reader's message: its last 12 characters, before the
// CR or LF a reader may end it with, are five bytes in upper-case hex and
// their XOR in two upper-case hex digits. Empty when fewer than 12 came, when
// a character is anything else, or when the check does not match.
std::optional<std::string> UsbRfidId(std::span<const std::uint8_t> received);

// A card the configurator's reader saw: its type code (0: none yet) and ID.
struct ConfiguratorCard {
  bool read = false;  // false: the configurator did not answer
  std::int32_t type = 0;
  std::string id;
};
ConfiguratorCard ReadPresentedConfiguratorCard();

// The card the selected USB RFID reader has sent (ConnectionMode 2): the ID,
// or nothing after one of the reader's error boxes.
std::optional<std::string> TakeUsbRfidLinkCard();
// True when the hardware selector shows the USB RFID reader.
bool UsbRfidReaderSelected();

// "I 3.4 9:5.7": the prefix, a blank, day.month hour:minute.second, each
// number without leading zeros (the first-generation owner name).
std::string OwnerNameV1(const std::string& prefix, platform::TDateTime now);
// The prefix, a blank and FormatNowText (the Gatel 2015 owner name).
std::string OwnerName2015(const std::string& prefix, platform::TDateTime now);
// The main window's clock, which the tests set.
platform::TDateTime LastCardNow();

// An Auto iButton tick may talk to the unit only while no other device
// command runs: its frames would fall between that command's.
bool AutoIButtonTickMayRun();
