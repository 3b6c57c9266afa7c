// The world map's information box (page 17): the text of the discovered
// place the map's cursor is near, faded in while there is one.
#pragma once

#include <cstdint>

#include "menu/CMFramePanel.h"
#include "menu/CMPanelPage.h"
#include "menu/MenuWinFrame.h"

class CMWindowText;

// Point p's texts are message group 63 + p in pages of `lines` lines; the
// state byte's low 7 bits choose the page (page 0, which only a damaged
// save holds, reads as page 1).
int32_t WorldMapInfoMessageIndex(int32_t state, int32_t lines, int32_t line);

class CMWorldMapInfoPage final : public CMPanelPage<CMFramePanel> {
 public:
  CMWorldMapInfoPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  void Refresh(int32_t p);

  int32_t LineCount() const { return lines_; }
  CMWindowText* Line(int32_t i) const;

  int32_t shownPoint = 99;  // 99 before the first refresh, 255 none

 private:
  int32_t lines_ = 0;
};
