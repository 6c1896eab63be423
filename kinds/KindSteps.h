// Steps that several unit kinds share, for their entries (kinds/UnitKind.h).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "data/UnitList.h"
#include "comm/BusCommands.h"
#include "comm/CipherUnit.h"
#include "comm/SuperMode.h"
#include "platform/Dialogs.h"
#include "editing/WindowPlacement.h"
#include "data/DeviceBlocks.h"

class QWidget;

// The editor window held in the global `Window`.
template <auto& Window>
QWidget* EditorWindow() {
  return Window;
}

// A reader kind's editor shows the entry; an entry without its record first
// gets its kind's defaults.
template <auto& Window, typename Record>
void ShowReaderEditor(std::int32_t index) {
  if (!Window) return;
  TSeznamZarizeni& entry = UnitList[index];
  if (!std::holds_alternative<Record>(entry.DataZarizeni)) {
    entry.DataZarizeni = NewDeviceRecord(entry.Typ);
  }
  Window->ShowRecord(std::get<Record>(entry.DataZarizeni));
  Window->SetUnitId(entry.ID);
  ShowActive(Window);
}

// A reader kind's editor shows the entry's new bus address.
template <auto& Window>
void ShowReaderUnitId(std::int32_t index) {
  if (Window) Window->SetUnitId(UnitList[index].ID);
}

template <auto& Window>
void WriteFromListIn(std::int32_t index) {
  if (Window) Window->WriteFromList(index);
}

// "Konec konfig." of a unit that ends its access by short command 5 with
// parameter 0, confirmed by the unit.
inline bool EndAccessOnBus(std::int32_t id) {
  return SendBusCommandChecked(id, kBusCmdAccess, 0);
}

// A reader's fresh record: the password and code table of the login that
// has just succeeded and the entry's description. It replaces the entry's
// record only once the unit was read; a failed login or read leaves the
// entry's own.
template <typename Record>
Record FreshReaderRecord(Record record, const TSeznamZarizeni& entry) {
  record.Heslo = AccessPassword;
  record.CodeTable = CurrentCodeTable;
  record.Popis = entry.Popis;
  return record;
}

// After a successful read the entry takes what the unit holds.
template <typename Record>
void TakeReaderIdentity(TSeznamZarizeni& entry, const Record& record) {
  entry.CodeTable = record.CodeTable;
  entry.Heslo = record.Heslo;
  entry.Popis = record.Popis;
}
