// What the files of the first-generation editor share: its messages, the
// selected entry and the small helpers every command uses.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Dialogs.h"

namespace gatel1 {

// Short command 5 with level 0 ends configuration mode.
constexpr std::int32_t kEndConfigModeCommand = 5;
constexpr std::int32_t kEndConfigModeLevel = 0;
constexpr std::int32_t kAccessLevelBits = 0x0F;
constexpr std::int32_t kEncipheredBit = 0x80;

inline constexpr char kMsgIncompatibleHardware[] = "Vyberte kompatibilní hardware";
inline constexpr char kMsgNotAllowedMaster[] = "Operace není povolena - přiložte master kartu";
inline constexpr char kMsgContinueAfterReadError[] = "Chyba při čtení dat. Pokračovat?";
inline constexpr char kMsgUsbInterface[] = "Chyba USB rozhraní";
inline constexpr char kMsgNoRights[] = "Nemáte oprávnění";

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

}  // namespace gatel1
