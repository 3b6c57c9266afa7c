// One frame of the versus set-up screen (group 10), Update and Draw of both
// layers: with the field carousel turning under a held RIGHT (aim 200 us),
// and with the three-panel ring moving under a held RIGHT.
#include <benchmark/benchmark.h>

#include <optional>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/CMConnectPages.h"
#include "adhoc/CMVersusPages.h"
#include "adhoc/NetNotice.h"
#include "core/CMPadMng.h"
#include "flow/CMMenuLinks.h"
#include "iface/CMParticleMng.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuState.h"
#include "platform/Adhoc.h"
#include "rules/CMVersusRecords.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"
#include "tests/adhoc/StandingSession.h"
#include "tests/common/RecordingParticleMng.h"
#include "tests/menu/BoundPlayer.h"
#include "tests/menu/MenuRun.h"
#include "tests/menu/MenuWorld.h"
#include "ui/CMWindowMng.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// The menu world, a player with chain 0 in slot 0, and a session that
// stands still under the pages (the link runs no pairs, so every frame
// counts as one in which a pair ran).
struct World {
  World() {
    menutest::OpenMenuScreens();
    player.emplace();
    RegisterAdhocPages();
    stack = air.AddStack();
    adhoctest::HoldStandingSession(stack);
    CreateVersusProfile();
  }
  ~World() {
    CMMenuMng::Close();
    CMAdhoc::Destroy();
    CMAdhocLink::SetEnv(CMAdhocLink::DefaultEnv());
    FreeVersusProfile();
    hud::GetState().playerStatus = nullptr;
    player.reset();
    menutest::CloseMenuScreens();
  }
  hostadhoc::FakeAir air;
  hostadhoc::Stack* stack = nullptr;
  std::optional<menutest::BoundPlayer> player;
};

void Frame(uint16_t held) {
  VtgContext* ctx = menutest::TheWorld().ctx;
  VtgContext__BeginFrame(ctx);
  VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
  menutest::HoldPad(held);
  CMMenuMng::Update();
  CMMenuMng::Draw(packet, 0);
  CMMenuMng::Draw(packet, 1);
  VtgContext__EndFrame(ctx);
}

void BM_VersusFieldCarouselFrame(benchmark::State& state) {
  World world;
  CMMenuMng::SetFlags(kMenuFlagVersusSetup);
  CMMenuMng::RequestGroup(10);
  for (int i = 0; i < 20; ++i) Frame(0);
  CMMenuMng::SetFocus(27);
  CMMenuMng::SetMode(versus::kModeField);
  // The creator's exchanged pad holds RIGHT: the carousel never rests.
  GetPadMng()->SetExternalButtons(2, kPadRight);
  for (int i = 0; i < 20; ++i) Frame(0);
  auto* page = static_cast<CMVersusFieldPage*>(CMMenuPage::Find(27));
  const int32_t before = page ? page->panel->Angle() : 0;
  Frame(0);
  if (!page || page->panel->Angle() == before) state.SkipWithError("the carousel stood still");
  for (auto _ : state) {
    Frame(0);
    benchmark::ClobberMemory();
  }
  if (CMMenuMng::GetCurrentGroup() != 10 || CMMenuMng::GetMode() != versus::kModeField)
    state.SkipWithError("the field choice closed");
}
BENCHMARK(BM_VersusFieldCarouselFrame)->Unit(benchmark::kMicrosecond);

void BM_VersusRingFrame(benchmark::State& state) {
  World world;
  CMMenuMng::SetFlags(kMenuFlagVersusSetup);
  CMMenuMng::RequestGroup(10);
  for (int i = 0; i < 20; ++i) Frame(0);
  for (auto _ : state) {
    Frame(kPadRight);
    benchmark::ClobberMemory();
  }
  if (CMMenuMng::GetCurrentGroup() != 10 || CMMenuMng::GetMode() < versus::kModeElements ||
      CMMenuMng::GetMode() > versus::kModeStart)
    state.SkipWithError("the ring closed");
}
BENCHMARK(BM_VersusRingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
