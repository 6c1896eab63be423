/*
 * Implements the command frames shared by the reader and Halvo editors. BeginEntryChange checks
 * the selection and the typed address before Změnit stores anything. The read and write frames
 * check the hardware, the entry and the main window, hold an EditorCommand for the whole run, make
 * the entry's cipher table current and open the unit for configuration. Only then do they hand
 * over to the kind's own callback.
 */
#include "readers/ReaderCommands.h"

#include "comm/CipherUnit.h"
#include "comm/EncipheredCommand.h"
#include "comm/Link.h"
#include "comm/UnitMemory.h"
#include "editing/EditorCommand.h"
#include "readers/ReaderSession.h"

std::optional<EntryChange> BeginEntryChange(QWidget* window, std::int32_t kind, QLineEdit* idEdit,
                                            const UnitIdRule& rule, bool& accepted) {
  // Cleared before any check, so a rejected change leaves accepted false.
  accepted = false;
  const auto index = SelectedEntryOfKind(window, kind);
  if (!index) return std::nullopt;
  std::int32_t id = 0;
  // ReadUnitIdField shows its own messages, including for an address another entry uses.
  if (!ReadUnitIdField(idEdit, *index, rule, id)) return std::nullopt;
  return EntryChange{*index, id};
}

void ReadSelectedUnit(QWidget& window, std::int32_t kind,
                      const std::function<void(std::int32_t id, EditorCommand& command)>& read) {
  const TSeznamZarizeni* entry = UnitEntry(SelectedUnitIndex());
  // Returns silently when the configurator check fails, nothing is selected or there is no main
  // window.
  if (!CheckSelectedHardware(cmConfigurator) || !entry || !MainWindow()) return;
  const std::int32_t id = entry->ID;
  // A copy, because StartUnitConfiguration takes the password by non-const reference.
  std::string password = entry->Heslo;
  EditorCommand command(window);
  // The table is made current before the unit is opened.
  CurrentCodeTable = EntryCipherTable(entry->CodeTable);
  if (!StartUnitConfiguration(&window, id, kind, password)) return;
  read(id, command);
}

void WriteSelectedUnit(QWidget& window, std::int32_t kind, const std::function<bool()>& change,
                       const std::function<bool(std::int32_t startId)>& login,
                       const std::function<void(std::int32_t index, std::int32_t startId,
                                                EditorCommand& command)>& write) {
  const std::int32_t index = SelectedUnitIndex();
  const TSeznamZarizeni* entry = UnitEntry(index);
  if (!CheckSelectedHardware(cmConfigurator) || !entry || !MainWindow()) return;
  // The unit still answers at the address and password the entry had before
  // the change, and holds the entry's table, which the change leaves.
  const std::int32_t startId = entry->ID;
  std::string password = entry->Heslo;
  if (!change()) return;
  EditorCommand command(window);
  // The entry is looked up again after change(), which may have rewritten it.
  CurrentCodeTable = EntryCipherTable(UnitEntry(index)->CodeTable);
  if (!StartUnitConfiguration(&window, startId, kind, password) || !login(startId)) {
    // The unit was never written, so moved is false and the entry gets startId back.
    KeepUnmovedAddress(index, startId, false);
    return;
  }
  write(index, startId, command);
}

void WriteListEntry(std::int32_t index, std::int32_t kind, ReaderSession& session,
                    const std::string* recordPassword, const ListWriteLogin& login,
                    const std::function<bool(std::int32_t id, QWidget& main)>& write) {
  // Cleared first, so every early return reports failure.
  OperationSucceeded = false;
  QWidget* main = MainWindow();
  const TSeznamZarizeni* entry = UnitEntry(index);
  // A null recordPassword, meaning the entry holds no record of the kind, ends the write.
  if (!CheckSelectedHardware(cmConfigurator) || !recordPassword || !main) return;
  const std::int32_t id = entry->ID;
  const std::string ownPassword = *recordPassword;
  if (login.entryPasswordAsAccess) AccessPassword = entry->Heslo;
  std::string password = entry->Heslo;
  EditorCommand command(*main);
  if (!StartUnitConfiguration(main, id, kind, password)) return;
  // Unlike the selected-unit frames, this frame makes the table current after the unit is opened.
  CurrentCodeTable = EntryCipherTable(entry->CodeTable);
  // The record's own password first; a cancelled login loop ends the write.
  if (!session.ObtainAccess(id, ownPassword, index)) return;
  OperationSucceeded = write(id, *main);
}
