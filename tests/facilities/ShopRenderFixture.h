// Rendered facility frames: the widgets' sprites resolve their texture sets
// through the field's texture-name list, as in the game, and draw the
// pictures of the sample disc's field pack through our graphics engine.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/FieldTexNames.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMSpriteDraw.h"
#include "graphics/CMTexNameList.h"
#include "graphics/CMTexRegistry.h"
#include "tests/common/VramFrame.h"
#include "tests/facilities/ShopDialogueFixture.h"
#include "tests/menu/SamplePictures.h"

#ifdef VOSK_SAMPLE_FILES

namespace shoptest {

// The field's particle, effect and HUD names in one list closed by the end
// marker, made once.
inline const CMTexNameEntry* FieldNames(int32_t* count) {
  static std::vector<CMTexNameEntry> list = [] {
    std::vector<CMTexNameEntry> out;
    auto add = [&out](const FieldTexName* t, int32_t n) {
      for (int32_t i = 0; i < n; ++i) {
        char* text = new char[std::strlen(t[i].name) + 1];
        std::strcpy(text, t[i].name);
        out.push_back({Ptr32<const char>(text), t[i].group});
      }
    };
    add(kFieldParticleTexNames, 89);
    add(kFieldEffectTexNames, 263);
    add(kFieldHudTexNames, 117);
    out.push_back({Ptr32<const char>(kTexNameEnd), 0});
    return out;
  }();
  *count = static_cast<int32_t>(list.size()) - 1;
  return list.data();
}

class ShopRenderTest : public ShopDialogueTest {
 protected:
  void SetUp() override {
    ShopDialogueTest::SetUp();
    int32_t count = 0;
    const CMTexNameEntry* names = FieldNames(&count);
    CMParticleMng::Destroy();
    BindRecordingParticleMng(nullptr);
    CMParticleMng::Create(names, count, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(Sprites(), nullptr);
    const std::string to = menutest::TheWorld().usrdir + "/mapdata/joutyu01_usa_tex.lzs";
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(VOSK_SAMPLE_FILES "/mapdata/joutyu01_usa_tex.lzs", to,
                               std::filesystem::copy_options::overwrite_existing);
    package_ = new CMPackage("mapdata/joutyu01_usa_tex.lzs", nullptr);
    pictures_ = new CMPictureList;
    pictures_->LoadPackage(package_);
    if (CMTextureMng* textures = CMTextureMng::Get()) textures->PublishTable();
  }
  void TearDown() override {
    delete pictures_;
    delete package_;
    ShopDialogueTest::TearDown();
  }

  // Every visible facility sprite (layer 0) into a cleared 8888 frame.
  void Render() {
    VtgContext* ctx = menutest::TheWorld().ctx;
    VtgContext__BeginFrame(ctx);
    VtgPacket* packet = VtgPacket__Create(ctx, 3.0f);
    const std::vector<const CMSprite2D*> list = Sprites()->Sprites();
    DrawSpriteLayer(packet, list.data(), static_cast<int32_t>(list.size()), 0, menutest::SampleSlotOf, pictures_);
    VtgContext__EndFrame(ctx);
    RunFrameIntoVram(ctx);
  }
  static uint32_t Pixel(int x, int y) { return VramPixel(x, y) & 0xFFFFFF; }
  bool HasPicture(const char* name) const { return CMPictureList::FindSlotOrNone(pictures_, name) >= 0; }

  CMPackage* package_ = nullptr;
  CMPictureList* pictures_ = nullptr;
};

// The facility pictures' colours as the frame buffer holds them (ABGR).
// Textured pieces land a pixel right of and below their sprite's place, as
// the 2D draw puts them; untextured fills at it.
inline constexpr uint32_t kFrameEdge = 0xC0F0F8;    // #f8f0c0
inline constexpr uint32_t kFrameFill = 0x602818;    // #182860
inline constexpr uint32_t kDigitCursor = 0x28C8FF;  // #ffc828
inline constexpr uint32_t kPlateKind0 = 0x285A96;   // #965a28
// Box B's frame and fill, drawn see-through over the money box's.
inline constexpr uint32_t kBoxBEdge = 0xB3DAE0;
inline constexpr uint32_t kBoxBFill = 0x66392C;

}  // namespace shoptest

#endif
