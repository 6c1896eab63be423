// How long a test waits for what comes by itself from outside the test's own
// steps: the window system and its window manager, a thread of Qt's. A wait
// ends as soon as what it waits for has come; only a hang lasts this long,
// however busy the machine is.
#pragma once

namespace testing_support {

inline constexpr int kPatienceMs = 60000;

}  // namespace testing_support
