/*
 * Keeps the installed progress window; CurrentProgress falls back to a file-local headless
 * instance while none is installed, so callers always get a channel.
 */
#include "comm/Progress.h"

namespace {

HeadlessProgress headless;
ProgressChannel* current = nullptr;

}  // namespace

ProgressChannel& CurrentProgress() {
  return current ? *current : headless;
}

void SetProgressChannel(ProgressChannel* channel) {
  current = channel;
}

bool ProgressChannelInstalled() {
  return current != nullptr;
}
