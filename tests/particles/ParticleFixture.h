// A manager over a texture registry of the test's own, a recording world
// double in place of the field, and the particle messages collected.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "graphics/CMTexNameList.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMParticleMng.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleBehaviours.h"
#include "particles/ParticleLog.h"
#include "platform/GuestMemory.h"
#include "tests/common/LogLines.h"
#include "tests/common/ParticleWorldDouble.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tools/writers/TexelCommands.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgSystem.h"
#include "vtg/VtgTexCache.h"

namespace ptest {

// The field's switches, set by hand, and a screen that shows a point at its
// own x and y: what every world double of the particles' tests answers alike.
class SwitchedWorld : public CMParticleWorldDouble {
 public:
  bool HasField() override { return field; }
  bool SecondListBusy() override { return secondBusy; }
  bool EffectsEnabled() override { return enabled; }
  bool EffectsPaused() override { return paused; }
  bool WorldToScreen(const VtgVector& at, int32_t* x, int32_t* y, float* depth) override {
    *x = int32_t(at.x), *y = int32_t(at.y), *depth = at.z;
    return true;
  }

  bool field = true, secondBusy = false, enabled = true, paused = false;
};

// The field as the particles see it; every answer set by hand.
class TestWorld final : public SwitchedWorld {
 public:
  bool GroundBelow(const VtgVector& at, bool water, ParticleGroundHit* hit) override {
    hit->point = {at.x, water ? waterY : floorY, at.z, 1.0f};
    hit->normal = floorNormal;
    return water ? ground && hasWater : ground;
  }
  int32_t MapNumber() override { return map; }
  const VtgVector* PlayerPosition() override { return &player; }
  void RequestScreenGrab() override { ++grabs; }
  bool PlayerDown() override { return playerDown; }

  bool ground = true, playerDown = false;
  bool hasWater = true;
  int32_t map = 0;
  float floorY = 0.0f, waterY = 0.0f;
  VtgVector floorNormal{0.0f, -1.0f, 0.0f, 0.0f};
  int grabs = 0;
  VtgVector player{0, 0, 0, 1};
};

// Two-colour test pictures (A8B8G8R8), so that a draw that samples the wrong
// picture or the wrong texels shows it: white on the left, green from
// column 8 (or from the column given).
inline uint32_t WhiteThenGreen(int32_t x, int32_t) { return x < 8 ? 0xFFFFFFFFu : 0xFF00FF00u; }
// White in the top-left 10 x 10 texels, blue elsewhere.
inline uint32_t WhiteCornerOnBlue(int32_t x, int32_t y) { return x < 10 && y < 10 ? 0xFFFFFFFFu : 0xFFFF0000u; }

// How many pixels of the region x0 <= x < x1, y0 <= y < y1 show each tone of
// WhiteThenGreen, over whatever background.
struct Tones {
  int white = 0, green = 0;
};
inline Tones ProbeTones(int x0, int y0, int x1, int y1) {
  Tones t;
  for (int y = std::max(y0, 0); y < std::min(y1, 272); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, 480); ++x) {
      const uint32_t c = getest::Pixel(x, y);
      const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
      t.white += r > 0x80 && g > 0x80 && b > 0x80;
      t.green += g > r + 0x40 && g > b + 0x40;
    }
  return t;
}

using ParticleLogLines = testutil::LogLines<SetParticleLogSink>;
inline std::vector<std::string>& Messages() { return ParticleLogLines::Lines(); }

// Puts fn in a kind's slot for one scope.
class BehaviourSwap {
 public:
  BehaviourSwap(uint8_t kind, ParticleBehaviour fn) : kind_(kind), old_(SwapParticleBehaviour(kind, fn)) {}
  ~BehaviourSwap() { SwapParticleBehaviour(kind_, old_); }

 private:
  uint8_t kind_;
  ParticleBehaviour old_;
};

