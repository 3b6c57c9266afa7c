// Page 5 of the technique group, the page it opens on: the learned chains,
// four to a list page, each category group from a fresh list page, with a
// mark for the chains in the chain slots and a box per step. From here the
// player opens a chain's steps, the free-form commands, the slots or the
// technique list.
#pragma once

#include <cstdint>

#include "menu/CMPanelPage.h"
#include "menu/MenuPagedList.h"
#include "menu/MenuRowsPanel.h"
#include "menu/MenuWinFrame.h"

struct CMSprite2D;

struct ChainListEntry {
  uint8_t chainPlusOne, slotPlusOne;  // chainPlusOne 0: a blank entry
};
inline constexpr int32_t kChainListCapacity = 100;
inline constexpr int32_t kChainListRows = 4;

// filter: only chains (other than free-form ones) with a learned step
// position holding technique; 255 for none. Returns count.
int32_t BuildChainList(ChainListEntry* out, int32_t technique);

class CMChainListPanel final : public MenuRowsPanel<85, kChainListRows> {
 public:
  enum : int32_t { kMarks = 0, kOutlines = 4, kFills = 44 };
  ~CMChainListPanel() override { Release(); }
  void Create(float depth);
  void Release();
  void Fill(int32_t rows, int32_t cursor, const ChainListEntry* entries);
  void Layout(float x, float y, float depth) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;

  struct Row {
    uint8_t chainPlusOne, slotPlusOne, steps;
    uint8_t state[10];
  } row[4] = {};

 private:
  MenuWinFrame frame_, tab_;
};

class CMChainListPage final : public CMPanelPage<CMChainListPanel>,
                              public MenuPagedList<ChainListEntry, kChainListCapacity, kChainListRows> {
 public:
  enum : int32_t { kTitle = 1, kCounter, kNames, kWidgets = kNames + 4 };
  CMChainListPage();
  void BuildList();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  uint8_t focusEntered = 0;
  uint8_t filterOn = 0;

 private:
  void HandleInput(uint16_t pressed, uint16_t repeat);
  void ToTechniques();
  void ToSlots(bool now);
  void Open(int32_t chain);
  void Assign(const ChainListEntry& e);
  void MoveToChain(int32_t chain);
  void Refresh(bool whole);
  bool Real(int32_t i) const { return i >= 0 && i < count && entries[i].chainPlusOne != 0; }
};
