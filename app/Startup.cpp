#include "Startup.h"

#include <cstdlib>

#include "sim/Scenarios.h"

bool SetUpSimulatorFromEnvironment(std::string* error) {
  const char* value = std::getenv("GATELREADER_SIMULATOR");
  if (!value || !*value) return true;
  if (sim::InstallScenario(value, nullptr)) return true;
  if (error) {
    *error =
        "GATELREADER_SIMULATOR: unknown scenario \"" + std::string(value) + "\"; known scenarios:";
    for (const std::string& name : sim::ScenarioNames()) *error += " " + name;
  }
  return false;
}
