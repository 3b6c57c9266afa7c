// The list panel of the system menu, its quit confirmation and the options:
// a window frame with a pulsing bar over the selected line.
#pragma once

#include <cstdint>

#include "menu/CMMenuPage.h"
#include "menu/MenuWinFrame.h"

struct CMSprite2D;

// Alpha scale of a pulsing cursor: 0.5 x (16 + p) / 32, p the counter mod 64
// folded back above 31.
float MenuPulseScale(int32_t counter);

class CMMenuListPanel : public CMMenuPanel {
 public:
  // Where the frame and the bar stand from the page root, and the frame size.
  struct Geometry {
    float frameX, frameY;
    int32_t width, height;
    float barX, barY;
  };
  explicit CMMenuListPanel(const Geometry& g) : geometry_(g) {}
  ~CMMenuListPanel() override { Release(); }

  void Create(float depth);
  void SetLine(int32_t line, int32_t count);
  void Layout(float x, float y, float depth) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  void Release();

  int32_t Line() const { return line_; }
  int32_t Width() const { return geometry_.width; }
  const MenuWinFrame& Frame() const { return frame_; }
  CMSprite2D* Bar() const { return bars_[0]; }

 private:
  Geometry geometry_;
  MenuWinFrame frame_;
  CMSprite2D* bars_[2] = {};  // the second is made with the first and stays hidden
  int32_t pulse_ = 0;
  uint8_t line_ = 0, count_ = 0;
};

class CMSystemMenuPanel final : public CMMenuListPanel {
 public:
  CMSystemMenuPanel();
};
class CMQuitConfirmPanel final : public CMMenuListPanel {
 public:
  CMQuitConfirmPanel();
};
class CMOptionsPanel final : public CMMenuListPanel {
 public:
  CMOptionsPanel();
};
