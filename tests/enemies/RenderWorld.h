// What the sample kinds' render tests share: an enemy world that lends its
// package chain and nothing else, a frame drawn with the kinds' pictures
// loaded, and the colour sums of a drawn frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "EnemyView.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMEnemyWorld.h"
#include "platform/ge/GeImage.h"
#include "tests/common/EnemyWorldDouble.h"
#include "tests/common/FreshTextures.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgPicture.h"

namespace enemies_test {

struct RenderWorld final : CMEmptyEnemyWorldDouble {
  CMPackage* chain = nullptr;
  const VtgVector* PlayerPosition() override { return nullptr; }
  float PlayerFacingYawFrom(const VtgVector&) override { return 0; }
  CMPackage* PackageChain() override { return chain; }
};

// One frame on a fresh texture registry with the picture packs loaded and
// the models bound to them: `setUp` runs once the pictures are published (the
// kinds' colour steps), `draw` under the camera from the eye along dir. The
// pictures and the registry go again before it returns.
inline ge::Image RenderWithPictures(getest::Guest& mem, const std::vector<CMPackage*>& picturePacks,
                                    const std::vector<VtgModelFile*>& models, const VtgVector& eye,
                                    const VtgVector& dir, const std::function<void()>& setUp,
                                    const std::function<void(VtgPacket*)>& draw) {
  drawtest::Frame frame{mem};
  FreshTextures(frame.ctx);
  ge::Image image;
  {
    std::vector<std::unique_ptr<CMPictureList>> lists;
    for (CMPackage* pack : picturePacks) {
      lists.push_back(std::make_unique<CMPictureList>());
      lists.back()->LoadPackage(pack);
    }
    CMPictureList::PublishTextures();
    CMTextureMng* registry = CMTextureMng::Get();
    for (VtgModelFile* m : models) VtgModelFile__BindTextures(m, registry->GetEntry(0), registry->GetCount());
    setUp();
    LookFrom(frame, eye, dir);
    draw(frame.packet);
    image = frame.Render();
    while (!lists.empty()) lists.pop_back();  // the last loaded goes first
  }
  Pict__SetAllocators(nullptr, nullptr);
  CMTextureMng::Destroy();
  return image;
}

// Red and blue channel sums of the drawn pixels (all but the background)
// in columns [x0, x1).
struct Tint {
  uint64_t red = 0, blue = 0, drawn = 0;
};
inline Tint TintOf(const ge::Image& img, uint32_t x0, uint32_t x1) {
  Tint t;
  for (uint32_t y = 0; y < 272; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      const uint8_t* p = &img.rgba[(y * 480 + x) * 4];
      if (p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x30) continue;
      t.red += p[0], t.blue += p[2], ++t.drawn;
    }
  return t;
}

}  // namespace enemies_test
