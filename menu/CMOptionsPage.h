// The options page (page 20): the navigation map, the life gauges, the
// message speed and the three volumes, written into the settings and the
// sound manager when the page is left.
#pragma once

#include <cstdint>

#include "menu/CMPanelPage.h"
#include "menu/MenuListPanel.h"

class CMWindowText;

class CMOptionsPage final : public CMPanelPage<CMOptionsPanel> {
 public:
  static constexpr int32_t kRows = 6;
  static constexpr int32_t kMaxChoices = 10;
  struct Row {
    int32_t value;
    int32_t choiceCount;
    int32_t choice[kMaxChoices];  // widget index of each choice
  };

  CMOptionsPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  void ReadSettings();
  void Recolour();
  void Apply();

  CMWindowText* Choice(int32_t row, int32_t k) const;

  uint8_t row = 0;
  int32_t reserved = 0;
  Row rows[kRows] = {};
};
