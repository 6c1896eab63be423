// A configurator-like FTDI device whose every answer the test scripts by hand,
// opened as the program's link on a virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/D2XXUnit.h"
#include "comm/Link.h"
#include "platform/VirtualClock.h"
#include "sim/SimFtdiDriver.h"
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

inline std::string Hex(const Bytes& bytes) {
  std::string s;
  char b[4];
  for (auto v : bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    s += b;
  }
  return s;
}

// Compares byte arrays and prints both as hex on a mismatch.
#define EXPECT_BYTES(expected, actual) \
  EXPECT_EQ(::comm_test::Hex(expected), ::comm_test::Hex(actual))

class LinkTest : public ::testing::Test {
 protected:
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
  static void ResetLinkGlobals() {
    FTHandle = 0;
    FTErrorText.clear();
    FTShowErrors = false;
    ConnectionMode = cmNone;
    HexTextMode = 0;
  }
  Bytes Written() const { return usb->Written(); }

  platform::ScopedVirtualClock clock;
  sim::ScopedSimFtdi ftdi;
  testing_support::ScriptedDialogs dialogs;
  std::shared_ptr<RawEndpoint> device;
  sim::SimFtdiDevice* usb = nullptr;
};

}  // namespace comm_test
