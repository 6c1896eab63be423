// The keys of the Gatel 2015 editor's ".cfg" file: one section "Gatel", one
// key per configuration control, in the order they are written and read.
// The file holds what the controls show, as typed.
#pragma once

#include <array>
#include <string_view>

// Section under which every key of kGatel2015CfgKeys is stored.
inline constexpr char kCfgSection[] = "Gatel";
// Dialog filter in the form label|pattern, showing only .cfg files.
inline constexpr char kCfgFilter[] = "Konfigurace|*.cfg";
// Default extension, given without a dot.
inline constexpr char kCfgExt[] = "cfg";
// A saved "ID" is kept for the reader's eyes; loading it would move the unit
// shown to another bus address.
inline constexpr char kCfgIdKey[] = "ID";
// Names the same key as the table's last row, ClockAdjEdit, which is stored as a spin value.
inline constexpr char kCfgClockAdjKey[] = "ClockAdj";

// Chooses how a control's state becomes the stored string and how that string is put back.
enum CfgKeyKind {
  kCfgText,       // the control's text as it stands
  kCfgItemIndex,  // a combo's item index, -1 for none
  kCfgValue,      // a spin edit's value
  kCfgBool,       // a check box, "1" or "0"
};

struct CfgKey {
  // Key names may hold spaces and Czech letters, as in "Změna LZ času". Renaming one makes files
  // saved earlier lose that value.
  std::string_view key;
  std::string_view control;  // objectName
  // The kind follows the table row, not the control's class. CompareCountCB, OpenConfigCB and
  // PrikazCB1 to PrikazCB8 are stored as text, not as item index, while check boxes such as
  // OznamIDCB are kCfgBool.
  CfgKeyKind kind;
};

