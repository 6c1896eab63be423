// Start-up steps of the program that run before the main window.
#pragma once

#include <string>

// When GATELREADER_SIMULATOR names a scenario, the program talks to simulated
// devices instead of the real drivers. False (with `error` set) for a name
// the simulator does not know; true when the variable is unset or empty.
bool SetUpSimulatorFromEnvironment(std::string* error);
