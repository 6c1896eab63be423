/*
 * Hands out the installed FTDI driver, or else a function-local libftdi1 driver made on first use.
 */
#include "FtdiDriver.h"

#include "LibftdiDriver.h"

namespace platform {

namespace {
FtdiDriver* g_driver = nullptr;
}

FtdiDriver& Ftdi() {
  if (g_driver) return *g_driver;
  static LibftdiDriver libftdi;
  return libftdi;
}

void SetFtdiDriver(FtdiDriver* driver) {
  g_driver = driver;
}

}  // namespace platform
