// The name keyboard (page 21): three key sets for Japanese, the alphabet for
// the other languages, over the name line; 決 or START stores the name in
// the save block, cancel drops the edit.
#pragma once

#include <cstdint>

#include "menu/CMMenuPage.h"
#include "menu/CMNameLinePage.h"
#include "menu/MenuCursorBoxPanel.h"

struct CMSprite2D;

inline constexpr int32_t kKeySets = 3, kKeyRows = 6, kKeyColumns = 17;

class CMNameEntryPanel final : public MenuCursorBoxPanel {
 public:
  void Create(float depth);
  void SetCursor(int32_t column, int32_t width, int32_t row, int32_t count);
  void Layout(float x, float y, float depth) override;
  void Show(bool visible, int32_t pictureOffset, int32_t layer) override;

  int32_t Column() const { return column_; }
  int32_t Width() const { return width_; }
  int32_t Row() const { return row_; }

 private:
  uint8_t column_ = 0, width_ = 1, row_ = 0, count_ = 5;
};

class CMNameEntryPage final : public CMMenuPage {
 public:
  CMNameEntryPage();
  ~CMNameEntryPage() override;
  void Update(uint16_t held, uint16_t pressed, uint16_t repeat) override;
  void Show(uint8_t visible, int32_t style) override;

  void ShowCharSet();
  bool KeyIs(int32_t column, int32_t row, char16_t key) const;
  char16_t KeyAt(int32_t column, int32_t row) const;
  void LoadName();
  void ConfirmName();
  void CancelName();
  bool CanType(int32_t column, int32_t row) const;
  void TypeKey(int32_t column, int32_t row);
  void Backspace();
  void ConvertMark(char16_t mark);

  CMNameEntryPanel* Panel() const { return panel; }
  CMNameLinePage* NameLine() const { return nameLine; }

  CMNameEntryPanel* panel = nullptr;
  int32_t wantedColumn = 0;
  int32_t column = 0;
  int32_t row = 0;
  int32_t reserved = 0;
  int32_t charSet = 0;
  char16_t edit[kNameCells + 1] = {};
  int32_t namePos = 0;
  CMNameLinePage* nameLine = nullptr;

 private:
  void PlaceCursor();
  char16_t keys_[kKeySets][kKeyRows][kKeyColumns] = {};
};

// 80 for language indexes 0, 2 and 3, else 240.
int32_t NameWidthLimit();
