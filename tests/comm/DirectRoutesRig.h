// The three direct links a unit is reached by: a first-generation unit on USB
// beside the Gatel 2015 rig's unit, which is on USB and over Bluetooth.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Gatel2015Rig.h"
#include "comm/D2XXUnit.h"
#include "comm/Link.h"
#include "sim/SimGatelUsb.h"

namespace comm_test {

enum class DirectRoute { kGatelV1Usb, kGatel2015Usb, kBluetooth };

inline constexpr DirectRoute kDirectRoutes[] = {DirectRoute::kGatelV1Usb,
                                                DirectRoute::kGatel2015Usb,
                                                DirectRoute::kBluetooth};

inline const char* DirectRouteName(DirectRoute route) {
  switch (route) {
    case DirectRoute::kGatelV1Usb:
      return "first generation on USB";
    case DirectRoute::kGatel2015Usb:
      return "Gatel 2015 on USB";
    case DirectRoute::kBluetooth:
      break;
  }
  return "Gatel 2015 over Bluetooth";
}

// The rig's unit with a first-generation one on USB beside it. The gate's
// own rules hold: no unit is taken for any other.
class DirectRoutesRig : public Gatel2015Rig {
 public:
  static constexpr std::uint32_t kV1Location = 0x3152;

  explicit DirectRoutesRig(
      std::shared_ptr<sim::SimGatelUsb> v1Endpoint = std::make_shared<sim::SimGatelUsb>())
      : v1Unit(std::move(v1Endpoint)),
        v1(&ftdi->AddDevice(sim::kGatelUsbDescription, kV1Location, v1Unit)) {
    anyUnit.reset();
  }

  using Gatel2015Rig::Use;
  // Closes what is open and opens `route`, as a choice of hardware does.
  void Use(DirectRoute route) {
    if (IsLinkOpen()) CloseLink();
    BTLink().Close();
    switch (route) {
      case DirectRoute::kGatelV1Usb:
        ASSERT_EQ(OpenLink(cmGatelUsb, kV1Location), 0u);
        ConnectionMode = cmGatelUsb;
        break;
      case DirectRoute::kGatel2015Usb:
        Use(Route::Usb);
        break;
      case DirectRoute::kBluetooth:
        Use(Route::Bluetooth);
        break;
    }
  }

  void ClearSentOnEveryRoute() {
    v1->ClearWritten();
    ClearSent();
  }
  // What the route's unit was sent, write by write (line by line over
  // Bluetooth); a line that is no packet fails the test.
  std::vector<Bytes> SentTo(DirectRoute route) {
    if (route == DirectRoute::kGatelV1Usb) return v1->Writes();
    Watch(route == DirectRoute::kBluetooth ? Route::Bluetooth : Route::Usb);
    return Sent();
  }

  std::shared_ptr<sim::SimGatelUsb> v1Unit;
  sim::SimFtdiDevice* v1;
};

}  // namespace comm_test
