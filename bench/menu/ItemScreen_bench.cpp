// One frame of the item screen (group 4: the pouch grid with all 30 entries
// filled, the information page following the cursor and the condition
// summary; Update, then Draw of both layers into a packet) while the cursor
// steps between two entries. Goal: under 150 us.
#include <benchmark/benchmark.h>

#include "iface/CMParticleMng.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPage.h"
#include "menu/CMMenuState.h"
#include "menu/CMMenuStatus.h"
#include "tests/common/RecordingParticleMng.h"
#include "tests/menu/MenuStatusStandIn.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

void Pad(uint16_t held) {
  const input::ControllerSample s = {menutest::HostButtons(held), input::kStickCentre, input::kStickCentre};
  input::SetScript(&s, 1);
  GetPadMng()->Update();
}

void Frame(VtgContext* ctx) {
  VtgContext__BeginFrame(ctx);
  VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
  CMMenuMng::Update();
  CMMenuMng::Draw(packet, 0);
  CMMenuMng::Draw(packet, 1);
  VtgContext__EndFrame(ctx);
}

void BM_ItemScreenFrame(benchmark::State& state) {
  menutest::TheWorld();
  ResetMenuState();
  CMWindowMng::Create(CMWindowMng::kPlain);
  BindRecordingParticleMng(nullptr);
  CMParticleMng::Create(menutest::TheWorld().names, menutest::kPictureCount, nullptr, nullptr, nullptr, 0);
  menutest::MenuStatusStandIn status;
  for (int e = 0; e < 30; ++e) status.Put(e, 1 + e % 29, e % 29 < 4 ? 10 : 1);
  for (int k = 0; k < 6; ++k) status.SetQuickSlot(k, k);
  status.ailmentA = status.ailmentB = true;
  status.gauge = 250;
  BindMenuStatus(&status);

  VtgContext* ctx = menutest::TheWorld().ctx;
  CMMenuMng::RequestGroup(4);
  for (int i = 0; i < 12; ++i) {
    Pad(0);
    Frame(ctx);
  }
  static constexpr uint16_t kPads[4] = {0x04, 0, 0x01, 0};
  int n = 0;
  for (auto _ : state) {
    Pad(kPads[n++ & 3]);
    Frame(ctx);
    benchmark::ClobberMemory();
  }
  if (CMMenuMng::GetCurrentGroup() != 4 || !CMMenuPage::Find(10)) state.SkipWithError("the item screen closed");
  state.SetItemsProcessed(state.iterations());
  CMMenuMng::Close();
  BindMenuStatus(nullptr);
  ResetMenuState();
  CMParticleMng::Destroy();
  BindParticleMng(nullptr, nullptr);
  CMWindowMng::Destroy();
}
BENCHMARK(BM_ItemScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
