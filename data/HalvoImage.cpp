/*
 * Describes every Halvo setting as one table of FieldRow entries. Each row gives a THalvo member's
 * place in the memory image, the window control that edits it and that control's range check, its
 * settings-file key and place, its ".seznam" key with its default, and its value for a new unit. A
 * member edited by several controls gets one whole-member row carrying its image and list places,
 * followed by bit-slice rows for each control. Rows() builds the table once, HalvoFields keeps it,
 * and the table is handed to UnpackFields and PackFields to move values between image and record.
 * UnpackHalvoImage applies only the parts of the image that are long enough.
 */
#include "data/HalvoImage.h"

#include "platform/BuiltInDefaults.h"

namespace {

using R = THalvo;

// Relay pairs keep relay A in the low four bits and relay B in the high ones.
constexpr BitSlice kRelayA{0, 4};
// A relay byte of 0x21 therefore means action 1 for relay A and action 2 for relay B.
constexpr BitSlice kRelayB{4, 4};
// This is the largest action a four-bit half holds, and it is the upper bound of every relay
// combo's Range check.
constexpr std::int32_t kLastRelayAction = 15;

// The fields of one extra ID: its controls, their captions in messages and
// its ".seznam" keys.
struct ExtraId {
  const char* idEdit;
  const char* idCaption;
  const char* virtEdit;
  const char* virtCaption;
  const char* releA;
  const char* releACaption;
  const char* releB;
  const char* releBCaption;
  // The list keys count from 0, while the controls and captions count from 1.
  const char* listId;
  const char* listRele;
  const char* listVirt;
};

// Entry k describes extra ID k; the loops near the end of Rows() index this table with the same k
// they use for DID, DVirt and DRele.
constexpr ExtraId kExtraIds[kHalvoExtraIdCount] = {
    {"DIDEdit1", "Doplňková ID/ID/1", "DVirtEdit1", "Doplňková ID/Virtuální/1", "DReleACB1",
     "Doplňková ID/Relé A/1", "DReleBCB1", "Doplňková ID/Relé B/1", "DID-IDs0", "DID-Rele0",
     "DID-VirtualCall0"},
    {"DIDEdit2", "Doplňková ID/ID/2", "DVirtEdit2", "Doplňková ID/Virtuální/2", "DReleACB2",
     "Doplňková ID/Relé A/2", "DReleBCB2", "Doplňková ID/Relé B/2", "DID-IDs1", "DID-Rele1",
     "DID-VirtualCall1"},
    {"DIDEdit3", "Doplňková ID/ID/3", "DVirtEdit3", "Doplňková ID/Virtuální/3", "DReleACB3",
     "Doplňková ID/Relé A/3", "DReleBCB3", "Doplňková ID/Relé B/3", "DID-IDs2", "DID-Rele2",
     "DID-VirtualCall2"},
    {"DIDEdit4", "Doplňková ID/ID/4", "DVirtEdit4", "Doplňková ID/Virtuální/4", "DReleACB4",
     "Doplňková ID/Relé A/4", "DReleBCB4", "Doplňková ID/Relé B/4", "DID-IDs3", "DID-Rele3",
     "DID-VirtualCall3"},
};

// The settings-file places: the window's order, tab by tab ("IDEdit", which
// is no field, goes first).
constexpr int kExtraIdSettings = 76;  // four per row: ID, virtual, relay A, relay B

// A relay pair: the member as the image and list file hold it, then its two
// combos. The combos take 0-15 only, as a larger number would spill into the
// other relay.
void AddRelayPair(std::vector<FieldRow<R>>& rows, std::int32_t R::*member, std::size_t byte,
                  ListKey list, FieldDefault newUnit, const char* comboA, const char* captionA,
                  int settingsA, const char* comboB, const char* captionB) {
  // The first row carries only the image byte, the list key and the new-unit default. The other
  // two rows edit bits 0–3 and 4–7 of the same member through their own combos. Relay B's settings
  // place is always settingsA + 1, so each pair takes two consecutive places.
  rows.push_back({.member = member, .image = ImageByte(byte), .list = list, .newUnit = newUnit});
  rows.push_back({.member = member, .bits = kRelayA, .control = IndexList(comboA),
                  .check = Range(0, kLastRelayAction, captionA), .settings = {comboA, settingsA}});
  rows.push_back({.member = member, .bits = kRelayB, .control = IndexList(comboB),
                  .check = Range(0, kLastRelayAction, captionB),
                  .settings = {comboB, settingsA + 1}});
}

// Rows in the order "Změnit" checks the controls; the settings-file and
// ".seznam" keys carry their place in their file.
std::vector<FieldRow<R>> Rows() {
  // Settings places run 1, 2, 3 … in the window's order and must stay unique. Volby has one row
  // holding its image word, list key and new-unit 206, followed by ten rows that each edit a
  // single bit.
  std::vector<FieldRow<R>> rows = {
      {.member = &R::Oznamovat, .image = ImageByte(1),
       .control = NumberEdit("OznamovatEdit"), .check = Range(0, 255, "Oznamovat"),
       .settings = {"OznamovatEdit", 1}, .list = {"Oznamovat", 1, 1}, .newUnit = 1},
      {.member = &R::Sifrovani, .image = ImageByte(8),
       .control = IndexList("SifrovaniCB"), .check = Range(0, 255, "Šifrování komunikace"),
       .settings = {"SifrovaniCB", 4}, .list = {"Sifrovani", 4, 0}},
      {.member = &R::PristupZamku, .image = ImageByte(9),
       .control = IndexList("PristupZamkuCB"), .check = Range(0, 255, "Přístup k zámku"),
       .settings = {"PristupZamkuCB", 5}, .list = {"PristupZamku", 5, 0}},
      {.member = &R::CasReleA, .image = ImageWord(2),
       .control = TenthsEdit("CasReleAEdit"), .check = Range(0, 65535, "Čas relé A"),
       .settings = {"CasReleAEdit", 2}, .list = {"CasRele1", 6, 30}, .newUnit = 30},
      {.member = &R::CasReleB, .image = ImageWord(4),
       .control = TenthsEdit("CasReleBEdit"), .check = Range(0, 65535, "Čas relé B"),
       .settings = {"CasReleBEdit", 3}, .list = {"CasRele2", 7, 30}, .newUnit = 30},
      {.member = &R::PrideleniKodu, .image = ImageByte(14),
       .control = NumberEdit("PrideleniKoduEdit"), .check = Range(0, 255, "Přidělené ID kódu"),
       .settings = {"PrideleniKoduEdit", 6}, .list = {"PrideleniKodu", 18, 0}},
      {.member = &R::Group, .image = ImageByte(15),
       .control = NumberEdit("GroupEdit"), .check = Range(0, 255, "Skupina"),
       .settings = {"GroupEdit", 7}, .list = {"Group", 19, 0}},
      {.member = &R::HavarieDevice, .image = ImageByte(39),
       .control = NumberEdit("HavarieDeviceEdit"), .check = Range(0, 255, "Zařízení havárie"),
       .settings = {"HavarieDeviceEdit", 8}, .list = {"HavarieDevice", 38, 0}},
      {.member = &R::Sirena, .image = ImageByte(29),
       .control = NumberEdit("SirenaEdit"), .check = Range(0, 255, "ID sirény"),
       .settings = {"SirenaEdit", 9}, .list = {"Sirena", 27, 0}},
      {.member = &R::Heslo, .image = ImageText(120, 16),
       .control = PasswordEdit("HesloEdit"),
       .settings = {"HesloEdit", 10}, .list = {"Heslo", 63, platform::DefaultPassword},
       .newUnit = platform::DefaultPassword},
      {.member = &R::Popis, .image = ImageText(136, 16),
       .control = TextEdit("PopisEdit"),
       .settings = {"PopisEdit", 11}, .list = {"Popis", 64, "Halvo"}, .newUnit = "Halvo"},

      {.member = &R::Volby, .image = ImageWord(20),
       .list = {"Config", 9, 0}, .newUnit = 206},
      {.member = &R::Volby, .bits = Bit(0), .control = CheckBox("VyzadovatOdpovedCB"),
       .settings = {"VyzadovatOdpovedCB", 12}},
      {.member = &R::Volby, .bits = Bit(1), .control = CheckBox("NahodnyCasCB"),
       .settings = {"NahodnyCasCB", 13}},
      {.member = &R::Volby, .bits = Bit(2), .control = CheckBox("TelefonIDsCB"),
       .settings = {"TelefonIDsCB", 14}},
      {.member = &R::Volby, .bits = Bit(3), .control = CheckBox("VolaniIDsCB"),
       .settings = {"VolaniIDsCB", 15}},
      {.member = &R::Volby, .bits = Bit(4), .control = CheckBox("AnyVirtualCallCB"),
       .settings = {"AnyVirtualCallCB", 16}},
      {.member = &R::Volby, .bits = Bit(5), .control = CheckBox("VolaniRusiAlarmCB"),
       .settings = {"VolaniRusiAlarmCB", 17}},
      {.member = &R::Volby, .bits = Bit(6), .control = CheckBox("TelefonRusiAlarmCB"),
       .settings = {"TelefonRusiAlarmCB", 18}},
      {.member = &R::Volby, .bits = Bit(7), .control = CheckBox("PristupRusiAlarmCB"),
       .settings = {"PristupRusiAlarmCB", 19}},
      {.member = &R::Volby, .bits = Bit(8), .control = CheckBox("sirCommandsCB"),
       .settings = {"sirCommandsCB", 20}},
      {.member = &R::Volby, .bits = Bit(9), .control = CheckBox("PovolitHavarieCB"),
       .settings = {"PovolitHavarieCB", 21}},

      {.member = &R::CasZakmitu, .image = ImageByte(6),
       .control = NumberEdit("CasZakmituEdit"), .check = Range(0, 255, "Čas zákmitů"),
       .settings = {"CasZakmituEdit", 22}, .list = {"CasZakmitu", 2, 50}, .newUnit = 50},
      {.member = &R::PocetAlarmu, .image = ImageByte(24),
       .control = NumberEdit("PocetAlarmuEdit"), .check = Range(0, 255, "Max. počet alarmů"),
       .settings = {"PocetAlarmuEdit", 23}, .list = {"PocetAlarmu", 22, 10}, .newUnit = 10},
      {.member = &R::IDRusiAlarm, .image = ImageByte(25),
       .control = NumberEdit("IDRusiAlarmEdit"), .check = Range(0, 255, "ID pro zrušení alarmu"),
       .settings = {"IDRusiAlarmEdit", 24}, .list = {"IDRusiAlarm", 23, 0}, .newUnit = 61},
      {.member = &R::AktivaceAlarmu, .image = ImageByte(26),
       .control = NumberEdit("AktivaceAlarmuEdit"), .check = Range(0, 255, "Aktivace alarmu"),
       .settings = {"AktivaceAlarmuEdit", 25}, .list = {"AktivaceAlarmu", 24, 30},
       .newUnit = 30},
      {.member = &R::CasZmeny, .image = ImageWord(16),
       .control = TenthsEdit("CasZmenyEdit"), .check = Range(0, 65535, "Čas změny vstupů"),
       .settings = {"CasZmenyEdit", 26}, .list = {"CasZmeny", 8, 0}},
      {.member = &R::PocetOpakovani, .image = ImageByte(18),
       .control = NumberEdit("PocetOpakovaniEdit"), .check = Range(0, 255, "Počet opakování"),
       .settings = {"PocetOpakovaniEdit", 27}, .list = {"PocetOpakovani", 20, 0}, .newUnit = 5},
      {.member = &R::DobaOpakovani, .image = ImageByte(19),
       .control = NumberEdit("DobaOpakovaniEdit"), .check = Range(0, 255, "Doba opakování"),
       .settings = {"DobaOpakovaniEdit", 28}, .list = {"DobaOpakovani", 21, 10}, .newUnit = 10},
      {.member = &R::ZapomenoutSirenu, .image = ImageByte(52),
       .control = NumberEdit("ZapomenoutSirenuEdit"), .check = Range(0, 255, "Zapomenout sirénu"),
       .settings = {"ZapomenoutSirenuEdit", 29}, .list = {"ZapomenoutSirenu", 28, 30},
       .newUnit = 60},
  };

  // The inputs: bit 0 input A, bit 1 input B.
  struct Inputs {
    // Each input member becomes a whole-byte row for its image and list, plus two check boxes, one
    // for bit 0 and one for bit 1.
    std::int32_t R::*member;
    std::size_t byte;
    ListKey list;
    const char* boxA;
    const char* boxB;
  };
  const Inputs inputs[] = {
      {&R::Negace, 7, {"NegaceVstupu", 3, 0}, "NegaceACB", "NegaceBCB"},
      {&R::AlarmInputs, 27, {"AlarmInputs", 25, 0}, "AlarmInputsACB", "AlarmInputsBCB"},
      {&R::EnterInputs, 28, {"EnterInputs", 26, 0}, "EnterInputsACB", "EnterInputsBCB"},
      {&R::Z1Inputs1, 30, {"Z1Inputs1", 29, 0}, "Z1InputsA1CB", "Z1InputsB1CB"},
      {&R::Z1Inputs0, 31, {"Z1Inputs0", 30, 0}, "Z1InputsA0CB", "Z1InputsB0CB"},
      {&R::Z2Inputs1, 32, {"Z2Inputs1", 31, 0}, "Z2InputsA1CB", "Z2InputsB1CB"},
      {&R::Z2Inputs0, 33, {"Z2Inputs0", 32, 0}, "Z2InputsA0CB", "Z2InputsB0CB"},
  };
  // Places continue after ZapomenoutSirenu's 29. Seven inputs take two places each, 30 to 43,
  // which is why the first relay pair starts at 44.
  int settings = 30;
  for (const Inputs& in : inputs) {
    rows.push_back({.member = in.member, .image = ImageByte(in.byte), .list = in.list});
    rows.push_back({.member = in.member, .bits = Bit(0), .control = CheckBox(in.boxA),
                    .settings = {in.boxA, settings++}});
    rows.push_back({.member = in.member, .bits = Bit(1), .control = CheckBox(in.boxB),
                    .settings = {in.boxB, settings++}});
  }

  // The seven relay pairs take places 44 to 57, two each. The actions below therefore resume at
  // 58.
  AddRelayPair(rows, &R::ReleCode, 10, {"ReleCode", 12, 0}, 1, "ReleCodeACB", "Zadání kódu A",
               44, "ReleCodeBCB", "Zadání kódu B");
  AddRelayPair(rows, &R::ReleCodeOK, 11, {"ReleCodeOK", 15, 0}, 1, "ReleCodeOKACB",
               "Potvrzení kódu A", 46, "ReleCodeOKBCB", "Potvrzení kódu B");
  AddRelayPair(rows, &R::ReleTelefon, 12, {"ReleTelefon", 16, 0}, {}, "ReleTelefonACB",
               "Volání z telefonu A", 48, "ReleTelefonBCB", "Volání z telefonu B");
  AddRelayPair(rows, &R::ReleCall, 13, {"ReleCall", 17, 0}, {}, "ReleCallACB", "Volání A", 50,
               "ReleCallBCB", "Volání B");
  AddRelayPair(rows, &R::ReleAlarm, 22, {"ReleAlarm", 13, 0}, 3, "ReleAlarmACB", "Alarm A", 52,
               "ReleAlarmBCB", "Alarm B");
  AddRelayPair(rows, &R::ReleAlarmDis, 23, {"ReleAlarmDis", 14, 0}, 2, "ReleAlarmDisACB",
               "Ukončení alarmu A", 54, "ReleAlarmDisBCB", "Ukončení alarmu B");
  AddRelayPair(rows, &R::ReleOpen, 38, {"ReleOpen", 37, 0}, 1, "ReleOpenACB",
               "Příkaz otevření A", 56, "ReleOpenBCB", "Příkaz otevření B");

  // Places 58 to 75. PovolenaID reports its own message in place of a range check.
  const std::vector<FieldRow<R>> actions = {
      {.member = &R::AkceAKomu, .image = ImageByte(36),
       .control = NumberEdit("AkceAKomuEdit"), .check = Range(0, 255, "Cíl akce A"),
       .settings = {"AkceAKomuEdit", 58}, .list = {"Akce1Komu", 35, 0}},
      {.member = &R::AkceBKomu, .image = ImageByte(37),
       .control = NumberEdit("AkceBKomuEdit"), .check = Range(0, 255, "Cíl akce B"),
       .settings = {"AkceBKomuEdit", 59}, .list = {"Akce2Komu", 36, 0}},
      {.member = &R::AkceA, .image = ImageByte(46),
       .control = IndexList("AkceACB"), .check = Range(0, 255, "Akce A"),
       .settings = {"AkceACB", 60}, .list = {"Akce1", 41, 0}},
      {.member = &R::AkceB, .image = ImageByte(47),
       .control = IndexList("AkceBCB"), .check = Range(0, 255, "Akce B"),
       .settings = {"AkceBCB", 61}, .list = {"Akce2", 42, 0}},
      {.member = &R::AkceAOff, .image = ImageByte(48),
       .control = IndexList("AkceAOffCB"), .check = Range(0, 255, "Akce A0"),
       .settings = {"AkceAOffCB", 62}, .list = {"Akce1OFF", 43, 0}},
      {.member = &R::AkceBOff, .image = ImageByte(49),
       .control = IndexList("AkceBOffCB"), .check = Range(0, 255, "Akce B0"),
       .settings = {"AkceBOffCB", 63}, .list = {"Akce2OFF", 44, 0}},
      {.member = &R::CasovacA, .image = ImageWord(40),
       .control = NumberEdit("CasovacAEdit"), .check = Range(0, 65535, "Časovač vstupu A"),
       .settings = {"CasovacAEdit", 64}, .list = {"Casovac1", 10, 0}, .newUnit = 10},
      {.member = &R::CasovacB, .image = ImageWord(42),
       .control = NumberEdit("CasovacBEdit"), .check = Range(0, 65535, "Časovač vstupu B"),
       .settings = {"CasovacBEdit", 65}, .list = {"Casovac2", 11, 0}, .newUnit = 10},
      {.member = &R::ParamCasovaceA, .image = ImageByte(44),
       .control = CheckGroupBox("ParamCasovaceACG"),
       .settings = {"ParamCasovaceACG", 66}, .list = {"ParamCasovace1", 39, 0}},
      {.member = &R::ParamCasovaceB, .image = ImageByte(45),
       .control = CheckGroupBox("ParamCasovaceBCG"),
       .settings = {"ParamCasovaceBCG", 67}, .list = {"ParamCasovace2", 40, 0}},
      {.member = &R::Zprava1, .image = ImageBytes(88),
       .control = BusMessageEdit("Zprava1Edit"), .check = Range(0, 0, "Zpráva 1"),
       .settings = {"Zprava1Edit", 68}, .list = {"Zprava1", 61, "00"}},
      {.member = &R::Zprava2, .image = ImageBytes(104),
       .control = BusMessageEdit("Zprava2Edit"), .check = Range(0, 0, "Zpráva 2"),
       .settings = {"Zprava2Edit", 69}, .list = {"Zprava2", 62, "00"}},
      {.member = &R::AkceByteID, .image = ImageByte(34),
       .control = NumberEdit("AkceByteIDEdit"), .check = Range(0, 255, "Byte ID"),
       .settings = {"AkceByteIDEdit", 70}, .list = {"AkceByteID", 33, 0}},
      {.member = &R::AkceByteValue, .image = ImageByte(35),
       .control = NumberEdit("AkceByteValueEdit"), .check = Range(0, 255, "Byte value"),
       .settings = {"AkceByteValueEdit", 71}, .list = {"AkceByteValue", 34, 0}},
      {.member = &R::AkceHavarie1, .image = ImageByte(50),
       .control = IndexList("AkceHavarie1CB"), .check = Range(0, 255, "Akce havárie"),
       .settings = {"AkceHavarie1CB", 72}, .list = {"AkceHavarie1", 45, 0}},
      {.member = &R::AkceHavarie0, .image = ImageByte(51),
       .control = IndexList("AkceHavarie0CB"), .check = Range(0, 255, "Akce konec havárie"),
       .settings = {"AkceHavarie0CB", 73}, .list = {"AkceHavarie0", 46, 0}},
      {.member = &R::TextAlarmu, .image = ImageText(152, 16),
       .control = TextEdit("TextAlarmuEdit"),
       .settings = {"TextAlarmuEdit", 74}, .list = {"TextAlarmu", 65, "Alarm Halvo!"},
       .newUnit = "Halvo alarm!"},
      {.member = &R::PovolenaID, .image = ImageBytes(72),
       .control = ByteListEdit("PovolenaIDEdit"),
       .check = OwnMessage(
           "Chyba Povolená ID pro volání (max 8 hodnot 0 až 255 oddělených čárkami)"),
       .settings = {"PovolenaIDEdit", 75}, .list = {"PovolenaIDCall", 59, "00"}},
  };
  // The actions are appended after the relays, so "Změnit" checks them in that order.
  rows.insert(rows.end(), actions.begin(), actions.end());

  // The extra IDs, checked column by column: the IDs, the virtual numbers,
  // then the relays row by row.
  for (std::size_t k = 0; k < kHalvoExtraIdCount; ++k) {
    // All four IDs come first. ID k takes settings place 76 + 4k and list place 47 + 3k, so k = 1
    // gives 80 and 50; its image is byte 56 + k.
    const ExtraId& x = kExtraIds[k];
    const int place = kExtraIdSettings + 4 * static_cast<int>(k);
    const int listPlace = 47 + 3 * static_cast<int>(k);
    rows.push_back({.member = ElementMember<R>(&R::DID, k), .image = ImageByte(56 + k),
                    .control = NumberEdit(x.idEdit), .check = Range(0, 255, x.idCaption),
                    .settings = {x.idEdit, place}, .list = {x.listId, listPlace, 0}});
  }
  // The virtual numbers are 16-bit words at 64, 66, 68 and 70, with places 77 + 4k and list places
  // 49 + 3k.
  for (std::size_t k = 0; k < kHalvoExtraIdCount; ++k) {
    const ExtraId& x = kExtraIds[k];
    const int place = kExtraIdSettings + 4 * static_cast<int>(k) + 1;
    const int listPlace = 47 + 3 * static_cast<int>(k) + 2;
    rows.push_back({.member = ElementMember<R>(&R::DVirt, k), .image = ImageWord(64 + 2 * k),
                    .control = NumberEdit(x.virtEdit), .check = Range(0, 65535, x.virtCaption),
                    .settings = {x.virtEdit, place}, .list = {x.listVirt, listPlace, 0}});
  }
  // Each relay byte 60 + k has list place 48 + 3k, and its combos take places 78 + 4k and 79 + 4k.
  // For k = 3 that is 90 and 91, so the code edit continues at 92.
  for (std::size_t k = 0; k < kHalvoExtraIdCount; ++k) {
    const ExtraId& x = kExtraIds[k];
    const int place = kExtraIdSettings + 4 * static_cast<int>(k) + 2;
    const ElementMember<R> rele(&R::DRele, k);
    rows.push_back({.member = rele, .image = ImageByte(60 + k),
                    .list = {x.listRele, 47 + 3 * static_cast<int>(k) + 1, 0}});
    rows.push_back({.member = rele, .bits = kRelayA, .control = IndexList(x.releA),
                    .check = Range(0, kLastRelayAction, x.releACaption),
                    .settings = {x.releA, place}});
    rows.push_back({.member = rele, .bits = kRelayB, .control = IndexList(x.releB),
                    .check = Range(0, kLastRelayAction, x.releBCaption),
                    .settings = {x.releB, place + 1}});
  }

  // The code occupies image bytes from 80, its list default is twelve F characters, and a new unit
  // takes FillWithFF.
  rows.push_back({.member = &R::Code, .image = ImageBytes(80),
                  .control = DigitCodeEdit("CodeEdit"), .check = Range(0, 0, "Číselný kód"),
                  .settings = {"CodeEdit", 92}, .list = {"Code", 60, "FFFFFFFFFFFF"},
                  .newUnit = FillWithFF});
  // The window edits the current code table; the list file keeps it in a key
  // of its own, read as the unit's table.
  rows.push_back({.member = &R::CodeTable, .image = FlashBytes(0),
                  .newUnit = CopyDefaultCodeTable});
  return rows;
}

}  // namespace

