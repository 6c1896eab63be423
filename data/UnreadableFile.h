// The box every open that could not read its file shows.
#pragma once

#include <string>

// Names the file, gives the system's reason (`error`, as platform::ReadFileAtMost
// words it) on a line of its own, and ends with `unchanged`, the sentence
// saying what stayed as it was.
void ShowUnreadableFile(const std::string& path, const std::string& error,
                        const std::string& unchanged);

// What stayed as it was, for the opens of settings and code-table files.
inline constexpr char kSettingsUnchanged[] = "Nastavení zůstalo beze změny.";
inline constexpr char kCodeTableUnchanged[] = "Šifrovací tabulka zůstala beze změny.";
