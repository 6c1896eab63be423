/*
 * Tests SetUpSimulatorFromEnvironment, which reads GATELREADER_SIMULATOR and, for a known scenario
 * name, installs a simulated FTDI driver. The fixture saves the variable in SetUp. TearDown
 * restores or unsets it and clears the installed driver, so no test inherits another's environment
 * or driver. DriverIsSimulated uses a dynamic_cast to tell whether platform::Ftdi() is currently
 * the simulator. An unset or empty variable succeeds and keeps the real driver. An unknown name
 * fails with an error naming it and every scenario.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/Startup.h"
#include "platform/FtdiDriver.h"
#include "sim/Scenarios.h"
#include "sim/SimFtdiDriver.h"

namespace {

constexpr const char* kVariable = "GATELREADER_SIMULATOR";

class SimulatorFromEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    // The std::optional tells an unset variable from an empty one, so an empty value is put back
    // as empty rather than removed.
    if (const char* value = std::getenv(kVariable)) saved_ = value;
  }
  void TearDown() override {
    if (saved_) {
      setenv(kVariable, saved_->c_str(), 1);
    } else {
      unsetenv(kVariable);
    }
    platform::SetFtdiDriver(nullptr);
  }

  static bool DriverIsSimulated() {
    return dynamic_cast<sim::SimFtdiDriver*>(&platform::Ftdi()) != nullptr;
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(SimulatorFromEnvironment, UnsetOrEmptyKeepsTheRealDriver) {
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty" : "unset");
    if (empty) {
      setenv(kVariable, "", 1);
    } else {
      unsetenv(kVariable);
    }
    std::string error;
    EXPECT_TRUE(SetUpSimulatorFromEnvironment(&error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(DriverIsSimulated());
  }
}

TEST_F(SimulatorFromEnvironment, UnknownNameFailsAndListsTheScenarios) {
  setenv(kVariable, "no-such-building", 1);
  std::string error;
  EXPECT_FALSE(SetUpSimulatorFromEnvironment(&error));
  EXPECT_NE(error.find("no-such-building"), std::string::npos) << error;
  ASSERT_FALSE(sim::ScenarioNames().empty());
  for (const std::string& name : sim::ScenarioNames()) {
    EXPECT_NE(error.find(name), std::string::npos) << "missing " << name << " in: " << error;
  }
  EXPECT_FALSE(DriverIsSimulated());
}

TEST_F(SimulatorFromEnvironment, KnownNameInstallsTheSimulatedDevices) {
  for (const std::string& name : sim::ScenarioNames()) {
    SCOPED_TRACE(name);
    // The driver is cleared for each scenario, so DriverIsSimulated reflects this name's set-up
    // and not the previous one's.
    platform::SetFtdiDriver(nullptr);
    setenv(kVariable, name.c_str(), 1);
    std::string error;
    EXPECT_TRUE(SetUpSimulatorFromEnvironment(&error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(DriverIsSimulated());
    // Only the default scenario is checked for devices: CountDevices must return kFtOk and report
    // at least one.
    if (name == "default") {
      std::uint32_t count = 0;
      EXPECT_EQ(platform::Ftdi().CountDevices(count), platform::kFtOk);
      EXPECT_GE(count, 1u);
    }
  }
}

}  // namespace
