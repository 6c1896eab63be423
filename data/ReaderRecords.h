// Settings records of the reader interface, the Bluetooth, Quibo and RFID
// readers and the Halvo unit, as a unit-list entry keeps them. Every field
// starts at zero or empty; the New... functions give what a unit added by
// hand starts with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/CipherUnit.h"

constexpr std::size_t kRozhraniUsporadaniCount = 32;
constexpr std::size_t kReaderUsporadaniCount = 8;
constexpr std::size_t kReaderZpravaBytes = 16;  // a bus packet, byte 3 its length
constexpr std::size_t kReaderOpenTargetCount = 8;
constexpr std::size_t kZmenaLEDBytes = 3;

// Reader interface (unit kind 55).
struct TRozhraniCtecky {
  std::int32_t TargetID = 0;
  std::int32_t TypCtecky = 0;
  std::int32_t Volby = 0;
  std::int32_t AutoOpenTime = 0;  // 0.1 s
  std::int32_t CasRele = 0;       // 0.1 s
  std::int32_t sndAutoOpen = 0;
  std::int32_t sndOpen = 0;
  std::int32_t sndDenied = 0;
  std::int32_t DefaultLED = 0;
  std::int32_t DatoveLinky = 0;
  std::int32_t PConfig = 0;
  std::int32_t CasLimitCtecky = 0;  // ms
  std::int32_t WiegandNextBit = 0;  // 1/60 ms
  std::int32_t Nahrada = 0;
  std::int32_t ZmenaDelky = 0;
  std::int32_t Sifrovani = 0;
  std::int32_t PristupZamku = 0;
  std::int32_t ZpravaZJednotky = 0;
  std::int32_t Bitrate = 0;  // bit/s
  std::int32_t DelkaKlavesnice = 0;
  std::int32_t CasKlavesnice = 0;                                  // 0.1 s
  std::int32_t CasLED = 0;                                         // 0.1 s
  std::array<std::int8_t, kRozhraniUsporadaniCount> Usporadani{};  // 1 names the first byte
  std::string Heslo;
  std::string Popis;
  CodeTableArray CodeTable{};

  friend bool operator==(const TRozhraniCtecky&, const TRozhraniCtecky&) = default;
};

constexpr std::size_t kBTDeviceListMax = 256;
// In the entry-device byte: the list ends here, in the unit and in the files.
constexpr std::uint8_t kBTDeviceListEnd = 255;
constexpr std::uint8_t kBTCardType = 33;

// One device (phone) of a Bluetooth reader's list.
struct TKartaCteckyBT {
  std::uint8_t Vstup = 0;
  std::uint8_t OdeslaniID = 0;      // bit n - 1: send-ID target n
  std::uint8_t PrikazOtevreni = 0;  // bit n - 1: open-command target n
  std::uint8_t Typ = 0;             // CardTypeCode
  std::uint8_t Volby = 0;
  std::string ID;  // 12 hex digits

  friend bool operator==(const TKartaCteckyBT&, const TKartaCteckyBT&) = default;
};

// Bluetooth reader (unit kind 58).
struct TCteckaBT {
  std::int32_t Oznamovat = 0;
  std::int32_t AutoOpen = 0;  // 0.1 s
  std::int32_t ZpravaZJednotky = 0;
  std::int32_t CasRele = 0;  // 0.1 s
  std::int32_t PristupZamku = 0;
  std::int32_t Nahrada = 0;
  std::int32_t Sifrovani = 0;
  std::int32_t SifrovaneOtevreni = 0;
  std::int32_t DefaultLED = 0;
  std::int32_t Preposilat = 0;
  std::int32_t SifrovaniSeznamu = 0;
  std::int32_t OpenCommand = 0;
  std::int32_t OpenParam = 0;
  std::int32_t ZmenaDelky = 0;
  std::int32_t CasBT = 0;  // s
  std::uint8_t Volby = 0;
  std::uint8_t Volby2 = 0;
  std::array<std::uint8_t, kReaderZpravaBytes> ZpravaOtevreni{};
  std::array<std::uint8_t, kReaderZpravaBytes> ZpravaZavreni{};
  std::array<std::uint8_t, kReaderZpravaBytes> DefinovanaZprava{};
  std::string Heslo;
  std::string Popis;
  std::string BTPin;
  // Target n (1..8) is element n - 1.
  std::array<std::uint8_t, kReaderOpenTargetCount> CilOdesilaniID{};
  std::array<std::uint8_t, kReaderOpenTargetCount> CilPrikazOtevreni{};
  std::array<std::string, kReaderOpenTargetCount> PopisOdesilaniID{};
  std::array<std::string, kReaderOpenTargetCount> PopisPrikazOtevreni{};
  std::int32_t BTAuth = 0;
  std::int32_t BTFeatures = 0;
  std::int32_t BTServices = 0;
  std::int32_t BTPower = 0;
  CodeTableArray CodeTable{};
  std::vector<TKartaCteckyBT> Zarizeni;  // at most kBTDeviceListMax

  friend bool operator==(const TCteckaBT&, const TCteckaBT&) = default;
};

// Quibo reader (unit kind 47).
struct TCteckaQuibo {
  std::int32_t TargetID = 0;
  std::int32_t CasZakmitu = 0;
  std::int32_t Volby = 0;
  std::int32_t AutoOpen = 0;  // 0.1 s
  std::int32_t CasRele = 0;   // 0.1 s
  std::int32_t sndAutoOpen = 0;
  std::int32_t sndOpen = 0;
  std::int32_t DefaultLED = 0;

  friend bool operator==(const TCteckaQuibo&, const TCteckaQuibo&) = default;
};

