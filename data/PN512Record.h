// Settings record of the PN512 card reader, as a unit-list entry keeps it.
// Every field starts at zero or empty; NewCteckaPN512 gives what a reader
// added by hand starts with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/CipherUnit.h"

constexpr std::size_t kPN512UsporadaniCount = 8;
constexpr std::size_t kPN512ZpravaBytes = 16;
constexpr std::size_t kPN512CardKeyBytes = 24;
constexpr std::size_t kPN512PevnaCastBytes = 24;
constexpr std::size_t kPN512PovoleniBytes = 15;  // permission rows 1..120, one bit each
constexpr std::size_t kPN512OpenTargetCount = 8;
constexpr std::size_t kPN512ZmenaLEDBytes = 3;

// PN512 reader (unit kind 57).
struct TCteckaPN512 {
  CodeTableArray CodeTable{};
  std::int32_t Oznamovat = 0;
  std::int32_t TypOznameni = 0;
  std::int32_t ZpravaZJednotky = 0;
  std::int32_t CasRele = 0;  // 0.1 s
  std::int32_t PristupZamku = 0;
  std::int32_t Hlasitost = 0;
  std::int32_t AutoBeep = 0;  // 0.01 s
  std::int32_t ZmenaDelky = 0;
  std::int32_t Nahrada = 0;
  std::int32_t Sifrovani = 0;
  std::int32_t SifrovaneOtevreni = 0;
  std::int32_t DefaultLED = 0;
  std::int32_t sndAutoOpen = 0;
  std::int32_t sndOpen = 0;
  std::int32_t sndDenied = 0;
  std::array<std::int8_t, kPN512UsporadaniCount> Usporadani{};
  std::uint16_t Volby = 0;
  std::array<std::uint8_t, 2> VolbyRezerva{};  // the two bytes after Volby, kept as they come
  std::array<std::uint8_t, kPN512ZpravaBytes> ZpravaOtevreni{};
  std::array<std::uint8_t, kPN512ZpravaBytes> ZpravaZavreni{};
  std::int32_t CardAddress = 0;
  std::int32_t DesfireAppID = 0;
  std::int32_t DesfireFileNo = 0;
  std::int32_t AuthenticationScheme = 0;
  std::int32_t AuthenticationKey = 0;  // key type + 1
  std::int32_t KeyNo = 0;
  std::int32_t DelkaDat = 0;
  std::array<std::uint8_t, kPN512CardKeyBytes> CardKey{};
  std::array<std::uint8_t, kPN512PevnaCastBytes> PevnaCast{};
  std::array<std::uint8_t, kPN512PovoleniBytes> Povoleni{};
  std::uint8_t Rezerva = 0;
  std::int32_t O_Cislo = 0;
  std::string Heslo;
  std::string Popis;
  // Open-command target n (1..8) is element n - 1.
  std::array<std::uint8_t, kPN512OpenTargetCount> Zarizeni{};
  std::array<std::uint8_t, kPN512OpenTargetCount> Prikaz{};
  std::int32_t OpenByteID = 0;
  std::int32_t OpenByteValue = 0;
  std::array<std::uint8_t, kPN512ZmenaLEDBytes> ZmenaLED{};
  std::int32_t AutoOpen = 0;  // 0.1 s

  friend bool operator==(const TCteckaPN512&, const TCteckaPN512&) = default;
};

// The password and code table are the program's defaults (DefaultCodeTable
// must be set up).
TCteckaPN512 NewCteckaPN512();
