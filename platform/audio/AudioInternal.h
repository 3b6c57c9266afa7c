// Between the audio service and its sinks; not for other code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace hostaudio::internal {

// Mixes `frames` frames of every channel into `out` (stereo, interleaved);
// what a channel in use lacks plays as silence and counts as an underrun.
// For the SDL callback, which may not wait.
void MixForDevice(int16_t* out, uint32_t frames);

// A 16-bit stereo 44.1 kHz WAV file whose header is brought up to date every
// second of sound and on Finish, so a run killed half-way leaves a file that
// reads (short by at most a second).
class WavWriter {
 public:
  bool Open(const std::string& path);
  void Write(const int16_t* frames, uint32_t count);
  void Finish();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  void FixHeader();
  std::FILE* file_ = nullptr;
  uint64_t frames_ = 0;
  uint64_t sinceFix_ = 0;
};

// SDL2 output: false (with the reason) when there is no audio device.
bool OpenSdl(std::string* why);
void CloseSdl();

}  // namespace hostaudio::internal
