// The game host's part of a save, in the order the host process writes it:
// the save block into stream B, the map data holder's state and the event
// variables into stream A. CMSavedGameProc adds the process manager's
// position in front, for the tools, the tests and a load without a process
// manager (the image's LoadInto / SaveFrom).
#pragma once

#include <cstdint>

#include "flow/CMProc.h"

class CMBitReader;
class CMBitWriter;

void LoadGameHostState(uint32_t version, CMBitReader* a, CMBitReader* b);
void SaveGameHostState(CMBitWriter* a, CMBitWriter* b);

class CMSavedGameProc final : public CMProc {
 public:
  uint32_t Exec() override { return 0; }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
  void LoadState(uint32_t version, CMBitReader* a, CMBitReader* b) override;
  void SaveState(CMBitWriter* a, CMBitWriter* b) override;

  uint8_t eventEntry = 0;
  uint8_t areaId = 0;
  uint8_t mapNo = 0;
};
