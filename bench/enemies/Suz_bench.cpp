// One frame of the fire bird circling the player: its flight, think step,
// motion, 16 feather bones on the tail chain, fire colour, and the shadow
// pass built into a frame's list (logic and list building, not the raster).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/Random.h"
#include "enemies/bosses/CTBossSuz.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMParticleMng.h"
#include "particles/CMParticleMngImp.h"
#include "platform/GuestMemory.h"
#include "tests/common/EnemyWorldDouble.h"
#include "tests/common/FreshTextures.h"
#include "tests/enemies/EnemyWorldDouble.h"
#include "tests/enemies/SuzModel.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPicture.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgSystem.h"

namespace {

// The hooks hand out pointers to this object's own members, so it must stay alive for as long as
// it is bound as the enemy world.
struct World final : CMEmptyEnemyWorldDouble {
  // The hero where the bird's arena puts it.
  World() { player.at = {-28, -215, 400, 0}; }
  enemies_test::PointObj player;
  CMPackage* chain = nullptr;
  uint8_t gates[12] = {};
  const VtgVector* PlayerPosition() override { return &player.at; }
  float PlayerFacingYawFrom(const VtgVector& p) override { return p.w; }
  CMPackage* PackageChain() override { return chain; }
  CTObj* PlayerObject() override { return &player; }
  // An index outside 0 to 11 gets null instead of a pointer past the array.
  uint8_t* SoundGate(int32_t n) override { return n >= 0 && n < 12 ? &gates[n] : nullptr; }
};

void BM_Suz(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the memory is reserved once and only initialised again.
  static auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "suz bench context"));
  VtgGe__ResetState();
  VtgContext__Init(ctx, VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
  FreshTextures(ctx);
  SeedRandom();
  {
    // This inner scope ends before the picture allocators are reset and the texture manager is
    // destroyed, so the packs and the list go while both are still in place.
    suz_test::Pack pictures({{writers::kPackGim, "suz_hane_fire", suz_test::FirePicture(), {}}});
    auto list = std::make_unique<CMPictureList>();
    list->LoadPackageVramReset(pictures.package.get());
    suz_test::Pack pack(suz_test::SuzEntries(true, true, 1.0f));
    World world;
    world.chain = pack.package.get();
    BindEnemyWorld(&world);
    BindParticleMng(CreateParticleMngImp, DestroyParticleMngImp);
    // The bird's shadow is a particle, so the manager is created before the bird and destroyed
    // after it.
    CMParticleMng::Create(nullptr, 0, nullptr, nullptr, nullptr, 2048);
    auto* model = static_cast<VtgModelFile*>(CMPackage::FindData(pack.package.get(), "suz_00.vtr"));
    auto suz = std::make_unique<enemies::CTBossSuz>(model, pack.package.get(), nullptr, "suz", 30);
    suz->SetScale(0.1f, 0.1f, 0.1f);
    // 128 from the hero along x, 85 along y and level with him in z.
    suz->position = {100, -300, 400, 0};
    suz->Update();  // set-up
    // Forced only after the set-up update, so that the timed frames start out circling.
    suz->state = enemies::CTBossSuz::kCircle;
    suz->m_fMoveSpeed = 10;
    if (CTParticleBase* s = suz->m_pShadow.Get()) s->m_nFlags |= PF_VISIBLE;
    suz->m_aTargetColour[0] = 0.2f;  // the fire colour keeps fading for a while
    uint32_t frame = 0;
    for (auto _ : state) {
      VtgContext__BeginFrame(ctx);
      suz->Update();
      VtgPacket* packet = VtgPacket__Create(ctx, -2.0f);
      enemies::DrawSuzShadowHook(packet);
      VtgContext__EndFrame(ctx);
      // Each gate counts down one per frame and stops at 0; without the test the unsigned byte
      // would wrap to 255.
      for (uint8_t& g : world.gates)
        if (g) --g;
      // The target flips every 64 frames so that the fade always gets a new goal: 0.2 becomes 1.0
      // at frame 64 and 0.2 again at frame 128. Only the first channel is read, and all three are
      // set from it.
      if (++frame % 64 == 0) {
        const float t = suz->m_aTargetColour[0];
        suz->m_aTargetColour[0] = suz->m_aTargetColour[1] = suz->m_aTargetColour[2] = t < 0.5f ? 1.0f : 0.2f;
      }
      benchmark::DoNotOptimize(suz->position);
    }
    // The bird goes first, while its particle manager, enemy world and package still exist.
    suz.reset();
    CMParticleMng::Destroy();
    BindEnemyWorld(nullptr);
    list.reset();
  }
  Pict__SetAllocators(nullptr, nullptr);
  CMTextureMng::Destroy();
}
BENCHMARK(BM_Suz)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
