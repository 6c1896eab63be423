// Why a file could not be saved or read, as the boxes give it: one table for
// the saves and the opens alike.
#pragma once

#include <string>

#include "platform/SafeFile.h"

// The reason, a lower-case Czech clause ("přístup odepřen") for the box to put
// after the file's name.
std::string FileReason(const platform::FileFailure& failure);
