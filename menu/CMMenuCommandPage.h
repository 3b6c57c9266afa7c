// Page 13: the small framed menu of two to four lines above the other pages.
// The pouch page opens it in mode 16 for the picked entry; the technique
// screens use it in mode 17 for a free-form chain. It answers through result.
#pragma once

#include <cstdint>

#include "menu/CMPanelPage.h"
#include "menu/MenuWinFrame.h"

struct CMSprite2D;

class CMMenuCommandPanel final : public CMMenuPanel {
 public:
  CMMenuCommandPanel();
  ~CMMenuCommandPanel() override;
  CMMenuCommandPanel(const CMMenuCommandPanel&) = delete;
  CMMenuCommandPanel& operator=(const CMMenuCommandPanel&) = delete;
  void Create(float depth);
  void Release();
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  void SetWidth(int32_t w);
  // Restarts the pulse.
  void SetCursor(int32_t cursor, int32_t count);
  CMSprite2D* Bar() const { return bar_; }
  CMSprite2D* Twin() const { return twin_; }
  const MenuWinFrame& Frame() const { return frame_; }
  int32_t Width() const { return width_; }
  int32_t pulse = 0;

 private:
  MenuWinFrame frame_;
  CMSprite2D* bar_ = nullptr;
  CMSprite2D* twin_ = nullptr;
  int32_t width_ = 86;
  uint8_t cursor_ = 0, count_ = 0;
};

class CMMenuCommandPage final : public CMPanelPage<CMMenuCommandPanel> {
 public:
  struct Line {
    int32_t group, index;
  };
  CMMenuCommandPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  // Kinds 0 and 1 for the pouch page, 2 for a free-form chain.
  void Setup(int32_t newKind);
  void SetLines(const Line* newLines, int32_t n);
  void SetCursor(int32_t newCursor, int32_t n);

  int32_t kind = 0;
  int32_t result = -1;  // -1 undecided; the line confirmed; 0 after a cancel
  uint8_t cursor = 0;
  uint8_t count = 0;
  Line lines[4] = {};
};
