// Page 4 of the technique group: the owned techniques, six to a list page,
// each element's techniques from a fresh list page, with owned and free
// copies. Browsed in mode 7; in mode 8 it picks a free-form step's technique.
#pragma once

#include <cstdint>

#include "menu/CMPanelPage.h"
#include "menu/MenuPagedList.h"
#include "menu/MenuRowsPanel.h"
#include "menu/MenuWinFrame.h"

struct CMSprite2D;

struct TechniqueListEntry {
  uint8_t id, owned, free;  // id 0: a blank entry
};
inline constexpr int32_t kTechniqueListCapacity = 458;
inline constexpr int32_t kTechniqueListRows = 6;

// The list over ids 1..155; chainFilter 255 lists every owned technique,
// else only stepTechnique when it is a step of that chain. Returns count.
int32_t BuildTechniqueList(TechniqueListEntry* out, int32_t chainFilter, int32_t stepTechnique, bool freeOnly);

class CMTechniqueListPanel final : public MenuRowsPanel<25, kTechniqueListRows> {
 public:
  ~CMTechniqueListPanel() override { Release(); }
  void Create(float depth);
  void Release();
  void Fill(const TechniqueListEntry* entries, int32_t rows, int32_t cursor);
  void Layout(float x, float y, float depth) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;

  struct Row {
    uint8_t id, mark;
  } row[6] = {};

 private:
  MenuWinFrame frame_, bar_, tab_;
  int32_t iconPicture_ = -1;
};

class CMTechniqueListPage final
    : public CMPanelPage<CMTechniqueListPanel>,
      public MenuPagedList<TechniqueListEntry, kTechniqueListCapacity, kTechniqueListRows, uint16_t> {
 public:
  enum : int32_t { kTitle = 1, kCounter, kRows, kCopiesCaption = 9, kOwned, kFree, kWidgets };
  CMTechniqueListPage();
  void SetChainFilter(int32_t chain) { chainFilter = static_cast<uint8_t>(chain); }
  void BuildList();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  const TechniqueListEntry& Entry(int32_t i) const { return entries[i]; }

  uint8_t lastChosen = 255;
  uint8_t chainFilter = 255;
  uint8_t entryState = 0;

 private:
  void MoveTo(int32_t id);
  void PlaceOnFirstFocus();
  void HandleInput(uint16_t pressed, uint16_t repeat);
  void Place();
  void Refresh(bool whole);
  bool Real(int32_t i) const { return i >= 0 && i < count && entries[i].id != 0; }
};
