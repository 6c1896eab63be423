// The frames of the commands the reader and Halvo editors share: "Změnit",
// "Přečíst" and "Zapsat" on the selected entry, and the write run's write of
// an entry. Each kind brings its own steps inside the frame.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "comm/EncipheredCommand.h"
#include "data/UnitList.h"
#include "readers/ReaderKit.h"

class EditorCommand;
class QLineEdit;
class ReaderSession;

// "Změnit" on the selected entry of `kind`: the entry and the address typed
// in `idEdit`, read by `rule`. `accepted` is cleared first.
struct EntryChange {
  std::int32_t index = -1;
  std::int32_t id = 0;
};
std::optional<EntryChange> BeginEntryChange(QWidget* window, std::int32_t kind, QLineEdit* idEdit,
                                            const UnitIdRule& rule, bool& accepted);

// Whether the entry takes the description and password of its new record
// (a record without them gives none).
enum class EntryTexts { Keep, Take };

// The entry takes the typed address and the record read from the window;
// `accepted` is set and the main window's list shows the change.
template <typename R>
void FinishEntryChange(const EntryChange& change, R record, EntryTexts texts, bool& accepted) {
  TSeznamZarizeni& entry = *UnitEntry(change.index);
  if constexpr (requires { record.Popis, record.Heslo; }) {
    if (texts == EntryTexts::Take) {
      entry.Popis = record.Popis;
      entry.Heslo = record.Heslo;
    }
  }
  entry.ID = change.id;
  entry.DataZarizeni = std::move(record);
  accepted = true;
  RefreshUnitLine(change.index);
}

// "Přečíst": with the configurator in use and an entry selected, `window`'s
// command holds while the main window opens the unit for configuration of
// `kind` under the entry's table and `read` runs with its address.
void ReadSelectedUnit(QWidget& window, std::int32_t kind,
                      const std::function<void(std::int32_t id, EditorCommand& command)>& read);

// "Zapsat": with the configurator in use and an entry selected, `change`
// ("Změnit", true once it accepted the window) runs first; then, under
// `window`'s command and the entry's table, the unit is opened at the
// address the entry had before the change, `login` logs in there and
// `write` runs with the entry and that address. When the unit was not
// opened or refused the login, nothing reached it: the entry takes that
// address back from the change.
void WriteSelectedUnit(QWidget& window, std::int32_t kind, const std::function<bool()>& change,
                       const std::function<bool(std::int32_t startId)>& login,
                       const std::function<void(std::int32_t index, std::int32_t startId,
                                                EditorCommand& command)>& write);

// Entry `index`'s record of kind R, handed to `write` with the address the
// unit is to take, written to the unit answering at `startId`. The entry
// takes the table written, which the unit's next logins run under, or its
// old address back when the unit did not take the first block (`write` sets
// its `moved`).
template <typename R>
bool WriteEntryRecord(
    std::int32_t index, std::int32_t startId,
    const std::function<bool(const R& record, std::int32_t newId, bool* moved)>& write) {
  TSeznamZarizeni& entry = *UnitEntry(index);
  const R record = *UnitRecord<R>(index);
  bool moved = false;
  if (!write(record, entry.ID, &moved)) {
    KeepUnmovedAddress(index, startId, moved);
    return false;
  }
  entry.CodeTable = record.CodeTable;
  CurrentCodeTable = EntryCipherTable(entry.CodeTable);
  return true;
}

// How the write run logs in to a kind's unit.
struct ListWriteLogin {
  // The entry's password becomes AccessPassword before the login.
  bool entryPasswordAsAccess = false;
};

// The write run's write of entry `index`: with the configurator in use and
// the entry holding its record (`recordPassword` its password), the main
// window's command holds while the unit is opened for configuration of
// `kind`, the entry's table made current and `session` logged in with the
// record's password first; then `write` runs with the unit's address and the
// main window. Its outcome is left in OperationSucceeded.
void WriteListEntry(std::int32_t index, std::int32_t kind, ReaderSession& session,
                    const std::string* recordPassword, const ListWriteLogin& login,
                    const std::function<bool(std::int32_t id, QWidget& main)>& write);

template <typename R>
void WriteListEntry(std::int32_t index, std::int32_t kind, ReaderSession& session,
                    const ListWriteLogin& login,
                    const std::function<bool(std::int32_t id, QWidget& main)>& write) {
  const R* record = UnitRecord<R>(index);
  WriteListEntry(index, kind, session, record ? &record->Heslo : nullptr, login, write);
}
