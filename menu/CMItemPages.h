// The item screens, menu groups 3 and 4: page 7 the pouch grid, page 8 the
// six quick slots, page 9 the accessories and the weapon, page 10 the
// description of the entry the focused page points at. They share the item
// selection and the menu's mode word.
#pragma once

#include <cstdint>

#include "menu/CMPanelPage.h"
#include "menu/MenuWinFrame.h"

struct CMSprite2D;

// Shared by pages 7 to 10; outlives the groups.
struct ItemMenuSelection {
  int32_t selectedValue = 0;
  uint8_t selectedEntry = 255;  // pouch entry described, 255 none
  uint8_t targetSlot = 0;       // slot + 1 the pouch page fills, 0 none
};
ItemMenuSelection& GetItemMenuSelection();

// One cell: the count is negated while the entry sits in a slot.
struct ItemMenuEntry {
  int8_t item = 0;
  int8_t count = 0;
};

// A cell's count label shows only for a held item that stacks.
bool ItemCountShown(const ItemMenuEntry& e);

class CMItemPouchPanel final : public CMMenuPanel {
 public:
  enum : int32_t {
    kIcons = 0,
    kCursorBox = 15,
    kPickedBox = 16,
    kQuickMarks = 17,
    kAccessoryMarks = 23,
    kWeaponMark = 25,
    kFloating = 26,
    kSprites = 27
  };
  ~CMItemPouchPanel() override;
  void Create(float depth);
  void Release();
  // A cursor of 100 + n draws no cursor box and shows the list page of n.
  void Update(const ItemMenuEntry* entries, int32_t cursor, int32_t picked, int32_t kind);
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  CMSprite2D* S(int32_t i) const { return i >= 0 && i < kSprites ? sprites_[i] : nullptr; }
  int32_t pulse = 0;
  uint8_t markerCounts[3] = {};  // quick-slot, accessory and weapon markers laid out

 private:
  int32_t FirstShown() const;
  bool PickedShown() const;

  MenuWinFrame frame_, bars_[6], tab_;
  CMSprite2D* sprites_[kSprites] = {};
  const ItemMenuEntry* entries_ = nullptr;
  uint8_t cursor_ = 0, picked_ = 255, kind_ = 0;
};

class CMItemPouchPage final : public CMPanelPage<CMItemPouchPanel> {
 public:
  CMItemPouchPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  void ReadPouch();
  void Refresh();

  uint8_t cursor = 0;
  uint8_t picked = 255;
  ItemMenuEntry entries[30] = {};
  uint8_t listPage = 0;

 private:
  void Answer(int32_t result);
  void PickOrDrop();
  void Merge(int32_t a, int32_t b, int32_t item, int32_t limit);
  void ChooseForSlot();
  void Move(uint16_t repeat);
};

// The slot row of pages 8 (six quick slots) and 9 (two accessories and the
// weapon).
class CMItemSlotPanel : public CMMenuPanel {
 public:
  enum : int32_t { kIcons = 0, kCursorBox = 6, kPickedBox = 7, kFloating = 8, kSprites = 9 };
  explicit CMItemSlotPanel(bool quickSlots) : quick_(quickSlots) {}
  ~CMItemSlotPanel() override;
  void Create(float depth);
  void Release();
  void Update(const ItemMenuEntry* entries, int32_t cursor, int32_t picked);
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;
  CMSprite2D* S(int32_t i) const { return i >= 0 && i < kSprites ? sprites_[i] : nullptr; }
  int32_t Slots() const { return quick_ ? 6 : 3; }
  int32_t pulse = 0;

 private:
  bool quick_;
  MenuWinFrame frame_, bars_[5], tab_;
  CMSprite2D* sprites_[kSprites] = {};
  const ItemMenuEntry* entries_ = nullptr;
  uint8_t cursor_ = 0, picked_ = 255;
};

class CMQuickSlotPanel final : public CMItemSlotPanel {
 public:
  CMQuickSlotPanel() : CMItemSlotPanel(true) {}
};

class CMEquipPanel final : public CMItemSlotPanel {
 public:
  CMEquipPanel() : CMItemSlotPanel(false) {}
};

class CMQuickSlotPage final : public CMPanelPage<CMQuickSlotPanel> {
 public:
  CMQuickSlotPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  void ReadSlots();
  void Refresh();

  uint8_t cursor = 0;    // 255 while parked
  uint8_t picked = 255;  // or the slot being filled while parked
  ItemMenuEntry entries[6] = {};

 private:
  void Confirm();
};

class CMEquipPage final : public CMPanelPage<CMEquipPanel> {
 public:
  CMEquipPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  void ReadSlots();
  void Refresh();

  uint8_t cursor = 0;
  uint8_t picked = 255;
  ItemMenuEntry entries[3] = {};

 private:
  void Confirm();
};

class CMItemInfoPanel final : public CMMenuPanel {
 public:
  ~CMItemInfoPanel() override;
  void Create(float depth);
  void Release();
  void Layout(float x, float y, float width) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;
  void SetColour(float r, float g, float b, float a) override;

 private:
  MenuWinFrame name_, description_, bar_;
};

class CMItemInfoPage final : public CMPanelPage<CMItemInfoPanel> {
 public:
  CMItemInfoPage();
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;
  void ShowEntry(int32_t e);

  uint8_t shownEntry = 0;
};
