// Page 15 of the technique group: ten record slots of free-form chain
// arrangements with the date and time each was stored, kept in the save
// block. Mode 21 stores the chain being edited, mode 20 loads one into it.
#pragma once

#include <cstdint>

#include "core/DateStamp.h"
#include "menu/CMPanelPage.h"
#include "menu/MenuPickBars.h"
#include "menu/MenuWinFrame.h"

struct CMSprite2D;
class CMWindowText;

inline constexpr int32_t kChainRecords = 10;

class CMChainRecordPanel final : public CMMenuPanel {
 public:
  ~CMChainRecordPanel() override { Release(); }
  void Create(float depth);
  void Release();
  void SetCursor(int32_t cursor, int32_t mark);
  void Layout(float x, float y, float depth) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  CMSprite2D* Cursor() const { return pickBars_.cursor; }

  int32_t pulse = 0;
  uint8_t cursor = 0, mark = 255;

 private:
  MenuWinFrame frame_, tab_;
  MenuPickBars pickBars_;
};

class CMChainRecordPage final : public CMPanelPage<CMChainRecordPanel> {
 public:
  enum : int32_t { kTitle = 1, kSlots = 2, kDates = 12, kTimes = 22, kWidgets = 32 };
  CMChainRecordPage();
  // Reads the records from the save block; a step id no technique has
  // reads as 0, so a damaged save cannot reach the chain table.
  void LoadRecords();
  void StoreRecords();
  const uint8_t* GetRecord() const { return records[cursor % kChainRecords]; }
  void SetStampText(int32_t slot, CMWindowText* label, int32_t kind);
  void RefreshStamps();
  void StoreChain(int32_t chain, int32_t slot);
  void LoadChain(int32_t slot, int32_t chain);
  void RequestStepRefresh();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  int32_t returnPending = 0;
  int32_t holdTimer = 0;
  uint8_t cursor = 0;
  uint8_t records[kChainRecords][10] = {};
  DateStamp stamps[kChainRecords] = {};

 private:
  void ReapplyCursor();
};
