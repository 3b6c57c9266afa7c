// The event system's cost per logic step in a full scene (16 zones, 8 moving
// character slots, 128 scene objects, 4 cameras, 16 effect holders) with a
// running entry, and the event manager's creation over a 1 MB scenario,
// which every host creation repeats. Goals: a step under 20 us, a creation
// under 5 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/flow/SimpleStatements.h"
#include "flow/CMEventMng.h"
#include "flow/CMEventSceneSet.h"
#include "flow/CMEventScript.h"
#include "flow/CMScript.h"
#include "tests/common/RecordingEffects.h"
#include "tests/common/ScriptText.h"
#include "tests/common/SoundMngFake.h"
#include "tests/common/ValObjStandIn.h"

namespace {

// Entries at the top; entry 1 waits a frame at a time in a loop, as a scene
// that watches the clock does.
std::string SceneText() {
  return ScriptWithHeader(
      "6 1 1\n10\n"
      "@1\n%n20 = 0\n11 1\n{\n%n20 = %n20+1\n8 2\n}\n10\n");
}

// About 1 MB: 299 labels, each a scene of assignments, waits and commands.
std::string BigText() {
  std::string body = "6 1 1\n6 2 2\n6 3 3\n6 4 4\n6 5 5\n6 6 6\n%n20 = 0\n10\n";
  for (int label = 1; body.size() < 1024 * 1024 - 64; label = label % 299 + 1) {
    body += "@" + std::to_string(label) + "\n\"a scene of the scenario\"\n";
    for (int i = 0; i < 20; ++i)
      body += "%n21 = %n21+" + std::to_string(i) + "\n86 12 " + std::to_string(i) + "\n8 30\n";
    body += "10\n";
  }
  return ScriptWithHeader(body);
}

void BuildScene(CMEventScript* script, std::vector<CTValObjStandIn*>* actors) {
  script->CreateSceneSet();
  CMEventSceneSet* set = script->GetSceneSet();
  for (int i = 0; i < CMEventSceneSet::kZones; ++i) {
    auto* zone = new CTEventZoneSphere;
    zone->SetPosition(VtgVector{100.0f * static_cast<float>(i + 1), 0.0f, 0.0f, 10.0f});
    zone->SetLabel(1);
    zone->SetNeedsConfirm(i % 2 != 0);
    script->ReplaceZone(i, zone);
  }
  for (int i = 0; i < CMEventSceneSet::kCharacters; ++i) {
    auto* actor = new CTValObjStandIn;
    actors->push_back(actor);
    set->characters[i].BindActor(i + 23, actor);
    set->characters[i].MoveTo(VtgVector{50.0f, 0.0f, static_cast<float>(i), 1.0f}, 1 << 30);
  }
  for (int i = 0; i < CMEventSceneSet::kActors; ++i) {
    auto* actor = new CTValObjStandIn;
    actors->push_back(actor);
    set->actors[i].BindActor(i % 100 + 100, actor);
  }
  for (int i = 0; i < CMEventSceneSet::kEffects; ++i)
    set->effects[i].Start(i % 20, VtgVector{0.0f, 0.0f, static_cast<float>(i), 1.0f});
}

void BM_EventStepFullScene(benchmark::State& state) {
  BindSoundMng(MakeSoundMngFake);
  CreateSoundMng();
  CreatePlayerStandIn();
  CreateRecordingEffects();
  std::string text = SceneText();
  CMEventMng::CreateFromText(text.data(), static_cast<uint32_t>(text.size()));
  CMEventMng* mng = GetEventMng();
  std::vector<CTValObjStandIn*> actors;
  BuildScene(mng->GetScript(), &actors);
  mng->StartScenario(1);
  for (auto _ : state) {
    mng->SyncPlayerPosition();
    benchmark::DoNotOptimize(mng->Update());
    benchmark::DoNotOptimize(mng->CheckTriggers(false));
    benchmark::DoNotOptimize(mng->CheckWatches());
    benchmark::DoNotOptimize(mng->CheckQueuedEvent());
  }
  state.SetItemsProcessed(state.iterations());
  // The entry's loop counts every second step: the scene really ran.
  state.counters["loops"] = static_cast<double>(mng->GetScript()->GetVariable('n', 20));
  int live = 0;
  for (auto& effect : mng->GetScript()->GetSceneSet()->effects) live += effect.HasLiveEffect();
  state.counters["effects"] = live;
  CMEventMng::Destroy();
  for (auto* actor : actors) delete actor;
  DestroyRecordingEffects();
  DestroyPlayerStandIn();
  DestroySoundMng();
}
BENCHMARK(BM_EventStepFullScene)->Unit(benchmark::kMicrosecond);

void BM_EventMngCreate1MB(benchmark::State& state) {
  std::string text = BigText();
  for (auto _ : state) {
    CMEventMng::CreateFromText(text.data(), static_cast<uint32_t>(text.size()));
    benchmark::DoNotOptimize(GetEventMng()->GetProgress());
    CMEventMng::Destroy();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EventMngCreate1MB)->Unit(benchmark::kMillisecond);

// Event command lines through the whole set (the dispatcher and the command),
// 10,000 cheap ones: flags, a flag test and a message selection. The goal is
// at least half the rate of BM_SimpleStatements below, in the same run.
void BM_EventCommandLines(benchmark::State& state) {
  BindSoundMng(MakeSoundMngFake);
  CreateSoundMng();
  const int n = 10000;
  std::string body = "6 1 1\n10\n@1\n";
  static const char* kLines[3] = {"243 5 1\n", "244 5\n", "85 0 0 1\n"};
  for (int i = 0; i < n; ++i) body += kLines[i % 3];
  body += "10\n";
  std::string text = ScriptWithHeader(body);
  CMEventMng::CreateFromText(text.data(), static_cast<uint32_t>(text.size()));
  CMEventMng* mng = GetEventMng();
  for (auto _ : state) {
    mng->StartScenario(0);
    benchmark::DoNotOptimize(mng->Update());
  }
  state.SetItemsProcessed(state.iterations() * n);
  CMEventMng::Destroy();
  DestroySoundMng();
}
BENCHMARK(BM_EventCommandLines)->Unit(benchmark::kMicrosecond);

// The interpreter alone, as the script benchmark times it.
void BM_SimpleStatements(benchmark::State& state) { InterpretSimpleStatements(state, 10000); }
BENCHMARK(BM_SimpleStatements)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
