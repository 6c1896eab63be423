// The box every save that could not be done shows.
#pragma once

#include <string>

// Says what was not saved (`what`, worded as the sentence's object: "Seznam
// jednotek", "Šifrovací tabulku") into the file at `path`, why (`reason`, a
// lower-case clause such as FileReason() gives), and that the file stayed as
// it was. `heading`, when given, is the box's first line.
void ShowUnsavedFile(const std::string& what, const std::string& path, const std::string& reason,
                     const std::string& heading = {});

// Writes `bytes` as the whole file at `path` (platform::WriteFileAtomically);
// false after the box when that failed.
bool SaveWholeFile(const std::string& what, const std::string& path, const std::string& bytes);

// What was not saved, one for each kind of file.
inline constexpr char kSavedUnitList[] = "Seznam jednotek";
inline constexpr char kSavedCardList[] = "Seznam karet";
inline constexpr char kSavedAccessList[] = "Výpis přístupů";
inline constexpr char kSavedRecordList[] = "Seznam záznamů";
inline constexpr char kSavedSettings[] = "Nastavení";
inline constexpr char kSavedCodeTable[] = "Šifrovací tabulku";
inline constexpr char kSavedPermissionNames[] = "Jména povolení";
inline constexpr char kSavedChipList[] = "Seznam čipů";
inline constexpr char kSavedMelody[] = "Melodii";
inline constexpr char kSavedTextLog[] = "Záznamy";
