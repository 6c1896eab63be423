// The main window's "Firmware" command: new firmware for a Gatel unit on USB
// or for the Vorlen configurator.
#pragma once

#include <string>

#include "platform/DateTime.h"

// The text a Gatel unit keeps as the mark of its last firmware update:
// "F d.m.yy h:m" without leading zeros, blank-filled to at least 16 characters.
std::string UpdateStampText(platform::TDateTime now);

// The unit's text record that holds the stamp.
constexpr int kUpdateStampTextCode = 15;
constexpr std::size_t kUpdateStampMinLength = 16;
