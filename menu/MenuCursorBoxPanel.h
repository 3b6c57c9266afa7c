// A window frame with a pulsing white cursor box over it: the panel of the
// name keyboard and of the name line.
#pragma once

#include <cstdint>

#include "menu/CMMenuPage.h"
#include "menu/MenuWinFrame.h"

struct CMSprite2D;

class MenuCursorBoxPanel : public CMMenuPanel {
 public:
  MenuCursorBoxPanel() = default;
  ~MenuCursorBoxPanel() override { Release(); }
  MenuCursorBoxPanel(const MenuCursorBoxPanel&) = delete;
  MenuCursorBoxPanel& operator=(const MenuCursorBoxPanel&) = delete;

  void SetColour(float r, float g, float b, float a) override;
  void Release();

  const MenuWinFrame& Frame() const { return frame_; }
  CMSprite2D* CursorBox() const { return box_; }

 protected:
  // The frame in white and the box, hidden, boxWidth by 16 just above it.
  void CreateFrameAndBox(float depth, float boxWidth);
  // The box shows only with the frame and when boxShown.
  void ShowFrameAndBox(bool visible, bool boxShown, int32_t pictureOffset, int32_t layer);

  MenuWinFrame frame_;
  CMSprite2D* box_ = nullptr;
  int32_t pulse_ = 0;
};
