// Page 42: the HUD's two-answer question box, driven each frame by the
// status rules rather than by the menu manager.
#pragma once

#include <cstdint>

#include "menu/CMMenuPage.h"
#include "menu/MenuWinFrame.h"

class CMHudChoicePage final : public CMMenuPage {
 public:
  CMHudChoicePage();
  ~CMHudChoicePage() override;
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  // The page's own 8-frame fade.
  void Show(uint8_t visible, int32_t style) override;
  // Starts the fade towards shown or hidden without stepping it.
  void Want(bool visible);

  // 0 while undecided, else the confirmed answer 1 or 2.
  static int32_t UpdateChoice(CMHudChoicePage* page);
  static void RefreshColours(CMHudChoicePage* page);

  int32_t width = 0;
  uint8_t cursor = 0;
  uint16_t pulse = 0;
  MenuWinFrame* frame = nullptr;
};
