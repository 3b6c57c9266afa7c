// "event.sc1" texts: the event manager over the text (its top runs), then each
// entry 0..6 started in turn with up to 100 steps of the update and the trigger
// checks, over the recording stand-ins with a scene set and a player. An input
// whose first byte is 0xEC is read as command lines instead: each opcode
// 0..300 with integer, float and string arguments, with or without a scene
// set (bit 0 of the second byte) and a field game process with a field
// (bit 1), over the camera manager and the recording effect manager; bit 2
// puts the rules' player status behind the status commands.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <deque>
#include <memory>

#include "field/CMCameraMngImp.h"
#include "flow/CMEventMng.h"
#include "flow/CMEventScript.h"
#include "flow/COFieldGameProc.h"
#include "iface/CMEventStatus.h"
#include "rules/CMEventStatusImp.h"
#include "rules/CTCharStatus.h"
#include "tests/common/FieldProcDouble.h"
#include "tests/common/RecordingEffects.h"
#include "tests/common/ScriptText.h"
#include "tests/common/SoundMngFake.h"
#include "tests/common/ValObjStandIn.h"
#include "tests/flow/FieldDouble.h"
#include "tests/flow/FieldGameDouble.h"
#include "ui/CMWindowNaviMap.h"

namespace {

// A field at rest that makes the walls the commands ask for, with a
// navigation map.
class FuzzField final : public COQuietFieldDouble {
 public:
  // One for the run: without a window manager it is made without its drawing.
  CMWindow* GetNaviMapWindow() override {
    static CMWindowNaviMap naviMap;
    return &naviMap;
  }
  uint32_t* CreateWall(const VtgVector&, const VtgVector&, int32_t) override {
    walls.push_back(1u);
    return &walls.back();
  }
  std::deque<uint32_t> walls;  // addresses stay while it grows
};

// The field game process the world commands reach.
class FuzzFieldGame final : public FieldGameDouble {
 public:
  COFieldProc* GetField() override { return &field; }
  CMMapData* GetMapData() override { return &mapData; }
  FuzzField field;
  CMMapDataStandIn mapData;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  static bool ready = [] {
    BindSoundMng(MakeSoundMngFake);
    CreateSoundMng();
    CreatePlayerStandIn();
    CreateCameraMng();
    CreateRecordingEffects();
    return true;
  }();
  (void)ready;
  // Bit 1 of the second byte of a command input: with the field game process.
  std::unique_ptr<FuzzFieldGame> game;
  if (size >= 2 && data[0] == 0xEC && (data[1] & 2) != 0) {
    game = std::make_unique<FuzzFieldGame>();
    COFieldGameProc::SetInstance(game.get());
  }
  // Bit 2: the status commands change the rules' player status.
  std::unique_ptr<CTCharStatus> status;
  if (size >= 2 && data[0] == 0xEC && (data[1] & 4) != 0) {
    status = std::make_unique<CTCharStatus>(kPlayerTypeId, 0);
    BindEventStatus(GetPlayerEventStatus);
  }
  bool sceneSet = true;
  std::vector<char> text(data, data + size);
  if (size >= 2 && data[0] == 0xEC) {
    sceneSet = (data[1] & 1) != 0;
    std::string body;
    size_t at = 2;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
      char line[400];
      int op = ((next() << 8) | next()) % 301;
      int n = std::snprintf(line, sizeof line, "%d", op);
      const int args = next() % 9;
      for (int i = 0; i < args && n < 300; ++i) {
        const uint8_t kind = next();
        const int32_t v = static_cast<int32_t>((uint32_t{next()} << 24) | (uint32_t{next()} << 16) |
                                               (uint32_t{next()} << 8) | next());
        if (kind % 3 == 0)
          n += std::snprintf(line + n, sizeof line - n, " %d", v);
        else if (kind % 3 == 1)
          n += std::snprintf(line + n, sizeof line - n, " %d.%u", v % 100000, static_cast<uint32_t>(v) % 1000);
        else
          n += std::snprintf(line + n, sizeof line - n, " \"s%08x\"", static_cast<uint32_t>(v));
      }
      body += line;
      body += '\n';
    }
    const std::string all = ScriptWithHeader(std::string(300, '\n') + "6 1 1\n10\n@1\n" + body + "10\n");
    text.assign(all.begin(), all.end());
  }
  CMEventMng::CreateFromText(text.data(), static_cast<uint32_t>(text.size()));
  CMEventMng* mng = GetEventMng();
  CMEventScript* script = mng->GetScript();
  if (sceneSet) script->CreateSceneSet();
  for (int32_t entry = 0; entry <= 6; ++entry) {
    script->StartEntry(entry);
    // A script that runs on without blocking repeats the same lines in every
    // step: once cut, more steps only cost time.
    for (int step = 0; step < 100 && !script->RanOutOfLines(); ++step) {
      mng->SyncPlayerPosition();
      if (mng->Update() != 0) mng->CheckTriggers(step & 1);
      mng->CheckWatches();
      mng->CheckQueuedEvent();
    }
  }
  CMEventMng::Destroy();
  if (game) COFieldGameProc::SetInstance(nullptr);
  BindEventStatus(nullptr);
  return 0;
}
