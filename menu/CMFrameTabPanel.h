// The base of the panels drawn as one window frame with, for most, a tab
// above it for the title: the frame and tab are made, shown, tinted and
// released here, and each panel adds its own layout and sprites.
#pragma once

#include <cstdint>

#include "menu/CMMenuPage.h"
#include "menu/MenuWinFrame.h"

class CMFrameTabPanel : public CMMenuPanel {
 public:
  struct Tint {
    float r, g, b;
  };
  static constexpr Tint kBlue = {0, 0, 0.5f};
  static constexpr Tint kWhite = {1, 1, 1};

  ~CMFrameTabPanel() override;
  CMFrameTabPanel(const CMFrameTabPanel&) = delete;
  CMFrameTabPanel& operator=(const CMFrameTabPanel&) = delete;

  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  const MenuWinFrame& Frame() const { return frame_; }

 protected:
  // Style 2 pieces: the frame starts in frameTint, the tab dark blue.
  CMFrameTabPanel(float depth, Tint frameTint);
  CMFrameTabPanel(float depth, Tint frameTint, float tabDepth);
  void ShowPieces(bool frame, bool tab, int32_t pictureOffset, int32_t layer);

  MenuWinFrame frame_, tab_;
  int32_t counter_ = 0;  // counts layouts; 32 after a change starts the cursor's pulse

 private:
  bool hasTab_;
};