const FieldTable<THalvo>& HalvoFields() {
  // A function-local static, built by Rows() on the first call and shared by every later call.
  static const FieldTable<THalvo> table{
      .eepromBytes = kHalvoEepromBytes, .flashBytes = kHalvoFlashBytes, .rows = Rows()};
  return table;
}

// Decodes into a copy, so the record only changes where the image is long enough. If both parts
// are long enough, everything comes from the image. With a short flash, the record keeps its own
// code table. With a short EEPROM, only the code table is taken. If both are short, the record
// ends up unchanged.
void UnpackHalvoImage(THalvo& record, const TDevMemory& image) {
  const bool settings = image.EEPROM.size() >= static_cast<std::size_t>(kHalvoEepromBytes);
  const bool table = image.FLASH.size() >= static_cast<std::size_t>(kHalvoFlashBytes);
  THalvo read = record;
  UnpackFields(HalvoFields(), read, image);
  if (!table) read.CodeTable = record.CodeTable;
  if (settings) {
    record = std::move(read);
  } else {
    record.CodeTable = read.CodeTable;
  }
}

// Packs through the same table that unpacking uses, so each member is written to the place it is
// read back from.
TDevMemory PackHalvoImage(const THalvo& record) {
  return PackFields(HalvoFields(), record);
}
