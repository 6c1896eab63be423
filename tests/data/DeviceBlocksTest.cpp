/*
 * Tests that ReadDeviceBlock and WriteDeviceBlock map each device kind's record to and from the
 * keys of one INI section, and tests the hex helpers ReadHexBytes, WriteHexBytes and
 * ReadCodeTable. FileText expands hand-written fixtures into CR LF text with real code tables. A
 * parameterised suite reads each fixture and compares the result with an expected record. It also
 * writes that record after the unit's own keys and compares the text byte for byte. Further tests
 * cover write-then-read round trips, defaults for missing or unconvertible keys, integer
 * truncation to field width, hex length handling, the end rules of the card list in TCteckaBT, and
 * the DeviceKinds registry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "comm/BusCommands.h"
#include "data/DeviceBlocks.h"
#include "support/Hex.h"

namespace {

using platform::TIniFile;

// Every test section uses this name. The THalvo writer takes its ID from the text after the space,
// which is why the THalvo fixture's "ID=12" matches it.
const std::string kSection = "Zarizeni 12";

// Identity table (t[i] == i). It stands for the code table that the unit's own CodeTable key holds
// before any block is written.
CodeTableArray UnitTable() {
  CodeTableArray t;
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i);
  return t;
}

// Each entry is i*7+3 kept to 8 bits, so i = 40 gives 283, stored as 27. Because 6i+3 is odd, no
// entry equals its index, so no entry matches UnitTable and a test can tell which table a block
// wrote or read.
CodeTableArray RecordTable() {
  CodeTableArray t;
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return t;
}

using testing_support::HexOf;

// The fixtures are written with "\n" and "@UNIT" / "@RECORD" for the two
// code tables; the file has CR LF.
std::string FileText(std::string_view fixture) {
  // Inserting '\r' before each '\n' turns "a\nb" into "a\r\nb". This matches the line ends that
  // ToText produces, which WritesTheSameTextBack compares against.
  std::string out;
  for (char c : fixture) {
    if (c == '\n') out += '\r';
    out += c;
  }
  // Each marker is replaced by the hex text of its table. The search starts again from the front
  // after every replacement, so every occurrence is replaced, not just the first.
  for (auto [mark, table] : {std::pair{std::string("@UNIT"), UnitTable()},
                             std::pair{std::string("@RECORD"), RecordTable()}}) {
    for (std::size_t at; (at = out.find(mark)) != std::string::npos;) {
      out.replace(at, mark.size(), HexOf(table));
    }
  }
  return out;
}

// Starts from a default-constructed DeviceRecord. ReadDeviceBlock replaces it with the alternative
// that belongs to type.
DeviceRecord Read(const TIniFile& ini, int type) {
  DeviceRecord record;
  ReadDeviceBlock(ini, kSection, type, record);
  return record;
}

// The section holds only Typ and the given lines, so every other key is missing and takes the
// reader's default. The lines must already end in CR LF.
DeviceRecord ReadText(const std::string& lines, int type) {
  return Read(
      TIniFile::FromText("[" + kSection + "]\r\nTyp=" + std::to_string(type) + "\r\n" + lines),
      type);
}

// ---- Hand-written sections, one per kind -----------------------------------

constexpr std::string_view kRozhraniFixture = R"([Zarizeni 12]
Typ=55
Popis=Vrátnice
Heslo=jednotka 12
CodeTable=@UNIT
DevID=12
TargetID=-7
TypCtecky=102
AutoOpen=103
CasRele=104
sndAutoOpen=105
sndOpen=106
sndDenied=107
DefaultLED=108
PConfig=109
CasLimitCtecky=110
WiegandNextBit=111
Nahrada=112
ZmenaDelky=113
Sifrovani=114
PristupZamku=115
ZpravaZJednotky=116
DelkaKlavesnice=117
CasKlavesnice=118
CasLED=119
Usporadani=FF02030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F80
Config=120
InputConfig=121
Bitrate=576000
)";

// Every field mirrors one key of kRozhraniFixture. Some key names differ from field names:
// AutoOpen goes to AutoOpenTime, Config to Volby and InputConfig to DatoveLinky. TargetID = -7
// checks that the sign survives.
DeviceRecord RozhraniExpected() {
  TRozhraniCtecky r;
  r.TargetID = -7;
  r.TypCtecky = 102;
  r.AutoOpenTime = 103;
  r.CasRele = 104;
  r.sndAutoOpen = 105;
  r.sndOpen = 106;
  r.sndDenied = 107;
  r.DefaultLED = 108;
  r.PConfig = 109;
  r.CasLimitCtecky = 110;
  r.WiegandNextBit = 111;
  r.Nahrada = 112;
  r.ZmenaDelky = 113;
  r.Sifrovani = 114;
  r.PristupZamku = 115;
  r.ZpravaZJednotky = 116;
  r.DelkaKlavesnice = 117;
  r.CasKlavesnice = 118;
  r.CasLED = 119;
  r.Usporadani[0] = -1;
  // Pairs 02 to 1F fill indexes 1 to 30, so each holds i + 1.
  for (int i = 1; i < 31; ++i) r.Usporadani[i] = static_cast<std::int8_t>(i + 1);
  r.Usporadani[31] = -128;
  r.Volby = 120;
  r.DatoveLinky = 121;
  r.Bitrate = 576000;
  // The block has no keys of its own for these: the unit's keys stand in.
  r.Heslo = "jednotka 12";
  r.Popis = "Vrátnice";
  r.CodeTable = UnitTable();
  return r;
}

// Keys that need the full width of their field are set to their extremes here: CasRele 65535 and
// DesfireAppID 16777215.
constexpr std::string_view kPN512Fixture = R"([Zarizeni 12]
Typ=57
Popis=Vchod – PN512
Heslo=heslo 57
CodeTable=@UNIT
DevID=12
Oznamovat=201
TypOznameni=202
ZpravaZJednotky=203
CasRele=65535
PristupZamku=205
Hlasitost=206
AutoBeep=207
ZmenaDelky=208
Nahrada=209
Sifrovani=210
SifrovaneOtevreni=211
DefaultLED=212
sndAutoOpen=213
sndOpen=214
sndDenied=215
Usporadani=0807060504030281
Konfigurace=41020304
ZpravaOtevreni=0102030A05060708090A0B0C0D0E0F10
ZpravaZavreni=1112131415161718191A1B1C1D1E1F20
CardAddress=216
DesfireAppID=16777215
DesfireFileNo=217
AuthenticationScheme=218
AuthenticationKey=219
KeyNo=220
DelkaDat=221
CardKey=000102030405060708090A0B0C0D0E0F1011121314151617
O_PevnaCast=414243000000000000000000000000000000000000000000
O_Povoleni=0102040810204080FF00AA55C33C0F
O_Cislo=65534
OpenByteID=222
OpenByteValue=223
OteviraniZarizeni=0102030405060708
OteviraniPrikazy=0900080007000600
ZmenaLED=0301FF
AutoOpen=255
Rezerva=170
)";

// Popis and Heslo come from the section's own keys, which this kind rewrites. That is why its
// fixture row starts the unit with different values.
DeviceRecord PN512Expected() {
  TCteckaPN512 r;
  r.Oznamovat = 201;
  r.TypOznameni = 202;
  r.ZpravaZJednotky = 203;
  r.CasRele = 65535;
  r.PristupZamku = 205;
  r.Hlasitost = 206;
  r.AutoBeep = 207;
  r.ZmenaDelky = 208;
  r.Nahrada = 209;
  r.Sifrovani = 210;
  r.SifrovaneOtevreni = 211;
  r.DefaultLED = 212;
  r.sndAutoOpen = 213;
  r.sndOpen = 214;
  r.sndDenied = 215;
  // The last pair "81" is read into a signed byte as -127.
  r.Usporadani = {8, 7, 6, 5, 4, 3, 2, -127};
  // "Konfigurace=41020304" is split in two. The first two bytes form Volby little-endian (0x41 +
  // 0x02*256 = 0x0241), and the next two bytes form VolbyRezerva {3, 4}.
  r.Volby = 0x0241;
  r.VolbyRezerva = {3, 4};
  r.ZpravaOtevreni = {1, 2, 3, 10, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // ZpravaZavreni gets the 16 bytes 0x11 to 0x20 from its key.
  for (std::size_t i = 0; i < 16; ++i) r.ZpravaZavreni[i] = static_cast<std::uint8_t>(0x11 + i);
  r.CardAddress = 216;
  r.DesfireAppID = 16777215;
  r.DesfireFileNo = 217;
  r.AuthenticationScheme = 218;
  r.AuthenticationKey = 219;
  r.KeyNo = 220;
  r.DelkaDat = 221;
  for (std::size_t i = 0; i < 24; ++i) r.CardKey[i] = static_cast<std::uint8_t>(i);
  // O_PevnaCast "414243" followed by 00 pairs gives 'A', 'B', 'C' and zeros for the rest.
  r.PevnaCast[0] = 'A';
  r.PevnaCast[1] = 'B';
  r.PevnaCast[2] = 'C';
  r.Povoleni = {1, 2, 4, 8, 16, 32, 64, 128, 255, 0, 0xAA, 0x55, 0xC3, 0x3C, 0x0F};
  r.O_Cislo = 65534;
  r.Heslo = "heslo 57";
  r.Popis = "Vchod – PN512";
  r.OpenByteID = 222;
  r.OpenByteValue = 223;
  r.Zarizeni = {1, 2, 3, 4, 5, 6, 7, 8};
  r.ZmenaLED = {3, 1, 255};
  r.AutoOpen = 255;
  r.Rezerva = 170;
  r.Prikaz = {9, 0, 8, 0, 7, 0, 6, 0};
  r.CodeTable = UnitTable();  // the unit's key stands in for the block
  return r;
}

// The K_ keys describe three cards. K_EnterDevice3 is absent, so the list stops after index 2.
constexpr std::string_view kBTFixture = R"([Zarizeni 12]
Typ=58
Popis=Garáž
Heslo=jednotka 12
CodeTable=@UNIT
DevID=12
TargetID=31
AutoOpen=32
ZpravaZJednotky=33
CasRele=34
PristupZamku=35
Nahrada=36
Sifrovani=37
SifrovaneOtevreni=38
DefaultLED=39
Preposilat=40
SifrovaniSeznamu=41
OpenCommand=42
OpenParam=43
ZmenaDelky=44
CasBT=45
Konfigurace1=46
Konfigurace2=47
ZpravaOtevreni=01020306050600000000000000000000
ZpravaZavreni=0A0B0C070D0E0F000000000000000000
DefinovanaZprava=21222308242526270000000000000000
KPopis=Garáž – vjezd
KHeslo=bt heslo
PIN=123456
IDDevice1=1
IDDeviceName1=Brána
IDDevice2=2
IDDeviceName2=
IDDevice3=3
IDDeviceName3=Sklad
IDDevice4=4
IDDeviceName4=
IDDevice5=5
IDDeviceName5=
IDDevice6=6
IDDeviceName6=
IDDevice7=7
IDDeviceName7=
IDDevice8=254
IDDeviceName8=Poslední
OpenDevice1=11
OpenDeviceName1=Závora
OpenDevice2=12
OpenDeviceName2=
OpenDevice3=13
OpenDeviceName3=
OpenDevice4=14
OpenDeviceName4=
OpenDevice5=15
OpenDeviceName5=
OpenDevice6=16
OpenDeviceName6=
OpenDevice7=17
OpenDeviceName7=
OpenDevice8=18
OpenDeviceName8=Konec
BTAuthentication=4
BTFeatures=4660
BTServices=129
BTPower=3
K_Typ0=33
K_EnterDevice0=1
K_IDDevices0=3
K_OpenDevices0=5
K_Config10=1
K_ID0=0123456789AB
K_Typ1=34
K_EnterDevice1=2
K_IDDevices1=128
K_OpenDevices1=0
K_Config11=33
K_ID1=A1B2C3D4E5F6
K_Typ2=33
K_EnterDevice2=0
K_IDDevices2=255
K_OpenDevices2=7
K_Config12=0
K_ID2=
)";

// The TargetID key fills Oznamovat. Konfigurace1 and Konfigurace2 fill Volby and Volby2.
DeviceRecord BTExpected() {
  TCteckaBT r;
  r.Oznamovat = 31;
  r.AutoOpen = 32;
  r.ZpravaZJednotky = 33;
  r.CasRele = 34;
  r.PristupZamku = 35;
  r.Nahrada = 36;
  r.Sifrovani = 37;
  r.SifrovaneOtevreni = 38;
  r.DefaultLED = 39;
  r.Preposilat = 40;
  r.SifrovaniSeznamu = 41;
  r.OpenCommand = 42;
  r.OpenParam = 43;
  r.ZmenaDelky = 44;
  r.CasBT = 45;
  r.Volby = 46;
  r.Volby2 = 47;
  // Only the leading bytes are listed. The fixture's value continues with 00 pairs, which
  // WritesTheSameTextBack requires the writer to reproduce.
  r.ZpravaOtevreni = {1, 2, 3, 6, 5, 6};
  r.ZpravaZavreni = {10, 11, 12, 7, 13, 14, 15};
  r.DefinovanaZprava = {0x21, 0x22, 0x23, 8, 0x24, 0x25, 0x26, 0x27};
  // These come from KPopis and KHeslo. The section's plain Popis and Heslo keep the unit's values,
  // so the fixture row gives "Garáž" and "jednotka 12".
  r.Popis = "Garáž – vjezd";
  r.Heslo = "bt heslo";
  r.BTPin = "123456";
  // IDDevice1..8 and IDDeviceName1..8 fill indexes 0 to 7. Empty names stay empty strings.
  r.CilOdesilaniID = {1, 2, 3, 4, 5, 6, 7, 254};
  r.PopisOdesilaniID = {"Brána", "", "Sklad", "", "", "", "", "Poslední"};
  r.CilPrikazOtevreni = {11, 12, 13, 14, 15, 16, 17, 18};
  r.PopisPrikazOtevreni = {"Závora", "", "", "", "", "", "", "Konec"};
  r.BTAuth = 4;
  r.BTFeatures = 4660;
  r.BTServices = 129;
  r.BTPower = 3;
  // Each initializer lists, in order, the K_EnterDevice, K_IDDevices, K_OpenDevices, K_Typ,
  // K_Config1 and K_ID values of one index. The third card keeps its empty K_ID.
  r.Zarizeni = {{1, 3, 5, 33, 1, "0123456789AB"},
                {2, 128, 0, 34, 33, "A1B2C3D4E5F6"},
                {0, 255, 7, 33, 0, ""}};
  r.CodeTable = UnitTable();  // the unit's key stands in for the block
  return r;
}

constexpr std::string_view kQuiboFixture = R"([Zarizeni 12]
Typ=47
Popis=Quibo dvůr
Heslo=q
CodeTable=@UNIT
DevID=12
TargetID=9
CasZakmitu=51
Config1=31
AutoOpen=52
CasRele=53
sndAutoOpen=54
sndOpen=55
DefaultLED=7
)";

// Values follow the struct's field order: TargetID, CasZakmitu, Volby (from Config1), AutoOpen,
// CasRele, sndAutoOpen, sndOpen and DefaultLED. This kind has no Heslo, Popis or CodeTable, so
// those fixture keys belong only to the unit.
DeviceRecord QuiboExpected() {
  return TCteckaQuibo{9, 51, 31, 52, 53, 54, 55, 7};
}

constexpr std::string_view kRFIDFixture = R"([Zarizeni 12]
Typ=60
Popis=Kancelář 3
Heslo=rfid heslo
CodeTable=@UNIT
DevID=12
Oznamovat=61
ZpravaZJednotky=150
CasRele=62
AutoOpen=63
Config=127
DefaultLED=64
Sifrovani=2
PristupZamku=1
ZmenaDelky=65
Nahrada=66
sndAutoOpen=67
sndOpen=68
sndDenied=69
PeriodaCtecky=70
ZapomenutiKarty=71
SifrovaneOtev=72
OpenByteID=73
OpenByteValue=74
JasLED=75
HavarieDevice=76
Usporadani=FE01020304050607
ZpravaOtevreni=0102030705060700000000000000000A
ZpravaZavreni=11121306141516000000000000000000
OteviraniZarizeni=0A0B0C0D0E0F1011
OteviraniPrikazy=0001020304050607
ZmenaLED=020301
)";

// Renamed keys: Config goes to Volby, SifrovaneOtev to SifrovaneOtevreni and JasLED to
// JasModreLED. Like TCteckaPN512, this kind rewrites the section's Popis and Heslo.
DeviceRecord RFIDExpected() {
  TCteckaRFID r;
  r.Oznamovat = 61;
  r.ZpravaZJednotky = 150;
  r.CasRele = 62;
  r.AutoOpen = 63;
  r.Volby = 127;
  r.DefaultLED = 64;
  r.Sifrovani = 2;
  r.PristupZamku = 1;
  r.ZmenaDelky = 65;
  r.Nahrada = 66;
  r.sndAutoOpen = 67;
  r.sndOpen = 68;
  r.sndDenied = 69;
  r.PeriodaCtecky = 70;
  r.ZapomenutiKarty = 71;
  r.SifrovaneOtevreni = 72;
  r.OpenByteID = 73;
  r.OpenByteValue = 74;
  r.JasModreLED = 75;
  r.HavarieDevice = 76;
  // "FE" becomes -2 in the signed Usporadani.
  r.Usporadani = {-2, 1, 2, 3, 4, 5, 6, 7};
  // All 16 bytes of ZpravaOtevreni count, including the final 0x0A after the zero run.
  r.ZpravaOtevreni = {1, 2, 3, 7, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 10};
  r.ZpravaZavreni = {0x11, 0x12, 0x13, 6, 0x14, 0x15, 0x16};
  r.Zarizeni = {10, 11, 12, 13, 14, 15, 16, 17};
  r.Prikaz = {0, 1, 2, 3, 4, 5, 6, 7};
  r.ZmenaLED = {2, 3, 1};
  r.Heslo = "rfid heslo";
  r.Popis = "Kancelář 3";
  r.CodeTable = UnitTable();  // the unit's key stands in for the block
  return r;
}

// CodeTable=@RECORD: this kind's write puts its own table into the unit's CodeTable key.
constexpr std::string_view kHalvoFixture = R"([Zarizeni 12]
Typ=61
Popis=Halvo sklad
Heslo=halvo heslo
CodeTable=@RECORD
DevID=12
ID=12
Oznamovat=81
CasZakmitu=82
NegaceVstupu=113
Sifrovani=114
PristupZamku=115
CasRele1=65535
CasRele2=1000
CasZmeny=83
Config=1023
Casovac1=3600
Casovac2=84
ReleCode=17
ReleAlarm=18
ReleAlarmDis=19
ReleCodeOK=20
ReleTelefon=21
ReleCall=22
PrideleniKodu=85
Group=86
PocetOpakovani=87
DobaOpakovani=88
PocetAlarmu=89
IDRusiAlarm=90
AktivaceAlarmu=91
AlarmInputs=105
EnterInputs=106
Sirena=92
ZapomenoutSirenu=93
Z1Inputs1=94
Z1Inputs0=95
Z2Inputs1=96
Z2Inputs0=97
AkceByteID=98
AkceByteValue=99
Akce1Komu=100
Akce2Komu=101
ReleOpen=23
HavarieDevice=102
ParamCasovace1=24
ParamCasovace2=25
Akce1=107
Akce2=108
Akce1OFF=109
Akce2OFF=110
AkceHavarie1=111
AkceHavarie0=112
DID-IDs0=201
DID-Rele0=50
DID-VirtualCall0=65535
DID-IDs1=202
DID-Rele1=51
DID-VirtualCall1=1000
DID-IDs2=203
DID-Rele2=52
DID-VirtualCall2=0
DID-IDs3=204
DID-Rele3=53
DID-VirtualCall3=4
PovolenaIDCall=0102030405060708
Code=0102030405FF
Zprava1=01020307040506000000000000000000
Zprava2=0A0B0C060D0E00000000000000000000
TextAlarmu=Požár v hale!
)";

// Renamed keys: NegaceVstupu goes to Negace, CasRele1/2 to CasReleA/B, Casovac1/2 to CasovacA/B,
// Akce1/2Komu to AkceA/BKomu, and Akce1/2 with their OFF keys to AkceA/B and AkceA/BOff.
DeviceRecord HalvoExpected() {
  THalvo r;
  r.Oznamovat = 81;
  r.CasZakmitu = 82;
  r.Negace = 113;
  r.Sifrovani = 114;
  r.PristupZamku = 115;
  r.CasReleA = 65535;
  r.CasReleB = 1000;
  r.CasZmeny = 83;
  r.Volby = 1023;
  r.CasovacA = 3600;
  r.CasovacB = 84;
  r.ReleCode = 17;
  r.ReleAlarm = 18;
  r.ReleAlarmDis = 19;
  r.ReleCodeOK = 20;
  r.ReleTelefon = 21;
  r.ReleCall = 22;
  r.PrideleniKodu = 85;
  r.Group = 86;
  r.PocetOpakovani = 87;
  r.DobaOpakovani = 88;
  r.PocetAlarmu = 89;
  r.IDRusiAlarm = 90;
  r.AktivaceAlarmu = 91;
  r.AlarmInputs = 105;
  r.EnterInputs = 106;
  r.Sirena = 92;
  r.ZapomenoutSirenu = 93;
  r.Z1Inputs1 = 94;
  r.Z1Inputs0 = 95;
  r.Z2Inputs1 = 96;
  r.Z2Inputs0 = 97;
  r.AkceByteID = 98;
  r.AkceByteValue = 99;
  r.AkceAKomu = 100;
  r.AkceBKomu = 101;
  r.ReleOpen = 23;
  r.HavarieDevice = 102;
  r.ParamCasovaceA = 24;
  r.ParamCasovaceB = 25;
  r.AkceA = 107;
  r.AkceB = 108;
  r.AkceAOff = 109;
  r.AkceBOff = 110;
  r.AkceHavarie1 = 111;
  r.AkceHavarie0 = 112;
  // The keys DID-IDs<n>, DID-Rele<n> and DID-VirtualCall<n> for n = 0..3 fill DID, DRele and DVirt
  // index by index.
  r.DID = {201, 202, 203, 204};
  r.DRele = {50, 51, 52, 53};
  r.DVirt = {65535, 1000, 0, 4};
  r.PovolenaID = {1, 2, 3, 4, 5, 6, 7, 8};
  r.Code = {1, 2, 3, 4, 5, 255};
  r.Zprava1 = {1, 2, 3, 7, 4, 5, 6};
  r.Zprava2 = {10, 11, 12, 6, 13, 14};
  r.Heslo = "halvo heslo";
  r.Popis = "Halvo sklad";
  r.TextAlarmu = "Požár v hale!";
  // Read from the section's CodeTable key, which for this kind holds the record's table rather
  // than the unit's.
  r.CodeTable = RecordTable();
  return r;
}

// One row per kind for the parameterised suite. expected is a function, so each test gets a
// freshly built record.
struct Fixture {
  const char* name;
  int type;
  std::string_view text;
  DeviceRecord (*expected)();
  // What the unit's own keys hold before the block is written.
  const char* unitPopis;
  const char* unitHeslo;
};

// PN512, RFID and Halvo rewrite "Popis" and "Heslo" (and Halvo "CodeTable")
// with their own values, so their units start with other ones.
const Fixture kFixtures[] = {
    {"ReaderInterface", dtRozhraniCtecky, kRozhraniFixture, RozhraniExpected, "Vrátnice",
     "jednotka 12"},
    {"PN512", dtCteckaPN512, kPN512Fixture, PN512Expected, "jednotka", "heslo jednotky"},
    {"Bluetooth", dtCteckaBluetooth, kBTFixture, BTExpected, "Garáž", "jednotka 12"},
    {"Quibo", dtCteckaQuibo, kQuiboFixture, QuiboExpected, "Quibo dvůr", "q"},
    {"RFID", dtCteckaRFID, kRFIDFixture, RFIDExpected, "jednotka", "heslo jednotky"},
    {"Halvo", dtHalvo, kHalvoFixture, HalvoExpected, "jednotka", "heslo jednotky"},
};

// Lets gtest print a row by its name in failure messages instead of dumping raw bytes.
void PrintTo(const Fixture& f, std::ostream* os) {
  *os << f.name;
}

class DeviceBlockFixture : public ::testing::TestWithParam<Fixture> {};

// The fixture must yield exactly the expected record, which covers every key-to-field mapping
// above.
TEST_P(DeviceBlockFixture, ReadsEveryKeyIntoItsField) {
  const Fixture& f = GetParam();
  EXPECT_EQ(Read(TIniFile::FromText(FileText(f.text)), f.type), f.expected());
}

// The unit's keys come first, as the unit-list writer puts them.
TEST_P(DeviceBlockFixture, WritesTheSameTextBack) {
  const Fixture& f = GetParam();
  // Keys are written in the same order the fixtures list them. WriteDeviceBlock must therefore
  // overwrite Popis, Heslo or CodeTable where they already stand and append its own keys after
  // DevID.
  TIniFile ini = TIniFile::FromText("");
  ini.WriteInteger(kSection, "Typ", f.type);
  ini.WriteString(kSection, "Popis", f.unitPopis);
  ini.WriteString(kSection, "Heslo", f.unitHeslo);
  // UnitTable is written even for THalvo, whose fixture shows @RECORD, so the text only matches if
  // that writer replaces the value in place.
  WriteHexBytes(ini, kSection, "CodeTable", UnitTable());
  ini.WriteInteger(kSection, "DevID", 12);

  WriteDeviceBlock(ini, kSection, f.expected());
  // Compares whole text, including line ends and key order.
  EXPECT_EQ(ini.ToText(), FileText(f.text));
}

// The name generator makes test names end in the row name, for example ".../PN512".
INSTANTIATE_TEST_SUITE_P(AllKinds, DeviceBlockFixture, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Round trips -----------------------------------------------------------

// Fields without a key come back zero or empty.
DeviceRecord WithoutUnstoredFields(DeviceRecord record) {
  // Clears the fields that WriteAndRead cannot bring back.
  std::visit(
      [](auto& r) {
        using R = std::decay_t<decltype(r)>;
        // TRozhraniCtecky takes Heslo, Popis and CodeTable only from the unit's keys, and the
        // empty file in WriteAndRead has none.
        if constexpr (std::is_same_v<R, TRozhraniCtecky>) {
          r.Heslo.clear();
          r.Popis.clear();
          r.CodeTable = {};
        } else if constexpr (std::is_same_v<R, TCteckaPN512>) {
          r.CodeTable = {};
          r.Rezerva = 0;
          r.ZmenaLED = {};
          r.AutoOpen = 0;
        } else if constexpr (std::is_same_v<R, TCteckaBT> || std::is_same_v<R, TCteckaRFID>) {
          r.CodeTable = {};
        }
      },
      record);
  return record;
}

// Passes the file through ToText and FromText so every value really goes through its text form.
// The file starts empty, so no unit keys exist.
DeviceRecord WriteAndRead(const DeviceRecord& record, int type) {
  TIniFile ini = TIniFile::FromText("");
  WriteDeviceBlock(ini, kSection, record);
  return Read(TIniFile::FromText(ini.ToText()), type);
}

TEST(DeviceBlockRoundTrip, NewRecordsOfEveryKind) {
  // Swaps in RecordTable so that new records carry a nonzero table. THalvo must keep it through
  // the round trip, while the others expect it cleared.
  CodeTableArray saved = DefaultCodeTable;
  DefaultCodeTable = RecordTable();
  // These are the six codes that HasDeviceRecord accepts in DeviceRecordsTest.
  for (int type : {47, 55, 57, 58, 60, 61}) {
    SCOPED_TRACE(type);
    const DeviceRecord record = NewDeviceRecord(type);
    EXPECT_EQ(WriteAndRead(record, type), WithoutUnstoredFields(record));
  }
  // Only EXPECT macros run in the loop, so this restore is reached unless something throws.
  DefaultCodeTable = saved;
}

// Each value sits at the edge of its field width, to show the writer does not truncate or change
// the sign. DesfireAppID is written as -2147483647 - 1 because the literal 2147483648 does not fit
// in int.
TEST(DeviceBlockRoundTrip, ExtremeValuesKeepTheirWidth) {
  TCteckaPN512 pn;
  pn.Volby = 0xFFFF;
  pn.VolbyRezerva = {0x80, 0x7F};
  pn.Usporadani = {-128, -1, 0, 1, 127, -127, 2, -2};
  pn.DesfireAppID = -2147483647 - 1;
  // '=' and ';' inside a value must survive the INI text.
  pn.Popis = "a=b ; c";
  EXPECT_EQ(WriteAndRead(pn, dtCteckaPN512), DeviceRecord(pn));

  THalvo halvo;
  halvo.DVirt = {65535, 0, 1, 32768};
  halvo.DID = {255, 0, 128, 1};
  halvo.CasReleA = 2147483647;
  EXPECT_EQ(WriteAndRead(halvo, dtHalvo), DeviceRecord(halvo));
}

TEST(DeviceBlockRoundTrip, FullBluetoothDeviceList) {
  TCteckaBT bt;
  // Fills the list to kBTDeviceListMax. j % 255 keeps the first field from reaching 255, because a
  // 255 there ends the list on read.
  for (std::size_t j = 0; j < kBTDeviceListMax; ++j) {
    bt.Zarizeni.push_back({static_cast<std::uint8_t>(j % 255), static_cast<std::uint8_t>(j), 0,
                           kBTCardType, 1, HexOf(std::array<std::uint8_t, 2>{1, 2})});
  }
  EXPECT_EQ(WriteAndRead(bt, dtCteckaBluetooth), DeviceRecord(bt));
}

// ---- What the file says about missing and damaged keys ----------------------

TEST(DeviceBlockRead, MissingKeysTakeTheFileDefaults) {
  // Missing-key defaults can differ from NewDeviceRecord's. Here TargetID is 7 and CasRele 0,
  // while a new record holds 1 and 30.
  EXPECT_EQ(ReadText("", dtCteckaQuibo), DeviceRecord(TCteckaQuibo{7, 50, 0, 0, 0, 17, 4, 0}));

  const auto ri = std::get<TRozhraniCtecky>(ReadText("", dtRozhraniCtecky));
  EXPECT_EQ(ri.TargetID, 7);
  EXPECT_EQ(ri.DefaultLED, 4);
  EXPECT_EQ(ri.CasLED, 30);
  EXPECT_EQ(ri.DatoveLinky, 3);
  EXPECT_EQ(ri.ZpravaZJednotky, 136);
  EXPECT_EQ(ri.Usporadani, decltype(ri.Usporadani){});  // empty default: left as it was

  const auto pn = std::get<TCteckaPN512>(ReadText("", dtCteckaPN512));
  EXPECT_EQ(pn.TypOznameni, 0);
  EXPECT_EQ(pn.Hlasitost, 255);
  // Volby 1 comes from the default Konfigurace text, read as in the TCteckaPN512 fixture.
  EXPECT_EQ(pn.Volby, 1);
  std::array<std::uint8_t, 15> povoleni;
  povoleni.fill(255);
  EXPECT_EQ(pn.Povoleni, povoleni);
  EXPECT_EQ(pn.Prikaz, (std::array<std::uint8_t, 8>{2, 2, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(pn.Heslo, "mordune");
  EXPECT_EQ(pn.Popis, "Čtečka PN512");

  const auto bt = std::get<TCteckaBT>(ReadText("", dtCteckaBluetooth));
  EXPECT_EQ(bt.Oznamovat, 1);
  EXPECT_EQ(bt.CasRele, 30);
  EXPECT_EQ(bt.Preposilat, 1);
  EXPECT_EQ(bt.OpenCommand, 11);
  EXPECT_EQ(bt.Volby, 4);
  EXPECT_EQ(bt.BTServices, 128);
  EXPECT_EQ(bt.Popis, "Čtečka Bluetooth");
  EXPECT_EQ(bt.Heslo, "mordune");
  EXPECT_EQ(bt.BTPin, "580937");
  EXPECT_TRUE(bt.Zarizeni.empty());

  const auto rfid = std::get<TCteckaRFID>(ReadText("", dtCteckaRFID));
  EXPECT_EQ(rfid.Volby, 68);
  EXPECT_EQ(rfid.JasModreLED, 255);
  EXPECT_EQ(rfid.Prikaz, (std::array<std::uint8_t, 8>{2, 2, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(rfid.Popis, "Čtečka RFID");

  const auto halvo = std::get<THalvo>(ReadText("", dtHalvo));
  EXPECT_EQ(halvo.Volby, 0);
  EXPECT_EQ(halvo.DobaOpakovani, 10);
  EXPECT_EQ(halvo.ZapomenoutSirenu, 30);
  EXPECT_EQ(halvo.Code, (std::array<std::uint8_t, 6>{255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(halvo.TextAlarmu, "Alarm Halvo!");
  EXPECT_EQ(halvo.Popis, "Halvo");
  EXPECT_EQ(halvo.CodeTable, CodeTableArray{});  // as the unit's table from a missing key
}

// Each value is cut to its field's bits. Konfigurace1=300 becomes 300 - 256 = 44, -1 becomes 255,
// IDDevice3=257 becomes 1, and K_Typ0=$1FF (511, since a '$' prefix is read as hex) becomes 255.
// CasRele keeps 300, so that field is wider.
TEST(DeviceBlockRead, IntegersKeepTheBitsOfTheirField) {
  const auto bt = std::get<TCteckaBT>(
      ReadText("Konfigurace1=300\r\nKonfigurace2=-1\r\nIDDevice3=257\r\nCasRele=300\r\n"
               "K_EnterDevice0=1\r\nK_IDDevices0=-1\r\nK_Typ0=$1FF\r\n",
               dtCteckaBluetooth));
  EXPECT_EQ(bt.Volby, 44);
  EXPECT_EQ(bt.Volby2, 255);
  EXPECT_EQ(bt.CilOdesilaniID[2], 1);
  EXPECT_EQ(bt.CasRele, 300);
  ASSERT_EQ(bt.Zarizeni.size(), 1u);
  EXPECT_EQ(bt.Zarizeni[0].OdeslaniID, 255);
  EXPECT_EQ(bt.Zarizeni[0].Typ, 255);

  const auto halvo = std::get<THalvo>(
      ReadText("DID-VirtualCall2=70000\r\nDID-IDs1=-2\r\nCasRele1=70000\r\n", dtHalvo));
  // 70000 - 65536 = 4464 for the 16-bit DVirt, -2 becomes 254 for the 8-bit DID, and CasReleA
  // keeps 70000.
  EXPECT_EQ(halvo.DVirt[2], 4464);
  EXPECT_EQ(halvo.DID[1], 254);
  EXPECT_EQ(halvo.CasReleA, 70000);
}

TEST(DeviceBlockRead, ValuesThatDoNotConvertTakeTheDefault) {
  const auto rfid = std::get<TCteckaRFID>(
      ReadText("Oznamovat=abc\r\nCasRele=\r\nConfig=$1F\r\nDefaultLED=12x\r\nZmenaLED=ZZ0A05\r\n",
               dtCteckaRFID));
  // "abc", an empty value and "12x" all fall back to their defaults (1, 30, 16), so trailing junk
  // is not parsed partly. "$1F" converts to 31.
  EXPECT_EQ(rfid.Oznamovat, 1);
  EXPECT_EQ(rfid.CasRele, 30);
  EXPECT_EQ(rfid.Volby, 31);
  EXPECT_EQ(rfid.DefaultLED, 16);
  // The unreadable pair "ZZ" gives 0 while the following pairs are still read, as in the "ZZ01"
  // hex case.
  EXPECT_EQ(rfid.ZmenaLED, (std::array<std::uint8_t, 3>{0, 10, 5}));
}

TEST(DeviceBlockRead, ShortAndLongHexValues) {
  const auto pn = std::get<TCteckaPN512>(ReadText(
      "Konfigurace=0102\r\nOteviraniPrikazy=07\r\nCardKey=" + std::string(100, 'A') + "\r\n",
      dtCteckaPN512));
  // Only two bytes are stored, so Volby is 0x0201 and the reserve bytes stay zero.
  EXPECT_EQ(pn.Volby, 0x0201);
  EXPECT_EQ(pn.VolbyRezerva, (std::array<std::uint8_t, 2>{0, 0}));
  // The rest comes from the default text.
  EXPECT_EQ(pn.Prikaz, (std::array<std::uint8_t, 8>{7, 2, 2, 2, 2, 2, 2, 2}));
  std::array<std::uint8_t, 24> key;
  // 100 'A' digits make 50 bytes of 0xAA, and only the first 24 fit CardKey.
  key.fill(0xAA);
  EXPECT_EQ(pn.CardKey, key);

  // The default text for Usporadani is empty, so the bytes after "FF" keep the zeros of the record
  // the read started from.
  const auto ri = std::get<TRozhraniCtecky>(ReadText("Usporadani=FF\r\n", dtRozhraniCtecky));
  EXPECT_EQ(ri.Usporadani[0], -1);
  for (std::size_t i = 1; i < ri.Usporadani.size(); ++i) EXPECT_EQ(ri.Usporadani[i], 0) << i;
}

TEST(DeviceBlockRead, BluetoothListEndsAtTheFirst255) {
  const std::string entries =
      "K_EnterDevice0=4\r\nK_ID0=AA\r\n"
      "K_EnterDevice1=6\r\nK_Typ1=40\r\n"  // K_IDDevices1, K_OpenDevices1, K_Config11 missing
      "K_EnterDevice2=255\r\nK_ID2=CC\r\n"
      "K_EnterDevice3=8\r\nK_ID3=DD\r\n";
  const auto bt = std::get<TCteckaBT>(ReadText(entries, dtCteckaBluetooth));
  // The list stops at the card whose K_EnterDevice is 255, so index 3 is not read either.
  ASSERT_EQ(bt.Zarizeni.size(), 2u);
  // A missing K_Typ gives kBTCardType, K_Config1 gives 1 and K_ID gives "". Missing K_IDDevices
  // and K_OpenDevices give 0.
  EXPECT_EQ(bt.Zarizeni[0], (TKartaCteckyBT{4, 0, 0, kBTCardType, 1, "AA"}));
  EXPECT_EQ(bt.Zarizeni[1], (TKartaCteckyBT{6, 0, 0, 40, 1, ""}));

  // A missing entry ends it as well.
  const auto gap =
      std::get<TCteckaBT>(ReadText("K_EnterDevice0=1\r\nK_EnterDevice2=3\r\n", dtCteckaBluetooth));
  EXPECT_EQ(gap.Zarizeni.size(), 1u);
}

// Indexes 0 to 1001 are all present and none is 255, yet only indexes 0 to 999 are read.
TEST(DeviceBlockRead, TheBluetoothListIsReadOverTheIndexes0To999) {
  std::string entries;
  for (int j = 0; j < 1002; ++j) {
    entries += "K_EnterDevice" + std::to_string(j) + "=" + std::to_string(j % 200) + "\r\n";
  }
  const TIniFile ini = TIniFile::FromText("[" + kSection + "]\r\nTyp=58\r\nCasBT=9\r\n" + entries);
  DeviceRecord record;
  ReadDeviceBlock(ini, kSection, dtCteckaBluetooth, record);
  const auto& bt = std::get<TCteckaBT>(record);
  ASSERT_EQ(bt.Zarizeni.size(), 1000u);
  // The last entry read is index 999, whose value is 999 % 200 = 199.
  EXPECT_EQ(bt.Zarizeni.back().Vstup, 999 % 200);
  // CasBT checks that keys outside the list are still read after a long one.
  EXPECT_EQ(bt.CasBT, 9);
}

TEST(DeviceBlockRead, ReplacesTheRecordItWasGiven) {
  const TIniFile ini = TIniFile::FromText("[Zarizeni 3]\r\nTyp=47\r\nCasRele=5\r\n");
  DeviceRecord record = NewDeviceRecord(dtHalvo);
  // The record starts as THalvo. Reading as dtCteckaQuibo replaces the alternative, and CasRele
  // takes the stored 5.
  ReadDeviceBlock(ini, "Zarizeni 3", dtCteckaQuibo, record);
  EXPECT_EQ(std::get<TCteckaQuibo>(record).CasRele, 5);

  // Gatel units and unknown kinds carry none.
  ReadDeviceBlock(ini, "Zarizeni 3", dtGatel2015, record);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(record));
}

// Every record the unit list can hold belongs to exactly one kind, which
// writes a block for it and reads that block back into a record of its own,
// whatever the entry held before.
TEST(DeviceKinds, EachRecordHasOneKindThatReadsItsBlockBackIntoItsOwnRecord) {
  std::set<int> codes;
  std::set<std::size_t> alternatives;
  DeviceRecord previous;
  // Walks the registry in order and carries the last kind's record into the next read, so each
  // reader has to replace whatever alternative it is given.
  for (const DeviceKind& kind : DeviceKinds()) {
    SCOPED_TRACE(kind.deviceType);
    EXPECT_TRUE(codes.insert(kind.deviceType).second) << "listed twice";
    // FindDeviceKind must return the entry of the list itself, not a copy.
    EXPECT_EQ(FindDeviceKind(kind.deviceType), &kind);
    const DeviceRecord fresh = kind.newRecord();
    EXPECT_FALSE(std::holds_alternative<std::monostate>(fresh));
    EXPECT_TRUE(alternatives.insert(fresh.index()).second) << "a record of another kind";

    // Typ=1 is a marker. If the write added nothing, the text would still equal this.
    TIniFile ini = TIniFile::FromText("[" + kSection + "]\r\nTyp=1\r\n");
    WriteDeviceBlock(ini, kSection, fresh);
    EXPECT_NE(ini.ToText(), "[" + kSection + "]\r\nTyp=1\r\n") << "no block written";
    DeviceRecord read = previous;
    ReadDeviceBlock(ini, kSection, kind.deviceType, read);
    EXPECT_EQ(read.index(), fresh.index());
    previous = fresh;
  }
  // Every alternative except the empty one (monostate) belongs to exactly one kind.
  EXPECT_EQ(alternatives.size(), std::variant_size_v<DeviceRecord> - 1);
}

TEST(DeviceBlockWrite, NothingForAUnitWithoutARecord) {
  TIniFile ini = TIniFile::FromText("[Zarizeni 4]\r\nTyp=61\r\n");
  // An empty record must leave the file untouched.
  WriteDeviceBlock(ini, "Zarizeni 4", DeviceRecord{});
  EXPECT_EQ(ini.ToText(), "[Zarizeni 4]\r\nTyp=61\r\n");
}

TEST(DeviceBlockWrite, HalvoIdIsTheNumberInTheSectionName) {
  for (const char* section : {"Zarizeni 1", "Zarizeni 255", "Zarizeni 0"}) {
    TIniFile ini = TIniFile::FromText("");
    WriteDeviceBlock(ini, section, NewDeviceRecord(dtHalvo));
    const std::string name = section;
    // The ID key holds the text after the first space, including "0" and "255". It is the first
    // key written to the empty section.
    EXPECT_EQ(ini.ReadString(section, "ID", ""), name.substr(name.find(' ') + 1));
    EXPECT_EQ(ini.ReadSection(section).front(), "ID");
  }
}

// The unit keeps another table than its Halvo record: the file keeps the
// record's, and the unit's and the record's read back equal.
TEST(DeviceBlockWrite, HalvoCodeTableReplacesTheUnitsInPlace) {
  TIniFile ini = TIniFile::FromText("");
  // The unit's key comes first, as the unit-list writer puts it.
  WriteHexBytes(ini, kSection, "CodeTable", UnitTable());
  ini.WriteInteger(kSection, "DevID", 12);
  THalvo halvo;
  halvo.CodeTable = RecordTable();
  WriteDeviceBlock(ini, kSection, halvo);

  const std::vector<std::string> keys = ini.ReadSection(kSection);
  EXPECT_EQ(keys.front(), "CodeTable");
  // Exactly one CodeTable key must remain, still first and holding the record's table.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "CodeTable"), 1);
  EXPECT_EQ(ReadCodeTable(ini, kSection, "CodeTable"), RecordTable());
  EXPECT_EQ(std::get<THalvo>(Read(ini, dtHalvo)).CodeTable, RecordTable());
}

// ---- Hex encodings ----------------------------------------------------------

struct HexCase {
  const char* stored;  // nullptr: no key
  const char* def;
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
};

TEST(HexBytes, ReadHexBytes) {
  // Rows cover a missing key with and without default text, an empty stored value, odd-length
  // values, a bad pair, lowercase digits, and a value longer than the destination. In the "0" row,
  // a lone digit leaves all three bytes zero.
  const HexCase cases[] = {
      {"0102", "00", {9, 9, 9, 9}, {1, 2, 0, 0}},
      {nullptr, "00", {9, 9, 9, 9}, {0, 0, 0, 0}},
      {nullptr, "", {9, 9, 9, 9}, {9, 9, 9, 9}},
      {"", "", {9, 9}, {9, 9}},
      {"010", "", {9, 9}, {1, 0}},
      {"01F", "", {9, 9}, {1, 15}},  // a single last digit is read by itself
      {"ZZ01", "", {9, 9}, {0, 1}},
      {"0", "", {9, 9, 9}, {0, 0, 0}},
      {"01", "020202", {9, 9, 9}, {1, 2, 2}},
      {"ab", "", {9}, {0xAB}},
      {"0102030405", "", {9, 9}, {1, 2}},
  };
  for (const HexCase& c : cases) {
    SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + " / " + c.def);
    const TIniFile ini = TIniFile::FromText(c.stored ? std::string("[S]\r\nK=") + c.stored + "\r\n"
                                                     : std::string("[S]\r\nX=1\r\n"));
    std::vector<std::uint8_t> dest = c.before;
    ReadHexBytes(ini, "S", "K", c.def, dest);
    EXPECT_EQ(dest, c.after);
  }
}

TEST(HexBytes, WriteHexBytesUpperCasePairs) {
  TIniFile ini = TIniFile::FromText("");
  // 0x5c is written as "5C". The empty vector still writes the key, with an empty value.
  WriteHexBytes(ini, "S", "K", std::vector<std::uint8_t>{0, 0x0A, 0xFF, 0x5c});
  WriteHexBytes(ini, "S", "E", {});
  EXPECT_EQ(ini.ToText(), "[S]\r\nK=000AFF5C\r\nE=\r\n");
}

TEST(HexBytes, ReadCodeTable) {
  // In B, "G2" is not a hex pair, and 600 '3' digits make 300 pairs, more than the table holds.
  const TIniFile ini = TIniFile::FromText("[S]\r\nA=FF\r\nB=01G2" + std::string(600, '3') + "\r\n");
  CodeTableArray a{};
  a[0] = 255;
  // A sets only byte 0, and the rest of the table is zero. A missing key gives an all-zero table.
  EXPECT_EQ(ReadCodeTable(ini, "S", "A"), a);
  EXPECT_EQ(ReadCodeTable(ini, "S", "Missing"), CodeTableArray{});
  const CodeTableArray b = ReadCodeTable(ini, "S", "B");
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 0);  // "G2"
  // The '3' pairs start at index 2, so the last index, 255, still holds 0x33. The extra pairs are
  // dropped.
  EXPECT_EQ(b[255], 0x33);
}

}  // namespace
