// PortAudio, loaded when the program asks for it rather than linked, so that a
// machine without the library only loses the sound preview.
#pragma once

#include <portaudio.h>

#include <string>

namespace platform {

// The system's PortAudio (Debian libportaudio2).
inline constexpr char kPortAudioLibraryName[] = "libportaudio.so.2";

class PortAudioLibrary {
 public:
  PortAudioLibrary() = default;
  ~PortAudioLibrary();
  PortAudioLibrary(const PortAudioLibrary&) = delete;
  PortAudioLibrary& operator=(const PortAudioLibrary&) = delete;

  // `fileName` is a path or a name the dynamic loader searches for. Every entry
  // point below must be found; otherwise the library is released again and
  // false returned with `*error` (when given) saying why.
  bool Load(const std::string& fileName, std::string* error);
  // Does not terminate PortAudio: the caller pairs Pa_Initialize with
  // Pa_Terminate before unloading.
  void Unload();
  bool Loaded() const { return handle_ != nullptr; }

  // Valid only while Loaded().
  decltype(&::Pa_Initialize) Pa_Initialize = nullptr;
  decltype(&::Pa_Terminate) Pa_Terminate = nullptr;
  decltype(&::Pa_GetDefaultOutputDevice) Pa_GetDefaultOutputDevice = nullptr;
  decltype(&::Pa_GetDeviceInfo) Pa_GetDeviceInfo = nullptr;
  decltype(&::Pa_OpenStream) Pa_OpenStream = nullptr;
  decltype(&::Pa_SetStreamFinishedCallback) Pa_SetStreamFinishedCallback = nullptr;
  decltype(&::Pa_StartStream) Pa_StartStream = nullptr;
  decltype(&::Pa_StopStream) Pa_StopStream = nullptr;
  decltype(&::Pa_CloseStream) Pa_CloseStream = nullptr;

 private:
  void ClearEntryPoints();

  void* handle_ = nullptr;
};

// The program's one instance.
PortAudioLibrary& PortAudio();

// Called between Load() and Pa_Initialize: PortAudio's probing of a machine
// without a sound device makes ALSA and JACK print dozens of lines of their
// own; those go nowhere, and no JACK server is started. The program reports
// what fails through PortAudio's error codes.
void SilenceSoundStackDiagnostics();

}  // namespace platform
