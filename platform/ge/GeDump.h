// Frame dumps: the guest-memory ranges one frame's lists read, the engine
// state at the frame's start and the entry list, so that a frame can be kept
// and replayed without the game. The file layout is in docs/ge-dump.md.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ge/GeInterpreter.h"

namespace ge {

inline constexpr uint32_t kDumpVersion = 1;

struct DumpRecord {
  uint32_t addr = 0;
  std::vector<uint8_t> bytes;
};

struct FrameDump {
  Regs state{};
  uint32_t entry = 0;
  std::vector<DumpRecord> records;  // ascending, non-overlapping
};

// Keeps each range's bytes as they were when the engine first read them, so
// that data the frame itself renders (render to texture) is regenerated on
// replay rather than replaced.
class DumpRecorder : public ReadObserver {
 public:
  void OnRead(uint32_t addr, uint32_t size) override;
  std::vector<DumpRecord> Take();

 private:
  std::map<uint32_t, std::vector<uint8_t>> chunks_;  // start -> bytes, disjoint
};

// Runs `entry` on `engine`, filling `out` with the state before the run and
// every range read.
RunResult RunAndCapture(Engine& engine, uint32_t entry, FrameDump& out);

bool WriteDump(const std::string& path, const FrameDump& dump, std::string* error);
bool ParseDump(const uint8_t* data, size_t size, FrameDump& out, std::string* error);
bool ReadDump(const std::string& path, FrameDump& out, std::string* error);

// Copies the records into guest memory, loads the state and runs the entry.
RunResult ReplayDump(Engine& engine, const FrameDump& dump);

}  // namespace ge
