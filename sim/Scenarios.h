// Ready-made sets of simulated devices: named scenarios for running the
// program on the simulator, and a rig for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/CipherUnit.h"
#include "sim/SimConfigurator.h"
#include "sim/SimFtdiDriver.h"

namespace sim {

// Installs a process-wide simulated FTDI driver and Bluetooth radio holding
// the scenario's devices in place of the ones installed before. An unknown
// name installs nothing, gives false and says why in `error` (when given).
bool InstallScenario(const std::string& name, std::string* error);
std::vector<std::string> ScenarioNames();

// A PN512 reader's FLASH image with the site's settings, `address` in byte 256.
std::vector<std::uint8_t> Pn512Image(std::uint8_t address, const std::string& password,
                                     const CodeTableArray& table, const std::string& description);

// One configurator on a simulated driver installed for the rig's lifetime.
struct ConfiguratorRig {
  static constexpr std::uint32_t kLocation = 0x1021;
  static constexpr const char* kDescription = "Vorlen configurator";

  ConfiguratorRig();

  ScopedSimFtdi ftdi;
  std::shared_ptr<SimConfigurator> configurator;
  SimFtdiDevice& device;
};

}  // namespace sim
