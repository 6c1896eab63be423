/*
 * Loads a GatelReader.ini written into its own temporary folder; the destructor loads a name never
 * written there.
 */
#include "ScopedSettings.h"

#include "platform/Settings.h"

namespace testing_support {

ScopedSettings::ScopedSettings(const std::string& text) {
  platform::LoadSettings(folder_.Write("GatelReader.ini", text));
}

ScopedSettings::~ScopedSettings() {
  platform::LoadSettings(folder_.PathOf("none.ini"));
}

}  // namespace testing_support
