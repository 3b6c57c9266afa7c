// The help page (page 43): SELECT on a screen of groups 1 to 7 and 11 opens
// it above the other pages with the group's help topics, a list first and
// then a topic's text, nine lines a page.
#pragma once

#include <cstdint>

#include "menu/CMPanelPage.h"
#include "menu/MenuWinFrame.h"

struct CMSprite2D;

class CMMenuHelpPanel final : public CMMenuPanel {
 public:
  static constexpr int32_t kIcons = 5;
  CMMenuHelpPanel();
  ~CMMenuHelpPanel() override;
  // The width is the help width whatever is passed.
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  void SetContent(int32_t cursor, int32_t group, int32_t page);
  void Release();

  const MenuWinFrame& Frame() const { return frame_; }
  CMSprite2D* Icon(int32_t i) const { return i >= 0 && i < kIcons ? icons_[i] : nullptr; }

 private:
  MenuWinFrame frame_;
  CMSprite2D* icons_[kIcons] = {};
  int32_t cursor_ = 0, group_ = 0, page_ = 0;
};

class CMMenuHelpPage final : public CMPanelPage<CMMenuHelpPanel> {
 public:
  static constexpr int32_t kLines = 9;
  CMMenuHelpPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  void OpenHelp() { helpOpen = 1, page = 0; }
  void CloseHelp() { helpOpen = 0; }
  bool IsHelpOpen() const { return helpOpen != 0; }

  CMWindowText* Line(int32_t i) const;
  CMWindowText* Counter() const;

  uint8_t steadyShown = 0;
  uint8_t helpOpen = 0;
  int8_t tableIndex = -1;
  uint8_t page = 0;
  uint8_t pageCount = 1;
  uint8_t cursor = 0;
  uint8_t openTopic = 0;  // 0 the topic list, else topic + 1
  uint8_t topicCount = 0;

 private:
  void SelectTable();
  void Refresh();
  int32_t CurrentGroup() const;
};

// 384 for language indexes 0, 2 and 3, else 464.
int32_t MenuHelpWidth();
