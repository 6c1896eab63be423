#include "sim/Scenarios.h"

#include <functional>
#include <utility>

#include "comm/BusCommands.h"
#include "sim/SimUnit.h"

namespace sim {

namespace {

struct Scenario {
  const char* name;
  std::function<void(SimFtdiDriver&)> build;
};

void BuildDefault(SimFtdiDriver& driver) {
  auto configurator = std::make_shared<SimConfigurator>();
  configurator->AddUnit(MakeUnit(dtGatel, 3));
  configurator->AddUnit(MakeUnit(dtGatel2015, 12));
  configurator->AddUnit(MakeUnit(dtRozhraniCtecky, 40));
  driver.AddDevice("Vorlen configurator v2", 0x2011, std::move(configurator));
}

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios{
      {"default", BuildDefault},
      {"empty", [](SimFtdiDriver&) {}},
  };
  return scenarios;
}

std::unique_ptr<SimFtdiDriver>& Installed() {
  static std::unique_ptr<SimFtdiDriver> driver;
  return driver;
}

}  // namespace

bool InstallScenario(const std::string& name, std::string* error) {
  for (const Scenario& scenario : Scenarios()) {
    if (name != scenario.name) continue;
    auto driver = std::make_unique<SimFtdiDriver>();
    scenario.build(*driver);
    platform::SetFtdiDriver(driver.get());
    Installed() = std::move(driver);
    return true;
  }
  if (error) {
    *error = "Unknown simulator scenario \"" + name + "\"; known:";
    for (const std::string& known : ScenarioNames()) *error += " " + known;
  }
  return false;
}

std::vector<std::string> ScenarioNames() {
  std::vector<std::string> names;
  for (const Scenario& scenario : Scenarios()) names.emplace_back(scenario.name);
  return names;
}

ConfiguratorRig::ConfiguratorRig()
    : configurator(std::make_shared<SimConfigurator>()),
      device(ftdi->AddDevice(kDescription, kLocation, configurator)) {}

}  // namespace sim
