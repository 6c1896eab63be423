// Alone on its direct link (USB, Bluetooth), a Gatel unit takes every request
// as its own, whatever address it carries. So over a direct link nothing goes
// out for a unit but to the unit the program has seen answer there as that
// unit: every request sent on ConnectionMode 4, 5 or 6 passes the gate below
// (the link's own writers call it), and the gate lets a request through only
//  - when it asks the unit who it is (the firmware date, a Gatel 2015 unit's
//    description, a first-generation unit's address byte), or unlocks a
//    first-generation unit so that it can tell its address (and locks it
//    again when it is not the unit named: it is left as it was found);
//  - inside a ForUnit scope whose unit the one on the link has shown itself
//    to be (the gate asks it once a command and link, and again when the
//    scope names another address: the command may have renumbered it); over
//    Bluetooth a scope that names its unit's device lets nothing through
//    while the link is on another device, whatever address its unit tells;
//  - inside a ForAnyUnit scope (the search, the firmware update: they work
//    with whatever unit the user has put on the link).
// Outside every scope a Gatel 2015 request counts as named for the unit it is
// addressed to; any other request is refused, so that a road that forgot to
// name its unit writes nothing rather than into a stranger. While the gate
// asks, nothing but its question goes out, and the question shows no box.
// The gate guards the unit's link only: a device opened beside it and lent the
// FTDI writers (the card reader of "Přidat z USB") gets its bytes as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/FtdiDriver.h"

// What the program knows of the unit on the link against the one a scope
// names.
enum class LinkUnit {
  kNotDirect,     // the connection is no direct link: nothing to check
  kSame,          // the unit on the link has shown itself to be the named one
  kOther,         // another unit answers on the link
  kUnknown,       // the unit does not tell its address
  kLocked,        // a first-generation unit keeps its address locked (super mode failed)
  kIncompatible,  // the named unit's kind cannot be reached over this connection
  kOtherDevice,   // the Bluetooth link is not connected to the device the scope names
};

// The exchanges from its construction to its end are for the unit of kind
// `typ` (DeviceTypeCode) at bus address `id`; over Bluetooth, when `device`
// (a Bluetooth address text) is given, for that device's unit only. Scopes
// nest; the innermost holds.
class ForUnit {
 public:
  ForUnit(std::int32_t typ, std::int32_t id, std::string device = {});
  ~ForUnit();
  ForUnit(const ForUnit&) = delete;
  ForUnit& operator=(const ForUnit&) = delete;
};

// The exchanges are for whatever unit is on the link.
class ForAnyUnit {
 public:
  ForAnyUnit();
  ~ForAnyUnit();
  ForAnyUnit(const ForAnyUnit&) = delete;
  ForAnyUnit& operator=(const ForAnyUnit&) = delete;
};

// The unit on the link against the innermost scope's, asking the unit when
// that is not known yet. kNotDirect outside a ForUnit scope.
LinkUnit CheckLinkUnit();
// The direct link is open (connected): a unit there can be asked. A closed
// one tells nothing of its unit; the command opens it itself.
bool DirectLinkUp();
// The address the unit on the link told (after kOther, while its scope lasts).
std::int32_t LinkUnitAddress();
// Why the gate last refused a request of the innermost ForUnit scope (kOther,
// kUnknown, kLocked, kIncompatible); nullopt when it refused none, or outside
// such a scope. A refused request sends nothing and fails nowhere else: the
// command that made it must not end as if it had been done.
std::optional<LinkUnit> LinkRefusal();

// The gate: true when `count` bytes of a request may go out on the present
// connection. The writers of the FTDI link and of the Bluetooth connection
// call it before every write, the FTDI writers naming the handle they write on.
bool DirectLinkAdmits(const std::uint8_t* request, std::int32_t count);
bool DirectLinkAdmits(platform::FtHandle handle, const std::uint8_t* request, std::int32_t count);

// The FTDI link was opened on `handle` (0: the open failed); the device at
// `handle` was closed. The driver's wrappers tell.
void NoteLinkOpened(platform::FtHandle handle);
void NoteDeviceClosed(platform::FtHandle handle);

// The link was opened, closed or connected elsewhere: what was known of its
// unit no longer holds.
void NoteLinkChanged();
