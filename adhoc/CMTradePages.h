// The item exchange screen (menu group 12): page 35 lists the player's
// techniques to offer and watches the link and the stick, pages 36 and 37
// show both consoles' offers, pages 38 and 39 ask ready and agree, page 40
// shows the exchange's message steps and polls the save.
#pragma once

#include <cstdint>

#include "menu/CMFrameTabPanel.h"
#include "menu/CMMenuPage.h"
#include "menu/CMPanelPage.h"
#include "menu/CMTechniqueListPage.h"
#include "menu/MenuWinFrame.h"

class CMWindowText;

void RegisterTradePages();

// A window frame with a pulsing cursor bar over one of its rows.
class CMTradePanel final : public CMFrameTabPanel {
 public:
  CMTradePanel(float depth, float width, float height, float barWidth, float barX, float barY);
  ~CMTradePanel() override;
  void SetCursor(int32_t cursor, int32_t rows);
  void SetSize(float width, float height) { width_ = width, height_ = height; }
  void Layout(float x, float y, float depth) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  int32_t Cursor() const { return cursor_; }
  float Width() const { return width_; }
  float Height() const { return height_; }

 private:
  MenuWinFrame bar_;
  float width_, height_, barWidth_, barX_, barY_;
  int32_t cursor_ = 255, rows_ = 0;
};

class CMTradeListPage final : public CMPanelPage<CMTradePanel> {
 public:
  static constexpr int32_t kRows = 6;
  CMTradeListPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  void BuildList();
  // The offer of the entry under the cursor as confirm makes it: 369, 372.
  int32_t Choose();
  const TechniqueListEntry* Current() const;
  CMWindowText* Row(int32_t i) const;

  uint8_t cursor = 0, listPage = 0;
  int32_t count = 0;
  TechniqueListEntry entries[kTechniqueListCapacity] = {};
  uint8_t ownedByElement[5] = {}, keptByElement[5] = {};

 private:
  void Refresh();
};

// Pages 36 (own offers) and 37 (the other console's).
class CMTradeOfferPage final : public CMPanelPage<CMTradePanel> {
 public:
  explicit CMTradeOfferPage(bool peer);
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  void BuildList();
  CMWindowText* Row(int32_t i) const;

  bool peer;
  uint8_t cursor = 0, count = 0;
  TechniqueListEntry entries[3] = {};

 private:
  void Refresh();
  void Input(uint16_t pressed, uint16_t repeat);
};

// Pages 38 (exchange, quit) and 39 (yes, no); 39's end frees the offers and
// releases the power lock.
class CMTradeChoicePage final : public CMPanelPage<CMTradePanel> {
 public:
  explicit CMTradeChoicePage(bool confirm);
  ~CMTradeChoicePage() override;
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  bool confirm;
  uint8_t cursor = 0, entryState = 1;
};

class CMTradeMessagePage final : public CMPanelPage<CMTradePanel> {
 public:
  CMTradeMessagePage();
  ~CMTradeMessagePage() override;
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  void SetStepTexts();
  CMWindowText* Line(int32_t i) const;
  bool FullyHidden() const { return shown == 0 && target == 0; }

  int32_t slide = 0, targetX = 0, targetY = 224;
  uint8_t entryState = 1;
};
