// What the movie tests' disc and host stand on: a tone to carry as a movie's
// sound, and the host (files under the disc folder, a free clock, silent audio,
// a fresh pad) a player starts over.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/CMPadMng.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "tests/common/RunCommand.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/WavFile.h"

namespace movietest {

// A mono 44.1 kHz sine of the given length, amplitude and step per sample.
inline void WriteTone(const std::string& path, int seconds, float amplitude, double step) {
  writers::WavAudio wav;
  wav.rate = 44100;
  wav.channels = 1;
  for (int i = 0; i < 44100 * seconds; ++i) wav.samples.push_back(int16_t(amplitude * std::sin(i * step)));
  std::string err;
  ASSERT_TRUE(writers::WriteWholeFile(path, writers::BuildWav(wav), &err)) << err;
}

inline void StartMovieHost(const std::string& disc) {
  hostfs::SetHostRoot(disc);
  hosttime::SetClockMode(hosttime::ClockMode::kFree);
  hosttime::SetClockDriver();
  hostaudio::Open(hostaudio::Sink::kNull);
  CreatePadMng();
  input::ResetController();
}

// The host back as the next test expects it: the pad gone, the audio shut,
// the real clock.
inline void StopMovieHost() {
  input::ResetController();
  DestroyPadMng();
  hostaudio::Close();
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

// The movie file at path built by vosktool with the given options.
inline void BuildMovie(const std::string& path, const std::string& options) {
  const auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " movie build " + path + " " + options);
  ASSERT_EQ(r.status, 0) << r.out;
}

}  // namespace movietest
