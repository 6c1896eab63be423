// What both Gatel editors do alike with the selected entry's code table: its
// ".CodeTable" files and the secured end of a security regime.
#pragma once

#include <functional>

// "Uložit": the entry's 256 bytes into a file the user chooses, saved whole
// or not at all. True when saved; a failed save shows one box.
bool SaveEntryCodeTable(int index);
// "Otevřít": a file of at least 256 bytes becomes the entry's table; a
// shorter one is refused with the login dialog's message and the entry keeps
// its table. True when the table changed.
bool OpenEntryCodeTable(int index);

inline constexpr char kMsgContinueWithoutSaving[] =
    "Opravdu chcete pokračovat BEZ ULOŽENÍ nové tabulky?\r\nJesti ji neuložíte, můžete si "
    "zařízení úplně zablokovat!!!";

// The steps of the editor that runs the regime.
struct SecuredRegimeSteps {
  std::function<void()> createTable;  // a new random table into the entry
  std::function<bool()> saveTable;    // true when the user saved it
  std::function<bool()> writeTable;   // true when the whole table is in the unit
  std::function<void()> encipher;     // the controls set and the configuration written
};

// A unit must never encipher under a table it does not hold: the entry's old
// table comes back when the user gives up without saving or when the write
// fails, and the configuration that switches enciphering on is written only
// after the table is in the unit. True when that last step ran.
bool RunSecuredRegime(int index, const SecuredRegimeSteps& steps);