// RFID reader (unit kind 60).
struct TCteckaRFID {
  std::int32_t Oznamovat = 0;
  std::int32_t ZpravaZJednotky = 0;
  std::int32_t CasRele = 0;   // 0.1 s
  std::int32_t AutoOpen = 0;  // 0.1 s
  std::int32_t Volby = 0;
  std::int32_t DefaultLED = 0;
  std::int32_t Sifrovani = 0;
  std::int32_t PristupZamku = 0;
  std::int32_t ZmenaDelky = 0;
  std::int32_t Nahrada = 0;
  std::int32_t sndAutoOpen = 0;
  std::int32_t sndOpen = 0;
  std::int32_t sndDenied = 0;
  std::int32_t PeriodaCtecky = 0;    // 10 ms
  std::int32_t ZapomenutiKarty = 0;  // 0.1 s
  std::int32_t SifrovaneOtevreni = 0;
  std::int32_t OpenByteID = 0;
  std::int32_t OpenByteValue = 0;
  std::int32_t JasModreLED = 0;
  std::int32_t HavarieDevice = 0;
  std::array<std::int8_t, kReaderUsporadaniCount> Usporadani{};
  std::array<std::uint8_t, kReaderZpravaBytes> ZpravaOtevreni{};
  std::array<std::uint8_t, kReaderZpravaBytes> ZpravaZavreni{};
  // Open-command target n (1..8) is element n - 1.
  std::array<std::uint8_t, kReaderOpenTargetCount> Zarizeni{};
  std::array<std::uint8_t, kReaderOpenTargetCount> Prikaz{};
  std::array<std::uint8_t, kZmenaLEDBytes> ZmenaLED{};
  std::string Heslo;
  std::string Popis;
  CodeTableArray CodeTable{};

  friend bool operator==(const TCteckaRFID&, const TCteckaRFID&) = default;
};

constexpr std::size_t kHalvoExtraIdCount = 4;
constexpr std::size_t kHalvoPovolenaIDCount = 8;
constexpr std::size_t kHalvoCodeDigits = 6;
constexpr std::size_t kHalvoZpravaBytes = 16;

// Halvo unit (unit kind 61). Relay pairs hold relay B in the high nibble.
struct THalvo {
  std::int32_t Oznamovat = 0;
  std::int32_t CasZakmitu = 0;  // ms
  std::int32_t Negace = 0;
  std::int32_t Sifrovani = 0;
  std::int32_t PristupZamku = 0;
  std::int32_t CasReleA = 0;  // 0.1 s
  std::int32_t CasReleB = 0;  // 0.1 s
  std::int32_t CasZmeny = 0;  // 0.1 s
  std::int32_t Volby = 0;
  std::int32_t CasovacA = 0;  // s
  std::int32_t CasovacB = 0;  // s
  std::int32_t ReleCode = 0;
  std::int32_t ReleCodeOK = 0;
  std::int32_t ReleTelefon = 0;
  std::int32_t ReleCall = 0;
  std::int32_t PrideleniKodu = 0;
  std::int32_t Group = 0;
  std::int32_t PocetOpakovani = 0;
  std::int32_t DobaOpakovani = 0;
  std::int32_t ReleAlarm = 0;
  std::int32_t ReleAlarmDis = 0;
  std::int32_t PocetAlarmu = 0;
  std::int32_t IDRusiAlarm = 0;
  std::int32_t AktivaceAlarmu = 0;  // s
  std::int32_t AlarmInputs = 0;
  std::int32_t EnterInputs = 0;
  std::int32_t Sirena = 0;
  std::int32_t ZapomenoutSirenu = 0;  // min
  std::int32_t Z1Inputs1 = 0;
  std::int32_t Z1Inputs0 = 0;
  std::int32_t Z2Inputs1 = 0;
  std::int32_t Z2Inputs0 = 0;
  std::int32_t AkceByteID = 0;
  std::int32_t AkceByteValue = 0;
  std::int32_t AkceAKomu = 0;
  std::int32_t AkceBKomu = 0;
  std::int32_t ReleOpen = 0;
  std::int32_t HavarieDevice = 0;
  std::int32_t ParamCasovaceA = 0;
  std::int32_t ParamCasovaceB = 0;
  std::int32_t AkceA = 0;
  std::int32_t AkceB = 0;
  std::int32_t AkceAOff = 0;
  std::int32_t AkceBOff = 0;
  std::int32_t AkceHavarie1 = 0;
  std::int32_t AkceHavarie0 = 0;
  // Extra ID n (1..4) is element n - 1.
  std::array<std::uint8_t, kHalvoExtraIdCount> DID{};
  std::array<std::uint8_t, kHalvoExtraIdCount> DRele{};
  std::array<std::uint16_t, kHalvoExtraIdCount> DVirt{};
  std::array<std::uint8_t, kHalvoPovolenaIDCount> PovolenaID{};
  std::array<std::uint8_t, kHalvoCodeDigits> Code{};  // 255: not a digit
  std::array<std::uint8_t, kHalvoZpravaBytes> Zprava1{};
  std::array<std::uint8_t, kHalvoZpravaBytes> Zprava2{};
  std::string Heslo;
  std::string Popis;
  std::string TextAlarmu;
  CodeTableArray CodeTable{};

  friend bool operator==(const THalvo&, const THalvo&) = default;
};

// A unit of the kind added by hand in the main window. The password, PIN and
// code table are the program's defaults (DefaultCodeTable must be set up).
TRozhraniCtecky NewRozhraniCtecky();
TCteckaBT NewCteckaBT();
TCteckaQuibo NewCteckaQuibo();
TCteckaRFID NewCteckaRFID();
THalvo NewHalvo();
