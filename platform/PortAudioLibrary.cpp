/*
 * Opens PortAudio with dlopen and fills the PortAudioLibrary's function pointers by dlsym. If any
 * entry point is missing, every pointer is cleared and the handle is closed again. PortAudio()
 * hands out one instance that is never destroyed. Separately, ALSA and JACK are given do-nothing
 * message handlers, but only when PortAudio has already loaded those libraries.
 */
#include "PortAudioLibrary.h"

#include <dlfcn.h>

#include <cstdlib>

// ALSA's error handler type, variadic like printf.
extern "C" {
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
// These have C linkage and match the handler types the libraries take; they drop every message.
static void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}
static void SilentJackMessage(const char*) {}
}

namespace platform {

namespace {

// Runs `use` on `symbol` of a library PortAudio has already loaded.
template <typename Function, typename Use>
void WithLoadedSymbol(const char* library, const char* symbol, Use use) {
  // RTLD_NOLOAD yields a handle only when the library is already in the process, so this never
  // loads ALSA or JACK itself.
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return;
  if (void* found = dlsym(handle, symbol)) use(reinterpret_cast<Function>(found));
  dlclose(handle);  // PortAudio's own reference keeps it loaded
}

std::string LoaderError() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function, std::string* error) {
  // The stale error is cleared first, so LoaderError describes this lookup and not an earlier
  // loader call.
  dlerror();
  void* symbol = dlsym(handle, name);
  if (!symbol) {
    if (error) *error = std::string("Missing entry point ") + name + ": " + LoaderError();
    return false;
  }
  function = reinterpret_cast<Function>(symbol);
  return true;
}

}  // namespace

PortAudioLibrary::~PortAudioLibrary() {
  Unload();
}

bool PortAudioLibrary::Load(const std::string& fileName, std::string* error) {
  // A second Load releases the first library, so the pointers never mix entry points from two
  // libraries.
  Unload();
  handle_ = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    if (error) *error = LoaderError();
    return false;
  }
  // The && chain stops at the first missing name, leaving that name's message in *error.
  const bool resolved =
      Resolve(handle_, "Pa_Initialize", Pa_Initialize, error) &&
      Resolve(handle_, "Pa_Terminate", Pa_Terminate, error) &&
      Resolve(handle_, "Pa_GetDefaultOutputDevice", Pa_GetDefaultOutputDevice, error) &&
      Resolve(handle_, "Pa_GetDeviceInfo", Pa_GetDeviceInfo, error) &&
      Resolve(handle_, "Pa_OpenStream", Pa_OpenStream, error) &&
      Resolve(handle_, "Pa_SetStreamFinishedCallback", Pa_SetStreamFinishedCallback, error) &&
      Resolve(handle_, "Pa_StartStream", Pa_StartStream, error) &&
      Resolve(handle_, "Pa_StopStream", Pa_StopStream, error) &&
      Resolve(handle_, "Pa_CloseStream", Pa_CloseStream, error);
  if (!resolved) {
    Unload();
    return false;
  }
  return true;
}

void PortAudioLibrary::Unload() {
  // The pointers are cleared even when no handle is open, so Loaded() false always means every
  // pointer is null.
  ClearEntryPoints();
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

void PortAudioLibrary::ClearEntryPoints() {
  Pa_Initialize = nullptr;
  Pa_Terminate = nullptr;
  Pa_GetDefaultOutputDevice = nullptr;
  Pa_GetDeviceInfo = nullptr;
  Pa_OpenStream = nullptr;
  Pa_SetStreamFinishedCallback = nullptr;
  Pa_StartStream = nullptr;
  Pa_StopStream = nullptr;
  Pa_CloseStream = nullptr;
}

PortAudioLibrary& PortAudio() {
  // Never destroyed: unloading at exit could pull the code from under an audio
  // thread of a PortAudio that was not terminated.
  static auto* library = new PortAudioLibrary;
  return *library;
}

void SilenceSoundStackDiagnostics() {
  // An overwrite flag of 0 keeps any value already set in the environment.
  setenv("JACK_NO_START_SERVER", "1", 0);  // a site's own setting stays
  WithLoadedSymbol<int (*)(AlsaErrorHandler)>(
      "libasound.so.2", "snd_lib_error_set_handler",
      [](auto set) { set(&SilentAlsaError); });
  // JACK reports errors and informational messages through separate setters, so both are silenced.
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
    WithLoadedSymbol<void (*)(void (*)(const char*))>(
        "libjack.so.0", name, [](auto set) { set(&SilentJackMessage); });
  }
}

}  // namespace platform
