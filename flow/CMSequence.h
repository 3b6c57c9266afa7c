// The game-flow sequence holder: the disc script that picks the next process
// from each exit code. The process manager owns the one holder.
#pragma once

#include <cstdint>

class CMSequence {
 public:
  virtual ~CMSequence() = default;
  // The script's per-frame run with value 0; its exit code.
  virtual uint32_t Step() = 0;
  // A fresh script from the top of the text, then jumps to the entry.
  virtual void Start(int32_t entry) = 0;
  virtual void Stop() = 0;
  // Runs the script with a process's non-zero exit code.
  virtual uint32_t OnProcessExit(uint32_t code) = 0;
};
