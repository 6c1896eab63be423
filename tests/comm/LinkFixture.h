// Links opened on a virtual clock: to a configurator-like FTDI device whose
// every answer the test scripts by hand, or to a simulated configurator.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/DirectLinkUnit.h"
#include "comm/Configurator.h"
#include "comm/D2XXUnit.h"
#include "comm/Link.h"
#include "platform/VirtualClock.h"
#include "sim/Scenarios.h"
#include "sim/SimFtdiDriver.h"
#include "support/Hex.h"
#include "support/ScriptedDialogs.h"

namespace comm_test {

using Bytes = std::vector<std::uint8_t>;

class RawEndpoint : public sim::SimEndpoint {
 public:
  // Called with each write; may answer through Reply().
  std::function<void(const Bytes&)> onWrite;

  void OnWrite(const std::uint8_t* data, std::size_t count) override {
    if (onWrite) onWrite(Bytes(data, data + count));
  }
  void Reply(const Bytes& bytes, std::uint32_t delayMs = 0) { port_->Send(bytes, delayMs); }
};

using testing_support::Hex;

// Puts the link's globals back to a program just started.
inline void ResetLinkGlobals() {
  FTHandle = 0;
  FTErrorText.clear();
  FTShowErrors = false;
  ConnectionMode = cmNone;
  HexTextMode = 0;
  LineShortFlag = false;
}

class LinkTest : public ::testing::Test {
 protected:
  // The protocol is spoken with the one simulated unit on the link, whatever
  // its address.
  const ForAnyUnit anyUnit;
  static constexpr std::uint32_t kLocation = 0x2104;

  void SetUp() override {
    ResetLinkGlobals();
    device = std::make_shared<RawEndpoint>();
    usb = &ftdi->AddDevice("Vorlen configurator v2", kLocation, device);
    ASSERT_EQ(OpenLink(cmConfigurator, kLocation), 0u);
    ConnectionMode = cmConfigurator;
  }
  void TearDown() override {
    if (FTHandle != 0) CloseLink();
    ResetLinkGlobals();
  }
  Bytes Written() const { return usb->Written(); }

  platform::ScopedVirtualClock clock;
  sim::ScopedSimFtdi ftdi;
  testing_support::ScriptedDialogs dialogs;
  std::shared_ptr<RawEndpoint> device;
  sim::SimFtdiDevice* usb = nullptr;
};

// The program's link opened to a simulated configurator with its bus.
class ConfiguratorRigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLinkGlobals();
    ASSERT_EQ(OpenLink(cmConfigurator, sim::ConfiguratorRig::kLocation), 0u);
    ConnectionMode = cmConfigurator;
  }
  void TearDown() override {
    if (FTHandle != 0) CloseLink();
    ConnectionMode = cmNone;
  }

  platform::ScopedVirtualClock clock;
  sim::ConfiguratorRig rig;
  testing_support::ScriptedDialogs dialogs;
};

}  // namespace comm_test
