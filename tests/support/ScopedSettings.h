// A GatelReader.ini of the test's own, loaded for the object's life; the
// built-in values count again afterwards.
#pragma once

#include <string>

#include "TempFolder.h"

namespace testing_support {

class ScopedSettings {
 public:
  // `text` is the whole file, e.g. "[Firmware]\r\nConfigGuard=1234\r\n".
  explicit ScopedSettings(const std::string& text);
  ~ScopedSettings();
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;

 private:
  TempFolder folder_{"settings"};
};

}  // namespace testing_support
