// One Gatel 2015 unit for the tests of its protocols, reachable on USB, over
// Bluetooth and through a configurator.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "LinkFixture.h"
#include "comm/DirectLinkUnit.h"
#include "comm/BluetoothLink.h"
#include "comm/BusPacket.h"
#include "comm/Configurator.h"
#include "comm/D2XXUnit.h"
#include "comm/Gatel2015Commands.h"
#include "comm/Gatel2015Direct.h"
#include "comm/Link.h"
#include "platform/VirtualClock.h"
#include "sim/SimBluetooth.h"
#include "sim/SimConfigurator.h"
#include "sim/SimGatel2015.h"
#include "sim/SimMemory.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedDialogs.h"

namespace comm_test {

inline constexpr std::uint8_t kUnitAddress = 5;
inline constexpr std::uint32_t kUsbLocation = 0x3150;
inline constexpr std::uint32_t kConfiguratorLocation = 0x3151;
inline constexpr platform::BluetoothAddress kBtAddress = 0x0012F3A1B2C3;
inline constexpr char kBtAddressText[] = "00:12:F3:A1:B2:C3";
inline constexpr char kDescription[] = "Vstup sever";

enum class Route { Usb, Bluetooth, Configurator };

inline std::ostream& operator<<(std::ostream& out, Route route) {
  switch (route) {
    case Route::Usb:
      return out << "Usb";
    case Route::Bluetooth:
      return out << "Bluetooth";
    default:
      return out << "Configurator";
  }
}

// Decodes the program's lines; a line that is no packet fails the test.
inline std::vector<Bytes> PacketsOfLines(const std::string& text) {
  std::vector<Bytes> packets;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
    const std::string line = text.substr(from, end - from);
    EXPECT_EQ(line.rfind("Message:", 0), 0u) << line;
    Bytes packet;
    for (std::size_t i = 8; i + 1 < line.size(); i += 2) {
      const std::int32_t value = HexPairToByte(line[i], line[i + 1]);
      EXPECT_GE(value, 0) << line;
      packet.push_back(static_cast<std::uint8_t>(value));
    }
    packets.push_back(packet);
  }
  EXPECT_EQ(from, text.size()) << "a line without CR LF";
  return packets;
}

// One Gatel 2015 unit reachable on USB, over Bluetooth and on the
// configurator's bus, on a virtual clock; the test chooses the route. A
// fixture may derive from it to reach the parts directly.
class Gatel2015Rig {
 public:
  Gatel2015Rig() {
    ResetGlobals();
    unit->SetDescription(kDescription);
    usbEndpoint = std::make_shared<sim::SimGatel2015Usb>(unit);
    usb = &ftdi->AddDevice(sim::kGatel2015UsbDescription, kUsbLocation, usbEndpoint);
    configurator = std::make_shared<sim::SimConfigurator>();
    configurator->AddUnit(unit);
    configuratorDevice =
        &ftdi->AddDevice("Vorlen configurator", kConfiguratorLocation, configurator);
    btEndpoint = std::make_shared<sim::SimGatel2015Bluetooth>(unit);
    bt = &radio->AddDevice(kBtAddress, "Gatel 2015", sim::kGatel2015BluetoothClass, btEndpoint);
    progress.Show();
  }
  ~Gatel2015Rig() {
    if (FTHandle != 0) CloseLink();
    ResetGlobals();
  }

  static void ResetGlobals() {
    ResetLinkGlobals();
    BTLink().Close();
    BTInquiry().Devices.clear();
    BTInquiry().ErrorText.clear();
    SetUnitTypeLookup(nullptr);
  }

  // The search run of the main window: the device list, with channel 1.
  void SearchBluetooth() {
    BTInquiry().Inquire();
    for (TDevice& device : BTInquiry().Devices) device.Channel = 1;
  }

  void Use(Route route) {
    route_ = route;
    switch (route) {
      case Route::Usb:
        ASSERT_EQ(OpenLink(cmGatel2015Usb, kUsbLocation), 0u);
        ConnectionMode = cmGatel2015Usb;
        break;
      case Route::Bluetooth:
        ConnectionMode = cmBluetooth;
        SearchBluetooth();
        ASSERT_TRUE(ConnectBluetooth(kBtAddressText));
        break;
      case Route::Configurator:
        ASSERT_EQ(OpenLink(cmConfigurator, kConfiguratorLocation), 0u);
        ConnectionMode = cmConfigurator;
        break;
    }
  }

  // Sent() looks at this route without connecting it.
  void Watch(Route route) { route_ = route; }

  // The packets the program sent on the route in use, in order.
  std::vector<Bytes> Sent() const {
    switch (route_) {
      case Route::Usb:
        return usb->Writes();
      case Route::Bluetooth:
        return PacketsOfLines(bt->ReceivedText());
      default: {
        std::vector<Bytes> packets;
        for (const auto& sent : configurator->BusPackets()) packets.push_back(sent.packet);
        return packets;
      }
    }
  }
  // The sent packets carrying `command`.
  std::vector<Bytes> SentWith(std::uint8_t command) const {
    std::vector<Bytes> packets;
    for (const Bytes& packet : Sent()) {
      if (packet.size() > kPktCommand && packet[kPktCommand] == command) packets.push_back(packet);
    }
    return packets;
  }
  void ClearSent() {
    usb->ClearWritten();
    bt->ClearReceived();
  }

  Bytes Flash(std::uint32_t address, std::size_t count) const {
    const auto& flash = unit->Memory().Bytes(sim::MemorySpace::Flash);
    return Bytes(flash.begin() + address, flash.begin() + address + count);
  }

  platform::ScopedVirtualClock clock;
  sim::ScopedSimFtdi ftdi;
  sim::ScopedSimBluetooth radio;
  testing_support::ScriptedDialogs dialogs;
  testing_support::RecordingProgress progress;
  std::shared_ptr<sim::SimGatel2015> unit = sim::MakeGatel2015(kUnitAddress);
  std::shared_ptr<sim::SimGatel2015Usb> usbEndpoint;
  std::shared_ptr<sim::SimGatel2015Bluetooth> btEndpoint;
  std::shared_ptr<sim::SimConfigurator> configurator;
  // The protocol is spoken with the one simulated unit on the link, whatever
  // its address; the tests of that rule itself take it away.
  std::optional<ForAnyUnit> anyUnit{std::in_place};
  sim::SimFtdiDevice* usb = nullptr;
  sim::SimFtdiDevice* configuratorDevice = nullptr;
  sim::SimBluetoothDevice* bt = nullptr;

 protected:
  Route route_ = Route::Usb;
};

}  // namespace comm_test
