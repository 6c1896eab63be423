/*
 * Keeps one process-wide opener in a function-local static; OpenUrl answers false until
 * SetUrlOpener installs a non-empty one.
 */
#include "Shell.h"

#include <utility>

namespace platform {

namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

}  // namespace

bool OpenUrl(const std::string& url) {
  return Opener() ? Opener()(url) : false;
}

void SetUrlOpener(UrlOpener opener) {
  Opener() = std::move(opener);
}

}  // namespace platform
