// Fonts the window designs name that a Linux system may not have.
#pragma once

#include <QFont>

// "Courier New" as the designs ask for it. Where the system has no such face
// its fixed-pitch family stands in, never the proportional default.
QFont CourierNewFont();
