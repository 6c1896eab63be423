// What the files of the first-generation editor share: its messages, the
// selected entry and the small helpers every command uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "editing/DirectUnit.h"
#include "platform/Dialogs.h"

namespace gatel1 {

// Short command 5 with level 0 ends configuration mode.
constexpr std::int32_t kEndConfigModeCommand = 5;
constexpr std::int32_t kEndConfigModeLevel = 0;
constexpr std::int32_t kAccessLevelBits = 0x0F;
constexpr std::int32_t kEncipheredBit = 0x80;

inline constexpr char kMsgIncompatibleHardware[] = "Vyberte kompatibilní hardware";
inline constexpr char kMsgContinueAfterReadError[] = "Chyba při čtení dat. Pokračovat?";
inline constexpr char kMsgNoRights[] = "Nemáte oprávnění";
inline constexpr char kMsgInitFailed[] = "Chyba inicializace cílového zařízení";

inline void ErrorBox(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::Error, platform::mbAbort);
}
inline void PlainMessage(const std::string& text) {
  platform::ShowMessage(text, platform::MsgKind::None, platform::mbOK);
}
inline bool AskYesNo(const std::string& text, platform::MsgKind kind) {
  return platform::ShowMessage(text, kind, platform::mbYes | platform::mbNo) ==
         platform::ModalResult::mrYes;
}

// The access level of the last login (low nibble of AccessStatus).
std::int32_t AccessLevel();
bool Enciphered();
// True when the entry at `index` exists.
bool ValidEntry(int index);
// "Auto konec konfig" on the main window is ticked.
bool AutoKonec();

// The configuration's checks of the proximity and backlight values, in its
// order: measuring time 5..255, on threshold 6..measuring time, off threshold
// 5..on - 1, backlight time 1..255; nullopt is a text that is no number.
// Shows the message of the first that fails (error, OK).
bool CheckProximity(const std::optional<std::int64_t>& measuring,
                    const std::optional<std::int64_t>& on, const std::optional<std::int64_t>& off,
                    const std::optional<std::int64_t>& backlight);

}  // namespace gatel1
