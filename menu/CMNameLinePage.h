// The name line over the name keyboard: 48 cells in a frame with a pulsing
// cursor box, and the conversion between the keyboard's characters and the
// UTF-16 name of the save block. The keyboard page owns it and drives it;
// it is not in the page table.
//
// Keyboard characters are kept one 16-bit unit a cell (every one is a
// full-width character); messages (13, i) draw them and give their UTF-16.
#pragma once

#include <cstdint>

#include "menu/CMMenuPage.h"
#include "menu/MenuCursorBoxPanel.h"

struct CMSprite2D;
class CMWindowText;

inline constexpr int32_t kNameCells = 48;
inline constexpr int32_t kNameCharCount = 239;
// What the save block's 32-byte name field holds before its terminator.
inline constexpr int32_t kStoredNameUnits = 15;
inline constexpr char16_t kWideSpace = u'\u3000';

// The index of c in the name character set, -1 outside it.
int32_t NameCharIndex(char16_t c);
char16_t NameChar(int32_t index);

class CMNameLinePanel final : public MenuCursorBoxPanel {
 public:
  CMNameLinePanel();
  void Create(float depth);
  void SetCellWidth(int32_t k, int32_t w);
  void SetCursor(int32_t cursor, int32_t cells, int32_t line, int32_t flag);
  void ShowCursor(int32_t flag);
  void Layout(float x, float y, float depth) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;

 private:
  int32_t cellWidths_[kNameCells] = {};
  uint8_t cursor_ = 0, cells_ = 1, line_ = 0, flag_ = 0, cursorShown_ = 0;
};

class CMNameLinePage final : public CMMenuPage {
 public:
  CMNameLinePage();
  ~CMNameLinePage() override;
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  // sjis holds up to 48 characters and may end early with a 0.
  void Set(const char16_t* sjis, int32_t len);
  // The name for the save block: at most 15 units and the terminator.
  const uint16_t* BuildUtf16();
  // A stored name of len units (at most 48 are read).
  void SetFromUtf16(const uint16_t* text, int32_t len);
  int32_t GetLength() const { return length; }
  const char16_t* GetSjisName() const { return sjisName; }
  CMWindowText* Cell(int32_t k) const;
  CMNameLinePanel* Panel() const { return panel; }

  int32_t widths[kNameCells] = {};
  CMNameLinePanel* panel = nullptr;
  int32_t cursor = 0;
  int32_t line = 0;
  int32_t reserved = 0;
  char16_t sjisName[kNameCells + 1] = {};
  int32_t length = 0;
  uint8_t dirty = 0;
  uint16_t utf16Name[kNameCells + 1] = {};

 private:
  void SetCells();
};

// The layout globals: the frame width and the cell advance by language.
int32_t NameFrameWidth();
int32_t NameCellAdvance();
// Languages 2 and 3 lay the cells out by their measured widths.
bool NameCellsProportional();
