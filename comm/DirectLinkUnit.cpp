#include "comm/DirectLinkUnit.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comm/BluetoothLink.h"
#include "comm/BusPacket.h"
#include "comm/Gatel2015Commands.h"
#include "comm/GatelV1Direct.h"
#include "comm/Link.h"
#include "comm/SuperMode.h"
#include "data/UnitKindCodes.h"

namespace {

// What the unit told, when it told no address.
constexpr std::int32_t kNoAddress = -1;
constexpr std::int32_t kLockedAddress = -2;

struct Scope {
  bool anyUnit = false;
  std::int32_t typ = 0;
  std::int32_t id = 0;
  std::string device;  // the Bluetooth device of the unit; empty: any
  // Why the gate last refused one of the scope's requests.
  std::optional<LinkUnit> refused = std::nullopt;
};

// What the unit on the link told of itself, for the link it was told on.
struct Seen {
  bool valid = false;
  std::uint64_t link = 0;
  std::int32_t mode = 0;
  std::int32_t address = kNoAddress;
};

struct State {
  std::vector<Scope> scopes;
  Seen seen;
  std::uint64_t link = 0;
  platform::FtHandle ftdiLink = 0;  // the FTDI device opened as the link
  bool asking = false;              // the gate asks the unit: only its question goes out
};

State& Gate() {
  static State state;
  return state;
}

enum class Request { kAsksWho, kUnlocks, kLocks, kOther };

bool DirectConnection() {
  return ConnectionMode == cmGatelUsb || ConnectionMode == cmGatel2015Usb ||
         ConnectionMode == cmBluetooth;
}

bool LinkUp() {
  return ConnectionMode == cmBluetooth ? BTLink().IsConnected() : IsLinkOpen();
}

// The kind of unit each direct connection reaches.
std::int32_t KindOnLink() {
  return ConnectionMode == cmGatelUsb ? dtGatel : dtGatel2015;
}

Request Classify(const std::uint8_t* request, std::int32_t count) {
  if (count <= 0) return Request::kOther;
  // The firmware-date query both generations answer raw.
  if (count == 2 && request[0] == kV1FirmwareDate && request[1] == kV1FirmwareDate) {
    return Request::kAsksWho;
  }
  if (ConnectionMode == cmGatelUsb) {
    const std::uint8_t command = request[0];
    if (command == kV1ReadConfig && count == 3 && request[1] == 0) return Request::kAsksWho;
    if (command == kV1SuperMode || command == kV1Password) return Request::kUnlocks;
    if (command == kV1EndConfig) return Request::kLocks;
    return Request::kOther;
  }
  if (count > static_cast<std::int32_t>(kPktCommand) && request[kPktType] == kPtCommand &&
      (request[kPktCommand] == kCmdFirmwareDate || request[kPktCommand] == kCmdDescription)) {
    return Request::kAsksWho;
  }
  return Request::kOther;
}

// Ends the configuration mode super mode opened: the unit is locked again.
void LockV1Unit() {
  std::array<std::uint8_t, kV1ShortAnswerLength> answer{};
  V1Exchange(V1Request(kV1EndConfig, std::array<std::uint8_t, 1>{0}), answer, kV1ShortMs);
}

// Asks the unit on the link for its address: a first-generation unit tells it
// as its configuration's first byte (opened by super mode first when it keeps
// that locked, and locked again unless it is the `wanted` one), a Gatel 2015
// unit answers its description from it. The question shows no box: while it
// runs, whatever else would be written goes nowhere.
std::int32_t AskAddress(std::int32_t wanted) {
  State& state = Gate();
  state.asking = true;
  std::int32_t address = kNoAddress;
  if (ConnectionMode == cmGatelUsb) {
    address = ReadV1UnitAddress();
    if (address == kV1AddressLocked && SuperModeUsbGen1(KeyFileBox::kNone)) {
      address = ReadV1UnitAddress();
      if (address != wanted) LockV1Unit();
    }
    if (address == kV1AddressLocked) address = kLockedAddress;
    if (address < 0 && address != kLockedAddress) address = kNoAddress;
  } else {
    std::int32_t answered = 0;
    std::string description;
    ReadUnitDescription(answered, description);
    address = answered == 0 ? kNoAddress : answered;
  }
  state.asking = false;
  return address;
}

const Scope* Innermost() {
  const State& state = Gate();
  return state.scopes.empty() ? nullptr : &state.scopes.back();
}

bool Known() {
  const State& state = Gate();
  return state.seen.valid && state.seen.link == state.link && state.seen.mode == ConnectionMode;
}

void Forget() {
  Gate().seen = Seen{};
}

// What rules the scope's unit out before anything is asked of it.
std::optional<LinkUnit> NotOnThisLink(const Scope& scope) {
  if (scope.typ != KindOnLink()) return LinkUnit::kIncompatible;
  // Units on no bus may share an address: over Bluetooth the device tells them apart.
  if (ConnectionMode == cmBluetooth && !scope.device.empty() &&
      BTLink().Address() != scope.device) {
    return LinkUnit::kOtherDevice;
  }
  return std::nullopt;
}

LinkUnit Check(const Scope& scope) {
  if (const std::optional<LinkUnit> why = NotOnThisLink(scope)) return *why;
  // Listed by the search on USB with its address never read: the unit there.
  if (ConnectionMode == cmGatelUsb && scope.id == 0) return LinkUnit::kSame;
  State& state = Gate();
  // A unit renumbered by the command's own write tells its new address.
  if (Known() && state.seen.address >= 0 && state.seen.address != scope.id) Forget();
  if (!Known()) {
    if (!LinkUp()) return LinkUnit::kUnknown;
    const std::int32_t address = AskAddress(scope.id);
    // A unit that did not answer is asked again at the next request.
    if (address == kNoAddress) return LinkUnit::kUnknown;
    state.seen = Seen{true, state.link, ConnectionMode, address};
  }
  if (state.seen.address == kLockedAddress) return LinkUnit::kLocked;
  return state.seen.address == scope.id ? LinkUnit::kSame : LinkUnit::kOther;
}

// Why a request of the scope was refused, by what the gate knows now.
LinkUnit WhyRefused(const Scope& scope) {
  if (const std::optional<LinkUnit> why = NotOnThisLink(scope)) return *why;
  if (!Known()) return LinkUnit::kUnknown;
  if (Gate().seen.address == kLockedAddress) return LinkUnit::kLocked;
  return LinkUnit::kOther;
}

void Leave() {
  State& state = Gate();
  state.scopes.pop_back();
  // The next command asks again: the unit may have been swapped meanwhile.
  if (state.scopes.empty()) Forget();
}

}  // namespace

