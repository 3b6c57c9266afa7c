// "event.sc1" texts: the event manager over the text (its top runs), then each
// entry 0..6 started in turn with up to 100 steps of the update and the trigger
// checks, over the recording stand-ins with a scene set and a player.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "actors/ValObjStandIn.h"
#include "flow/CMEventMng.h"
#include "flow/CMEventScript.h"
#include "tests/common/SoundMngFake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  static bool ready = [] {
    BindSoundMng(MakeSoundMngFake);
    CreateSoundMng();
    CreatePlayerStandIn();
    return true;
  }();
  (void)ready;
  std::vector<char> text(data, data + size);
  CMEventMng::CreateFromText(text.data(), static_cast<uint32_t>(size));
  CMEventMng* mng = GetEventMng();
  CMEventScript* script = mng->GetScript();
  script->CreateSceneSet();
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
  return 0;
}
