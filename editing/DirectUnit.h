// A command's hold on the unit of one unit-list entry. Over a direct link (a
// Gatel unit on USB or over Bluetooth) the link's gate (comm/DirectLinkUnit.h)
// lets nothing through for a unit that has not shown itself to be the one
// named; this is where a command names its unit, and where the user hears
// why nothing was read or written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "comm/DirectLinkUnit.h"

class EditorCommand;

inline constexpr char kMsgUnitDoesNotAnswer[] = "Zařízení neodpovídá";
inline constexpr char kMsgCompatibleHardware[] = "Vyberte kompatibilní hardware";
// What a first-generation unit's refusal says; also a unit that keeps its
// address locked before anything is asked of it.
inline constexpr char kMsgNotAllowedMaster[] = "Operace není povolena - přiložte master kartu";

// "Vybraný hardware ..." for another unit answering at `found` where the
// entry's unit at `wanted` was asked for.
std::string AnotherUnitOnLinkText(std::int32_t found, std::int32_t wanted);

// The box's text for entry unit `wanted` (over Bluetooth at `device`) not
// reached for `why` (kOther, kOtherDevice, kUnknown, kLocked, kIncompatible),
// while its scope lasts.
std::string WhyUnitNotReached(LinkUnit why, std::int32_t wanted, const std::string& device = {});

// A poll's tick names its unit without a box at each tick.
enum class OtherUnit { kTell, kQuiet };
// A first-generation unit that keeps its address locked even to super mode:
// the command ends there, or goes on to open it with its password (the
// configuration read), the gate letting only that through until it tells.
enum class LockedUnit { kRefuse, kOpenWithPassword };

class DirectUnit {
 public:
  // Over Bluetooth the entry's unit is the device it names: a link on another
  // device is first connected to the entry's, as a click on its line does; a
  // device that cannot be connected is refused, with one box, as below.
  //
  // From here to the end of the object, the exchanges are for entry
  // `index`'s unit. On a direct link its unit is checked first: when another
  // unit answers there, none answers on the open link (it does not tell its
  // address), or the hardware selected cannot reach the entry's kind (any
  // connection but the bus and a direct link of that kind, none included),
  // `command` (when given) gives its window back, one error box says why,
  // and the object is false; so too for a locked unit, unless `locked` lets
  // the command open it. A request the link's gate refuses later on (the
  // unit having changed meanwhile, or on a link the command opened itself)
  // is said at the object's end with the same box, unless the command has
  // shown a box of its own since. An index outside the list names no unit
  // and leaves it true.
  explicit DirectUnit(int index, EditorCommand* command = nullptr,
                      OtherUnit other = OtherUnit::kTell, LockedUnit locked = LockedUnit::kRefuse);
  ~DirectUnit();
  DirectUnit(const DirectUnit&) = delete;
  DirectUnit& operator=(const DirectUnit&) = delete;
  explicit operator bool() const { return reached_; }

 private:
  std::optional<ForUnit> scope_;
  bool reached_ = true;
  EditorCommand* command_ = nullptr;
  OtherUnit other_ = OtherUnit::kTell;
  std::int32_t wanted_ = 0;
  std::string device_;
  std::uint64_t boxesBefore_ = 0;
};