class Particles : public testing::Test {
 protected:
  void SetUp() override {
    static auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "particle test context"));
    VtgGe__ResetState();
    VtgContext__Init(ctx, VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
    CMTextureMng::Create(ctx);
    ParticleLogLines::Catch();
    SetParticleWorld(&world);
    ResetParticleKindMessages();
    BindParticleMng(CreateParticleMngImp, DestroyParticleMngImp);
    // Every frame sees the registry's pictures, unless a test gave it a
    // table of its own.
    drawtest::FrameTextures() = [](VtgContext* frame) {
      // The registry's table moves as it grows; the last one bound is ours.
      static VtgTextureEntry* bound = nullptr;
      CMTextureMng* textures = CMTextureMng::Get();
      VtgTextureEntry* table = frame->texTable.get();
      if (!textures || (table && table != bound && table != textures->GetEntry(0))) return;
      bound = textures->GetEntry(0);
      VtgContext__SetTextureTable(frame, bound, textures->GetCount());
    };
  }
  void TearDown() override {
    drawtest::FrameTextures() = nullptr;
    CMParticleMng::Destroy();
    SetParticleWorld(nullptr);
    ParticleLogLines::Release();
    CMTextureMng::Destroy();
  }

  // A white picture of w x h registered under the name, or one whose texels
  // (A8B8G8R8) a function gives.
  uint32_t AddTexture(const char* name, uint16_t w, uint16_t h, uint32_t (*texel)(int32_t x, int32_t y) = nullptr) {
    char* text = static_cast<char*>(guest::ReserveRam(uint32_t(std::strlen(name) + 1), 4, "particle test name"));
    std::strcpy(text, name);
    auto* tex = static_cast<VtgTexture*>(guest::ReserveRam(sizeof(VtgTexture), 16, "particle test texture"));
    new (tex) VtgTexture{};
    tex->width = w, tex->height = h;
    // Uploaded white texels, so the draws find an image to sample.
    uint32_t lw = 0, lh = 0;
    while ((1u << lw) < w) ++lw;
    while ((1u << lh) < h) ++lh;
    const uint32_t bytes = 4u << (lw + lh);
    auto* texels = static_cast<uint8_t*>(guest::ReserveRam(bytes, 16, "particle test texels"));
    std::memset(texels, 0xFF, bytes);
    if (texel)
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t c = texel(x, y);
          std::memcpy(texels + 4 * (size_t(y) << lw) + 4 * size_t(x), &c, 4);
        }
    writers::SetTexelCommands(tex, guest::ToGuest(texels), lw, lh);
    CMTextureMng* reg = CMTextureMng::Get();
    const uint32_t slot = reg->AllocSlot();
    reg->GetEntry(slot)->owner = guest::ToGuest(text);
    reg->GetEntry(slot)->texture = Ptr32<VtgTexture>(tex);
    if (drawtest::FrameTextures()) drawtest::FrameTextures()(drawtest::FrameContext());
    return slot;
  }

  // A texture-name list in guest memory; page 3 unless given.
  CMTexNameEntry* Names(const std::vector<const char*>& names, uint32_t page = 3) {
    auto* list = static_cast<CMTexNameEntry*>(
        guest::ReserveRam(uint32_t(sizeof(CMTexNameEntry) * (names.size() + 1)), 8, "particle test names"));
    for (size_t i = 0; i < names.size(); ++i) {
      char* text = static_cast<char*>(guest::ReserveRam(uint32_t(std::strlen(names[i]) + 1), 4, "particle name"));
      std::strcpy(text, names[i]);
      list[i].name = text;
      list[i].word = page;
    }
    list[names.size()].name = Ptr32<const char>(kTexNameEnd);
    return list;
  }

  // A manager whose texture names 0 to `last` all name one white picture of
  // w x h, on the texture page given.
  CMParticleMngImp* MakeWithPictureUpTo(int32_t last, const char* name, uint16_t w, uint16_t h, int32_t poolSize = 256,
                                        uint32_t page = 3) {
    AddTexture(name, w, h);
    return Make(poolSize, Names(std::vector<const char*>(size_t(last) + 1, name), page), last + 1);
  }

  CMParticleMngImp* Make(int32_t poolSize = 256, const CMTexNameEntry* names = nullptr, int32_t count = 0) {
    CMParticleMng::Create(names, count, nullptr, &viewDirection, &eye, poolSize);
    return CMParticleMngImp::Instance();
  }

  // A manager whose texture name `set` is a picture of w x h, as AddTexture
  // makes it, the names before it absent.
  CMParticleMngImp* MakeWithPicture(const char* name, uint16_t w, uint16_t h,
                                    uint32_t (*texel)(int32_t x, int32_t y) = nullptr, int32_t set = 0,
                                    int32_t poolSize = 256) {
    AddTexture(name, w, h, texel);
    std::vector<const char*> names(size_t(set) + 1, "absent");
    names[size_t(set)] = name;
    return Make(poolSize, Names(names), set + 1);
  }

  TestWorld world;
  VtgVector viewDirection{0, 0, 1, 0};
  VtgVector eye{0, 0, -100, 1};
};

// A picture test's fixture: the manager's eye stands where the draw
// fixture's frame camera does, so the draws that face the eye face the
// picture's camera.
template <class Base>
class FrameCameraEye : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    this->eye = {0, 0, 0, 1};
  }
};

}  // namespace ptest
