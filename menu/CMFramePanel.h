// A panel that is one window frame of a fixed size, laid out at an offset
// from the panel's place: the world map's frame and information box and
// the message list.
#pragma once

#include <cstdint>

#include "menu/CMMenuPage.h"
#include "menu/MenuWinFrame.h"

class CMFramePanel final : public CMMenuPanel {
 public:
  CMFramePanel(int32_t style, float depth, float dx, float dy, float width, float height)
      : dx_(dx), dy_(dy), width_(width), height_(height) {
    CreateMenuWinFrame(&frame_, style, depth);
  }
  ~CMFramePanel() override { ReleaseMenuWinFrame(&frame_); }
  CMFramePanel(const CMFramePanel&) = delete;
  CMFramePanel& operator=(const CMFramePanel&) = delete;

  void Layout(float x, float y, float) override { LayoutMenuWinFrame(&frame_, x + dx_, y + dy_, width_, height_); }
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override {
    ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  }
  void SetColour(float r, float g, float b, float a) override { SetMenuWinFrameColour(&frame_, r, g, b, a); }
  const MenuWinFrame& Frame() const { return frame_; }

 private:
  MenuWinFrame frame_;
  float dx_, dy_, width_, height_;
};
