// A key player in pad slot 0, as a title flow's demo replay puts one there,
// replaying button runs from a key file in a host0: folder of its own. The pad
// manager must exist first; the real pad keeps following the controller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/CMPadMng.h"
#include "platform/Files.h"

namespace testpad {

class SlotZeroPlayer {
 public:
  // runs: {frames, game button bits}; the stick streams are empty.
  explicit SlotZeroPlayer(const std::vector<std::pair<uint16_t, uint16_t>>& runs) {
    dir_ = std::filesystem::temp_directory_path() / ("vosk-slot0-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::vector<uint8_t> file;
    auto put16 = [&](uint32_t v) { file.insert(file.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    put16(static_cast<uint32_t>(runs.size()));
    put16(0);
    for (const auto& [frames, buttons] : runs) {
      put16(frames - 1u);  // a record's value lasts repeat + 1 frames
      put16(buttons);
    }
    file.resize(file.size() + 8, 0);  // stick x and stick y: no records
    std::ofstream(dir_ / "slot0.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    hostfs::SetHostRoot(dir_.string());
    SetPadKeyFilePath("host0:slot0.bin");
    OpenPadSlot(0, kPadSlotReplayHost);
  }
  ~SlotZeroPlayer() {
    ClosePadSlot(0);
    SetPadKeyFilePath(nullptr);
    hostfs::SetHostRoot("./host");
    std::filesystem::remove_all(dir_);
  }
  SlotZeroPlayer(const SlotZeroPlayer&) = delete;
  SlotZeroPlayer& operator=(const SlotZeroPlayer&) = delete;

  // True when slot 0 holds the player rather than reading the real pad.
  static bool Open() { return GetPadMng() && GetPadState(0) != GetPadMng()->GetSource(0); }

 private:
  std::filesystem::path dir_;
};

}  // namespace testpad
