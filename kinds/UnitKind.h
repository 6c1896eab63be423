// The unit kinds the program handles: what the main window does with a
// unit-list entry of each kind. Each editor defines its kind's entry beside
// its window; kinds/UnitKinds.cpp lists them.
#pragma once

#include <cstdint>
#include <span>

#include "data/DeviceBlocks.h"

class QWidget;

// Every step is set unless its comment says otherwise.
struct UnitKind {
  std::int32_t typ = 0;  // comm's DeviceTypeCode
  // The kind's device record and its list-file block; nullptr for a kind
  // that keeps its data in the entry itself.
  const DeviceKind* record = nullptr;
  // The editor window; nullptr while it does not exist.
  QWidget* (*editor)() = nullptr;
  // A click on the entry's line: the editor shows UnitList[index].
  void (*show)(std::int32_t index) = nullptr;
  // UnitList[index] got a new bus address while its editor is shown.
  void (*addressChanged)(std::int32_t index) = nullptr;
  // The read run's read of UnitList[index] from its unit, login included.
  void (*read)(std::int32_t index) = nullptr;
  // The write run's configuration write of UnitList[index]; the outcome is
  // left in OperationSucceeded.
  void (*write)(std::int32_t index) = nullptr;
  // The write run's card write; nullptr for a kind without cards.
  void (*writeCards)(std::int32_t index) = nullptr;
  // "Konec konfig." through the configurator for the unit at bus address
  // `id`; false when the unit did not confirm it. nullptr: nothing is sent.
  bool (*endConfiguration)(std::int32_t id) = nullptr;

  // The steps below belong to the kinds whose editor talks to the unit itself
  // (the Gatel kinds); nullptr for the other kinds.
  // The main window's reads of UnitList[index], done by the editor.
  void (*readRecords)(std::int32_t index) = nullptr;
  void (*readCards)(std::int32_t index) = nullptr;
  void (*readConfiguration)(std::int32_t index) = nullptr;
  void (*readCodeTable)(std::int32_t index) = nullptr;
  // The editor keeps UnitList[index]'s configuration as the one it writes.
  // nullptr: the editor keeps none.
  void (*keepConfiguration)(std::int32_t index) = nullptr;
  // The super-mode login of the unit on its own USB link. nullptr: the
  // login of entry 0 (comm/SuperMode.h).
  void (*directLogin)() = nullptr;
  // "Konec konfig." of the unit on its own USB link.
  void (*endDirectConfiguration)() = nullptr;
};

// The entry of the kind; nullptr for a kind the program does not handle.
const UnitKind* FindUnitKind(std::int32_t typ);
// Every kind, once each.
std::span<const UnitKind* const> UnitKinds();
