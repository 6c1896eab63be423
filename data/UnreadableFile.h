// The box every open that could not read its file shows.
#pragma once

#include <string>

#include "platform/SafeFile.h"

// Names the file and why it cannot be read (FileReason()), and ends with
// `unchanged`, the sentence saying what stayed as it was.
void ShowUnreadableFile(const std::string& path, const platform::FileFailure& failure,
                        const std::string& unchanged);

// What stayed as it was: for the opens of settings, code-table, unit-list,
// card and records files, for a save, and for a login that found no key in
// its key file.
inline constexpr char kSettingsUnchanged[] = "Nastavení zůstalo beze změny.";
inline constexpr char kCodeTableUnchanged[] = "Šifrovací tabulka zůstala beze změny.";
inline constexpr char kUnitListUnchanged[] = "Seznam jednotek zůstal beze změny.";
inline constexpr char kCardListUnchanged[] = "Seznam karet zůstal beze změny.";
inline constexpr char kRecordListUnchanged[] = "Seznam záznamů zůstal beze změny.";
inline constexpr char kFileUnchanged[] = "Soubor zůstal beze změny.";
inline constexpr char kAccessUnchanged[] = "Oprávnění zůstalo beze změny.";