// To add a control, add one row here; its objectName must match the form's. Sound settings such as
// SndOpenEdit are stored as spin values, while HlasitostEdit is stored as text.
inline constexpr auto kGatel2015CfgKeys = std::to_array<CfgKey>({
    {"ID", "DevIDEdit", kCfgText},
    {"Cas zamku", "CasZamkuEdit", kCfgText},
    {"Oznamovat", "OznamEdit", kCfgText},
    {"Nesmazatelnych", "NesmazEdit", kCfgText},
    {"Heslo", "HesloEdit", kCfgText},
    {"AutoOpen", "AutoOpenEdit", kCfgText},
    {"MasterModeTime", "MasterModeEdit", kCfgText},
    {"TypCtecky1", "TypCtecky1CB", kCfgItemIndex},
    {"TypCtecky2", "TypCtecky2CB", kCfgItemIndex},
    {"ZvukZnameKarty", "SndOpenEdit", kCfgValue},
    {"ZvukNeznameKarty", "SndBadCardEdit", kCfgValue},
    {"Popis", "PopisEdit", kCfgText},
    {"ZvukNouzovehoOtevreni", "SoundAOEdit", kCfgValue},
    {"Hlasitost", "HlasitostEdit", kCfgText},
    {"Oznamovat ID", "OznamIDCB", kCfgBool},
    {"Oznamovat jmeno", "OznamNameCB", kCfgBool},
    {"Kodovat", "CodedCB", kCfgBool},
    {"Otevirat dvere", "AutoOpenCB", kCfgBool},
    {"Vzdaleny pristup", "EnableAccessCB", kCfgBool},
    {"Ukladat ID", "SaveIDCB", kCfgBool},
    {"Ukladat do pameti", "SaveExtCB", kCfgBool},
    {"Povolit prikaz havarie", "HavarieCB", kCfgBool},
    {"Povolit Bluetooth", "EnableBluetoothCB", kCfgBool},
    {"Viditelny Bluetooth", "BluetoothVisibleCB", kCfgBool},
    {"Povolit konfiguraci Bluetooth", "EnableBTConfigCB", kCfgBool},
    {"Změna LZ času", "LZCasCB", kCfgBool},
    {"Porovnavat od konce", "PorovnavatOdKonceCB", kCfgBool},
    {"Vnitrni rele", "VnitrniReleCB", kCfgBool},
    {"Povolit zaznamy", "PovolitZaznamyCB", kCfgBool},
    {"Pristup", "AccessSelect", kCfgItemIndex},
    {"BTPin", "BTPinEdit", kCfgText},
    {"ZvukZakazanehoCasu", "SndBadTimeEdit", kCfgValue},
    {"DisconnectBluetooth", "DisconnectBluetoothEdit", kCfgText},
    {"CompareCount", "CompareCountCB", kCfgText},
    {"OpenConfig", "OpenConfigCB", kCfgText},
    {"OpenFrom", "OpenFromEdit", kCfgText},
    {"OpenTo", "OpenToEdit", kCfgText},
    {"OpenDays", "OpenDaysEdit", kCfgText},
    {"Usporadani1", "Usporadani1Edit", kCfgText},
    {"Usporadani2", "Usporadani2Edit", kCfgText},
    {"Maska", "MaskaEdit", kCfgText},
    {"MemSize", "MemSizeCB", kCfgItemIndex},
    {"ZarizeniHavarie", "ZarizeniHavarieEdit", kCfgText},
    {"Skupina1", "Skupina1Edit", kCfgText},
    {"Skupina2", "Skupina2Edit", kCfgText},
    {"Skupina3", "Skupina3Edit", kCfgText},
    {"Skupina4", "Skupina4Edit", kCfgText},
    {"Skupina1_Od", "Od1Edit", kCfgText},
    {"Skupina2_Od", "Od2Edit", kCfgText},
    {"Skupina3_Od", "Od3Edit", kCfgText},
    {"Skupina4_Od", "Od4Edit", kCfgText},
    {"Skupina1_Do", "Do1Edit", kCfgText},
    {"Skupina2_Do", "Do2Edit", kCfgText},
    {"Skupina3_Do", "Do3Edit", kCfgText},
    {"Skupina4_Do", "Do4Edit", kCfgText},
    {"InfoAccept", "InfoAcceptCB", kCfgItemIndex},
    {"InfoDeny", "InfoDenyCB", kCfgItemIndex},
    {"Zarizeni1", "ZarizeniEdit1", kCfgText},
    {"Zarizeni2", "ZarizeniEdit2", kCfgText},
    {"Zarizeni3", "ZarizeniEdit3", kCfgText},
    {"Zarizeni4", "ZarizeniEdit4", kCfgText},
    {"Zarizeni5", "ZarizeniEdit5", kCfgText},
    {"Zarizeni6", "ZarizeniEdit6", kCfgText},
    {"Zarizeni7", "ZarizeniEdit7", kCfgText},
    {"Zarizeni8", "ZarizeniEdit8", kCfgText},
    {"OTZarizeni1", "OTZarizeniEdit1", kCfgText},
    {"OTZarizeni2", "OTZarizeniEdit2", kCfgText},
    {"OTZarizeni3", "OTZarizeniEdit3", kCfgText},
    {"OTZarizeni4", "OTZarizeniEdit4", kCfgText},
    {"OTZarizeni5", "OTZarizeniEdit5", kCfgText},
    {"OTZarizeni6", "OTZarizeniEdit6", kCfgText},
    {"OTZarizeni7", "OTZarizeniEdit7", kCfgText},
    {"OTZarizeni8", "OTZarizeniEdit8", kCfgText},
    {"Prikaz1", "PrikazCB1", kCfgText},
    {"Prikaz2", "PrikazCB2", kCfgText},
    {"Prikaz3", "PrikazCB3", kCfgText},
    {"Prikaz4", "PrikazCB4", kCfgText},
    {"Prikaz5", "PrikazCB5", kCfgText},
    {"Prikaz6", "PrikazCB6", kCfgText},
    {"Prikaz7", "PrikazCB7", kCfgText},
    {"Prikaz8", "PrikazCB8", kCfgText},
    {"ZpravaOtevreni", "ZpravaOtevreniEdit", kCfgText},
    {"ZpravaZavreni", "ZpravaZavreniEdit", kCfgText},
    {"OpenByteID", "OpenByteIDEdit", kCfgText},
    {"OpenByteValue", "OpenByteValueEdit", kCfgText},
    {"SifrovaneOtevreni", "SifrovaneOtevreniEdit", kCfgText},
    {"ClockAdj", "ClockAdjEdit", kCfgValue},
});
