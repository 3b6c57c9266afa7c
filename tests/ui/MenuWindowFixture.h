// The menus' tests' world: the menu-mode window manager over a texture pack of
// four flat white pictures in place of the menu pictures (so a part shows in
// its own colour), the links' and the sound manager's stand-ins, and pad 0
// driven by hand.
#pragma once

#include <cstring>
#include <vector>

#include "core/CMPadMng.h"
#include "tests/common/MenuWindowLinksStandIn.h"
#include "tests/common/SoundMngFake.h"
#include "tests/ui/UiFixture.h"
#include "tools/writers/PictureWriter.h"

namespace uitest {

inline std::vector<uint8_t> FlatGim(uint16_t w, uint16_t h, uint32_t rgba) {
  return writers::WriteFlatGim(w, h, rgba);
}

class MenuWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    TheWorld().Write("dvdtest/MainMenu_usa.tex", writers::WriteTexturePack({{"panels", FlatGim(256, 256, 0xFFFFFFFF)},
                                                                            {"bars", FlatGim(256, 64, 0xFFFFFFFF)},
                                                                            {"rings", FlatGim(64, 64, 0xFFFFFFFF)},
                                                                            {"wheel", FlatGim(64, 64, 0xFFFFFFFF)}}));
    CMWindowMng::Create(CMWindowMng::kMenu);
    ASSERT_NE(GetWindowMng(), nullptr);
    ResetMenuWindowStandIn();
    BindSoundMng(MakeSoundMngFake);
    CreateSoundMng();
    Release();
  }
  void TearDown() override {
    Release();
    DestroySoundMng();
    CMWindowMng::Destroy();
  }
  // Pad 0 for the next step: newly pressed buttons and repeat directions.
  static void Press(uint16_t pressed, uint16_t repeat = 0) {
    CMPadState* pad = GetPadState(0);
    pad->buttons.pressed = pressed;
    pad->directions.pressed = pressed;
    pad->directions.repeat = repeat;
  }
  static void Release() { Press(0, 0); }
  static int32_t LastSe() { return GetSoundMngFake() ? GetSoundMngFake()->lastSe : -1; }
};

}  // namespace uitest
