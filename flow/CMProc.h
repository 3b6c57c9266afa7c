// The process interface: every screen or mode of the game is a process that
// the process manager runs one at a time.
#pragma once

#include <cstdint>

struct VtgContext;
class CMBitReader;
class CMBitWriter;

class CMProc {
 public:
  virtual ~CMProc() = default;
  // One logic step; the exit code, 0 = keep running.
  virtual uint32_t Exec() = 0;
  virtual void Draw(VtgContext* context) = 0;
  // Debug overlay; the manager calls it after Draw only under --draw-debug,
  // host processes pass it on.
  virtual void DrawDebug(VtgContext* context) = 0;
  // Once per frame after the display flip.
  virtual void EndFrame() = 0;
  virtual void LoadState(uint32_t version, CMBitReader* a, CMBitReader* b) {
    (void)version, (void)a, (void)b;
  }
  virtual void SaveState(CMBitWriter* a, CMBitWriter* b) { (void)a, (void)b; }
  virtual void SetParam(uint32_t value) { (void)value; }
};
