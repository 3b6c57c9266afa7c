// The versus set-up screen (menu group 10): page 26 starts the shared steps,
// 22 and 23 show the elements, 24 and 25 the chains, 27 and 28 the creating
// player's field and time limit, 29 the banner that watches the connection
// and ends the set-up, 30 the guide line. The menu's mode word holds the
// step (22..30). In the final view (mode 30) both consoles show the same
// picture: the creating player's choices on the left.
#pragma once

#include <cstdint>

#include "menu/CMFrameTabPanel.h"
#include "menu/CMMenuPage.h"
#include "menu/CMPanelPage.h"

struct CMSprite2D;
class CMWindowText;

namespace versus {
// Steps of the set-up (the menu's mode word).
enum : int32_t {
  kModeElements = 22,
  kModeElementList = 23,
  kModeChain = 24,
  kModeStart = 25,
  kModeField = 26,
  kModeFieldChosen = 27,
  kModeTime = 28,
  kModeTimeChosen = 29,
  kModeFinal = 30,
};
inline constexpr int32_t kFinalFrames = 90;
inline constexpr int32_t kTimePauseFrames = 15;
// The profile side a page shows: the creating console's on the left.
int32_t LeftSide();
// The list order of the elements: entry k holds element id kElementAt[k].
int32_t ElementAtEntry(int32_t k);
int32_t EntryOfElement(int32_t element);  // 0 when no entry holds it
}  // namespace versus

void RegisterVersusPages();

// Page 26.
class CMVersusStartPanel final : public CMFrameTabPanel {
 public:
  explicit CMVersusStartPanel(float depth) : CMFrameTabPanel(depth, kBlue, depth - 2) {}
  void Layout(float x, float y, float width) override;
  void SetState(int32_t lines) { lines_ = static_cast<uint8_t>(lines), counter_ = 32; }

 private:
  uint8_t lines_ = 1;
};

class CMVersusStartPage final : public CMPanelPage<CMVersusStartPanel> {
 public:
  CMVersusStartPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
};

// Pages 22 (own) and 23 (rival).
class CMVersusElementPanel final : public CMFrameTabPanel {
 public:
  explicit CMVersusElementPanel(float depth);
  ~CMVersusElementPanel() override;
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  void SetState(int32_t cursor, int32_t element, int32_t lines);
  uint8_t Lines() const { return lines_; }
  uint8_t Cursor() const { return cursor_; }
  uint8_t Element() const { return element_; }
  CMSprite2D* Bullet(int32_t k) const { return sprites_[k]; }
  CMSprite2D* Bar() const { return sprites_[5]; }

 private:
  CMSprite2D* sprites_[6] = {};
  uint8_t cursor_ = 0, element_ = 0, lines_ = 1;
};

class CMVersusElementPage : public CMPanelPage<CMVersusElementPanel> {
 public:
  explicit CMVersusElementPage(bool rival = false);
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  CMWindowText* Label(int32_t k) const;  // 0 the title, 1..5 the elements
  uint8_t cursor = 0, element = 0;

 private:
  void Refresh();
  bool rival_;
};

class CMVersusRivalElementPage final : public CMVersusElementPage {
 public:
  CMVersusRivalElementPage() : CMVersusElementPage(true) {}
};

// Pages 24 (own) and 25 (rival).
class CMVersusChainPanel final : public CMFrameTabPanel {
 public:
  CMVersusChainPanel(float depth, bool rival);
  ~CMVersusChainPanel() override;
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  void Refresh();
  int8_t Mark(int32_t i) const { return marks_[i]; }
  uint8_t Steps() const { return steps_; }
  CMSprite2D* Outline(int32_t i) const { return sprites_[1 + i]; }
  CMSprite2D* Fill(int32_t i) const { return sprites_[11 + i]; }

 private:
  CMSprite2D* sprites_[21] = {};
  uint8_t steps_ = 10;
  int8_t marks_[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool rival_;
};

class CMVersusChainPage : public CMPanelPage<CMVersusChainPanel> {
 public:
  explicit CMVersusChainPage(bool rival = false);
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  CMWindowText* Name() const;
  uint8_t chain = 0;

 private:
  bool rival_;
};

class CMVersusRivalChainPage final : public CMVersusChainPage {
 public:
  CMVersusRivalChainPage() : CMVersusChainPage(true) {}
};

// Page 27: the field carousel.
class CMVersusFieldPanel final : public CMFrameTabPanel {
 public:
  explicit CMVersusFieldPanel(float depth);
  ~CMVersusFieldPanel() override;
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  void SetTurn(int32_t dir, int32_t radius);
  int32_t Front() const { return front_; }
  int32_t Angle() const { return angle_; }
  CMSprite2D* Picture(int32_t k) const { return pictures_[k]; }

 private:
  CMSprite2D* pictures_[5] = {};
  int32_t depth_ = 0, angle_ = 0, front_ = 0, radius_ = 0;
  int8_t dir_ = 0, step_ = 0;
};

class CMVersusFieldPage final : public CMPanelPage<CMVersusFieldPanel> {
 public:
  CMVersusFieldPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  CMWindowText* Name() const;
  uint8_t field = 0, startPending = 1;
  int32_t radius = 100;
};

// Page 28: the time limit list.
class CMVersusTimeLimitPanel final : public CMFrameTabPanel {
 public:
  CMVersusTimeLimitPanel(float depth, int32_t width);
  ~CMVersusTimeLimitPanel() override;
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  void SetState(int32_t cursor, int32_t rows) {
    cursor_ = static_cast<uint8_t>(cursor), rows_ = static_cast<uint8_t>(rows), counter_ = 32;
  }
  uint8_t Rows() const { return rows_; }
  CMSprite2D* Bar() const { return bar_; }

 private:
  CMSprite2D* bar_ = nullptr;
  int32_t width_;
  uint8_t cursor_ = 0, rows_ = 4;
};

class CMVersusTimeLimitPage final : public CMPanelPage<CMVersusTimeLimitPanel> {
 public:
  CMVersusTimeLimitPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  CMWindowText* Row(int32_t k) const;  // 1..4
  uint8_t cursor = 0, countdown = 0;
  int32_t width = 112, finalX = 184;
};

// Page 29: side mark, banner, connection watch and the end of the set-up.
class CMVersusBannerPanel final : public CMMenuPanel {
 public:
  explicit CMVersusBannerPanel(float depth);
  ~CMVersusBannerPanel() override;
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  CMSprite2D* Sprite(int32_t k) const { return sprites_[k]; }

 private:
  CMSprite2D* sprites_[6] = {};
  int32_t counter_ = 0;
};

class CMVersusBannerPage final : public CMPanelPage<CMVersusBannerPanel> {
 public:
  CMVersusBannerPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  CMWindowText* LeftName() const;
  CMWindowText* RightName() const;
  int32_t countdown = versus::kFinalFrames;
  uint8_t firstFrame = 1;
};

// Page 30: one guide line while the shared steps run.
class CMVersusGuidePanel final : public CMFrameTabPanel {
 public:
  explicit CMVersusGuidePanel(float depth);
  ~CMVersusGuidePanel() override;
  void Layout(float x, float y, float width) override;
};

class CMVersusGuidePage final : public CMPanelPage<CMVersusGuidePanel> {
 public:
  CMVersusGuidePage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  CMWindowText* Line() const;
  int32_t entry = 0;
  uint8_t firstFrame = 1;
};
