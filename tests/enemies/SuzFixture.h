// The fire bird over the kind field double: its model (the skeleton's named
// nodes, the fire material with one layer), a shadow model and 30 still
// motions in one package, the paletted fire picture in the texture registry,
// a particle manager, a field process that records its draw hook and a world
// whose ground the test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KindFieldDouble.h"
#include "SuzModel.h"
#include "core/Random.h"
#include "enemies/bosses/CTBossSuz.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMEventFlags.h"
#include "iface/CMParticleMng.h"
#include "particles/CMParticleMngImp.h"
#include "platform/GuestMemory.h"
#include "tests/common/EnemyWorldDouble.h"
#include "tests/common/EventFlagsDouble.h"
#include "tests/common/FieldProcDouble.h"
#include "tests/common/FreshTextures.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/PictureWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgMotion.h"
#include "vtg/VtgPicture.h"
#include "vtg/VtgSystem.h"

namespace suz_test {

// The field process: the draw hook it was handed.
struct SuzFieldProc final : COQuietFieldDouble {
  void SetDrawHook(void (*h)(VtgPacket*)) override { hook = h; }
  void (*hook)(VtgPacket*) = nullptr;
};

// The kind world with a ground the test chooses (none, or a height).
struct SuzWorld final : enemies_test::OverKindWorld {
  bool ground = false;
  float groundY = 0;
  uint32_t groundMask = 0;
  bool GroundAt(uint32_t mask, const VtgVector&, float* y) override {
    groundMask = mask;
    if (ground) *y = groundY;
    return ground;
  }
  void SetBossCamera(const VtgVector& e, const VtgVector& d) override {
    eye = e, dir = d;
    ++cameraSets;
  }
  struct Disc {
    std::string model;
    VtgVector at;
    float scale;
    const VtgVector* follow;
    bool linked;  // its link not yet ended
  };
  // The link is the disc's number + 1.
  void* MakeFadingDisc(const char* model, const VtgMatrix&, const VtgVector& at, float scale,
                       const VtgVector* follow) override {
    discs.push_back({model, at, scale, follow, follow != nullptr});
    return follow ? reinterpret_cast<void*>(discs.size()) : nullptr;
  }
  void EndFadingDiscFollow(void* link) override {
    const size_t n = reinterpret_cast<size_t>(link);
    ASSERT_TRUE(n >= 1 && n <= discs.size() && discs[n - 1].linked) << "a link ended twice or never made";
    discs[n - 1].linked = false;
  }
  VtgVector eye{}, dir{};
  int cameraSets = 0;
  std::vector<Disc> discs;
};

struct SuzFlags final : CMEventFlagsDouble {
  bool on[512] = {};
  bool Test(int32_t n) override { return n >= 0 && n < 512 && on[n]; }
  void Set(int32_t n, bool v) override {
    if (n >= 0 && n < 512) on[n] = v;
  }
};

class SuzTest : public testing::Test {
 protected:
  static VtgContext* Context() {
    static auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "suz test context"));
    return ctx;
  }
  void SetUp() override { Build(true, true, 0.5f); }
  void Build(bool shadow, bool firePicture, float motionLength) {
    VtgGe__ResetState();
    VtgContext__Init(Context(), VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
    FreshTextures(Context());
    if (firePicture) {
      pictures = std::make_unique<Pack>(std::vector<writers::PackageEntry>{{writers::kPackGim, "suz_hane_fire", FirePicture(), {}}});
      list = std::make_unique<CMPictureList>();
      list->LoadPackageVramReset(pictures->package.get());
    }
    pack = std::make_unique<Pack>(SuzEntries(shadow, true, motionLength));
    field.world.base.chain = pack->package.get();
    world.base = &field.world;
    BindEnemyWorld(&world);
    SetFieldProc(&proc);
    BindParticleMng(CreateParticleMngImp, DestroyParticleMngImp);
    CMParticleMng::Create(nullptr, 0, nullptr, nullptr, nullptr, 512);
    enemies::SuzCruiseSpeed() = 0.035f;
    SeedRandom();
    BindEventFlags(&flags);
    field.player.at = {-28, 0, 400, 0};
  }
  void TearDown() override {
    suz.reset();
    CMParticleMng::Destroy();
    SetFieldProc(&field.field);
    BindEnemyWorld(&field.world);
    list.reset();
    Pict__SetAllocators(nullptr, nullptr);
    CMTextureMng::Destroy();
    BindEventFlags(nullptr);
  }
  // A bird over the arena centre, 100 up, its set-up state run.
  enemies::CTBossSuz& Make(bool runInit = true) {
    auto* model = static_cast<VtgModelFile*>(CMPackage::FindData(pack->package.get(), "suz_00.vtr"));
    suz = std::make_unique<enemies::CTBossSuz>(model, pack->package.get(), nullptr, "suz", 30);
    suz->SetScale(0.1f, 0.1f, 0.1f);
    suz->position = {-28, -315, 400, 0};
    if (runInit) suz->Update();
    return *suz;
  }
  // The bird at a horizontal distance d from the player, straight along +x.
  void PlaceAt(float d, float y = -300.0f) {
    suz->position.x = field.player.at.x + d;
    suz->position.y = y;
    suz->position.z = field.player.at.z;
  }
  void EndMotion() {
    if (suz->motion) suz->motion->channels[suz->motion->current].flags |= kMotionEnded;
  }

  enemies_test::KindField field;
  SuzWorld world;
  SuzFieldProc proc;
  SuzFlags flags;
  std::unique_ptr<Pack> pictures, pack;
  std::unique_ptr<CMPictureList> list;
  std::unique_ptr<enemies::CTBossSuz> suz;
};

}  // namespace suz_test
