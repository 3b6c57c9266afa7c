// The system menu (group 8): page 18 lists save, load, name, options and
// quit and runs the data menu's save-data utility while it hides itself;
// page 44 confirms quitting.
#pragma once

#include <cstdint>

#include "menu/CMPanelPage.h"
#include "menu/MenuListPanel.h"

class CMWindowText;

class CMSystemMenuPage final : public CMPanelPage<CMSystemMenuPanel> {
 public:
  enum State : int32_t { kLeaving = -1, kIdle = 0, kWaitStart = 1, kRunning = 2 };
  static constexpr int32_t kEntries = 5;
  // Frames the page waits after the utility was stopped by the system.
  static constexpr int8_t kRetryCount = 120;

  CMSystemMenuPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  CMWindowText* Entry(int32_t k) const;

  uint8_t cursor = 0;
  int32_t state = kIdle;
  int32_t kind = 0;  // 0 save, 1 load

 private:
  void Confirm();
  void StartUtility();
  void PollUtility();
};

class CMQuitConfirmPage final : public CMPanelPage<CMQuitConfirmPanel> {
 public:
  CMQuitConfirmPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  uint8_t cursor = 0;
  int32_t reserved = 0;
};
