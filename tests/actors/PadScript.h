// A pad script the player tests replay on slot 0: one entry a frame of
// buttons and stick bytes, written as a key recording into a temporary host
// root.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CMPadMng.h"
#include "platform/Files.h"

namespace padscript {

namespace fs = std::filesystem;

// Slot 0 replays one frame of buttons and stick bytes per entry.
class PadScript {
 public:
  struct Frame {
    uint16_t buttons;
    int8_t x, y;
  };
  explicit PadScript(const std::vector<Frame>& frames) {
    dir_ = fs::path(::testing::TempDir()) / ("vosk-pad-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::vector<uint8_t> file;
    auto put16 = [&](uint32_t v) { file.insert(file.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto stream = [&](auto value) {
      put16(uint32_t(frames.size())), put16(0);
      for (const Frame& f : frames) put16(0), put16(value(f));
    };
    stream([](const Frame& f) { return f.buttons; });
    stream([](const Frame& f) { return uint8_t(f.x); });
    stream([](const Frame& f) { return uint8_t(f.y); });
    std::ofstream(dir_ / "slot0.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    CreatePadMng();
    hostfs::SetHostRoot(dir_.string());
    SetPadKeyFilePath("host0:slot0.bin");
    OpenPadSlot(0, kPadSlotReplayHost);
  }
  ~PadScript() {
    ClosePadSlot(0);
    SetPadKeyFilePath(nullptr);
    hostfs::SetHostRoot("./host");
    DestroyPadMng();
    fs::remove_all(dir_);
  }
  PadScript(const PadScript&) = delete;
  PadScript& operator=(const PadScript&) = delete;
  void Step() { GetPadMng()->Update(); }

 private:
  fs::path dir_;
};

inline std::vector<PadScript::Frame> Hold(size_t n, uint16_t buttons, int8_t x = 0, int8_t y = 0) {
  return std::vector<PadScript::Frame>(n, {buttons, x, y});
}
inline std::vector<PadScript::Frame> operator+(std::vector<PadScript::Frame> a, const std::vector<PadScript::Frame>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace padscript