ForUnit::ForUnit(std::int32_t typ, std::int32_t id, std::string device) {
  Gate().scopes.push_back(Scope{false, typ, id, std::move(device)});
}

ForUnit::~ForUnit() {
  Leave();
}

ForAnyUnit::ForAnyUnit() {
  Gate().scopes.push_back(Scope{true, 0, 0, {}});
}

ForAnyUnit::~ForAnyUnit() {
  Leave();
}

LinkUnit CheckLinkUnit() {
  const Scope* scope = Innermost();
  if (!DirectConnection() || !scope || scope->anyUnit) return LinkUnit::kNotDirect;
  return Check(*scope);
}

bool DirectLinkUp() {
  return DirectConnection() && LinkUp();
}

std::int32_t LinkUnitAddress() {
  return Gate().seen.address;
}

std::optional<LinkUnit> LinkRefusal() {
  const State& state = Gate();
  if (state.scopes.empty() || state.scopes.back().anyUnit) return std::nullopt;
  return state.scopes.back().refused;
}

namespace {

bool Admits(const std::uint8_t* request, std::int32_t count) {
  State& state = Gate();
  if (!DirectConnection()) return true;
  const Request kind = Classify(request, count);
  if (state.asking) return kind != Request::kOther;
  if (kind == Request::kAsksWho) return true;
  const Scope* scope = Innermost();
  if (!scope) {
    // A Gatel 2015 request names its unit itself.
    if (ConnectionMode == cmGatelUsb || count <= static_cast<std::int32_t>(kPktDest)) return false;
    return Check(Scope{false, dtGatel2015, request[kPktDest], {}}) == LinkUnit::kSame;
  }
  if (scope->anyUnit) return true;
  if (kind == Request::kUnlocks) {
    if (scope->typ != KindOnLink()) return false;
    if (scope->id == 0) return true;
    const bool known = Known();
    if (known && state.seen.address >= 0 && state.seen.address != scope->id) return false;
    // A unit that kept its address locked may tell it once opened.
    if (known) Forget();
    return true;
  }
  return CheckLinkUnit() == LinkUnit::kSame;
}

}  // namespace

bool DirectLinkAdmits(const std::uint8_t* request, std::int32_t count) {
  if (Admits(request, count)) return true;
  State& state = Gate();
  if (!state.scopes.empty() && !state.scopes.back().anyUnit) {
    state.scopes.back().refused = WhyRefused(state.scopes.back());
  }
  return false;
}

bool DirectLinkAdmits(platform::FtHandle handle, const std::uint8_t* request, std::int32_t count) {
  // Bytes for a device opened beside the link reach no unit.
  if (handle != 0 && handle != Gate().ftdiLink) return true;
  return DirectLinkAdmits(request, count);
}

void NoteLinkOpened(platform::FtHandle handle) {
  Gate().ftdiLink = handle;
}

void NoteDeviceClosed(platform::FtHandle handle) {
  State& state = Gate();
  if (handle == state.ftdiLink) state.ftdiLink = 0;
}

void NoteLinkChanged() {
  State& state = Gate();
  ++state.link;
  Forget();
}
