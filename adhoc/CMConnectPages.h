// The connection screen (menu group 9): page 31 starts the link and watches
// the session, page 32 chooses, lists groups and asks yes or no, pages 33 and
// 34 explain what happens; page 41, the network notice, is the group's last.
// Every text comes from a pair of message groups, the exchange's 12 above
// the versus one.
#pragma once

#include <cstdint>

#include "menu/CMFrameTabPanel.h"
#include "menu/CMMenuPage.h"
#include "menu/CMPanelPage.h"
#include "menu/MenuWinFrame.h"

class CMWindowText;
struct CMSprite2D;

namespace connect {
// Message group of pair k (0..11): 102 + k, or 114 + k with menu flag 64.
int32_t Group(int32_t k);
}  // namespace connect

// The pages' makers into the menus' page table.
void RegisterAdhocPages();

class CMConnectEntryPanel final : public CMFrameTabPanel {
 public:
  explicit CMConnectEntryPanel(float depth);
  ~CMConnectEntryPanel() override;
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  void SetMode(int32_t mode) { mode_ = static_cast<int8_t>(mode), counter_ = 32; }
  int8_t Mode() const { return mode_; }
  const MenuWinFrame& Bar() const { return bar_; }

 private:
  MenuWinFrame bar_;
  int8_t mode_ = 0;
};

class CMConnectEntryPage final : public CMPanelPage<CMConnectEntryPanel> {
 public:
  enum Label { kTitle = 1, kName, kLevel, kCaption, kGroupName, kCount };
  CMConnectEntryPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  CMWindowText* Text(int32_t label) const;
  uint8_t displayMode = 255;
};

class CMConnectListPanel final : public CMFrameTabPanel {
 public:
  explicit CMConnectListPanel(float depth);
  ~CMConnectListPanel() override;
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  void SetState(int32_t mode, int32_t cursor, int32_t count);
  int8_t Mode() const { return mode_; }
  int8_t Cursor() const { return cursor_; }
  CMSprite2D* Bar() const { return bar_; }

 private:
  CMSprite2D* bar_ = nullptr;
  int8_t mode_ = -1, cursor_ = -1, count_ = 2;
};

class CMConnectListPage final : public CMPanelPage<CMConnectListPanel> {
 public:
  static constexpr int32_t kLines = 8;
  CMConnectListPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  CMWindowText* Line(int32_t i) const;
  CMWindowText* Title() const;
  CMWindowText* Counter() const;
  uint8_t mode = 255, cursor = 255, listPage = 0;

 private:
  void Rebuild(int32_t newMode);
};

// Pages 33 (the guide, 8 lines) and 34 (the status, 7 lines).
class CMConnectTextPanel final : public CMFrameTabPanel {
 public:
  CMConnectTextPanel(float depth, bool status);
  void Layout(float x, float y, float width) override;
  void SetMode(int32_t mode) { mode_ = static_cast<int8_t>(mode), counter_ = 32; }

 private:
  bool status_;
  int32_t height_;
  int8_t mode_ = 0;
};

class CMConnectGuidePage final : public CMPanelPage<CMConnectTextPanel> {
 public:
  static constexpr int32_t kLines = 8;
  CMConnectGuidePage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  CMWindowText* Line(int32_t i) const;
  uint8_t mode = 0;
};

class CMConnectStatusPage final : public CMPanelPage<CMConnectTextPanel> {
 public:
  static constexpr int32_t kLines = 7;
  CMConnectStatusPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  CMWindowText* Line(int32_t i) const;
  uint8_t mode = 255;
};

class CMNetNoticePanel final : public CMFrameTabPanel {
 public:
  explicit CMNetNoticePanel(float depth) : CMFrameTabPanel(depth, kWhite) {}
  void Layout(float x, float y, float width) override;
};

// Page 41: one network notice at a time, faded in, counted down, faded out.
class CMNetNoticePage final : public CMPanelPage<CMNetNoticePanel> {
 public:
  static constexpr int32_t kLines = 5;
  CMNetNoticePage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  CMWindowText* Line(int32_t i) const;  // 0..4, at y 112 + 16 i
  uint8_t shownCode = 0;
};
