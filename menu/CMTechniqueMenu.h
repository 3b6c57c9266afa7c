// What the technique pages (4, 5, 11, 12, 13's free-form commands, 14 and
// 15) share inside menu groups 5 and 11: the mode values, the selection
// bytes they hand each other, and the few lookups into the player's status
// and the chain table they all make. Static state, game thread only.
#pragma once

#include <algorithm>
#include <cstdint>

class CMMenuPage;
class CMMenuPanel;
class CTCharStatus;
struct CMSprite2D;

namespace techmenu {

enum : int32_t {
  kBrowseTechniques = 7,
  kChooseStepTechnique = 8,
  kBrowseChains = 9,
  kChooseChainForTechnique = 10,
  kChooseChainForSlot = 11,
  kStepsFromBrowse = 12,
  kStepsFromTechnique = 13,
  kFreeStepsFromBrowse = 14,
  kFreeStepsFromTechnique = 15,
  kFreeCommands = 17,
  kSlots = 18,
  kSlotPicked = 19,
  kRecordLoad = 20,
  kRecordStore = 21,
};

// Pad bits of the combined group.
enum : uint16_t {
  kLeft = 0x0001,
  kDown = 0x0002,
  kRight = 0x0004,
  kUp = 0x0008,
  kSquare = 0x0010,
  kCancel = 0x0020,
  kConfirm = 0x0040,
  kTriangle = 0x0080,
  kL = 0x0100,
  kR = 0x0400,
};

inline constexpr uint8_t kNone = 255;

struct Selection {
  uint8_t placingTechnique = kNone;
  uint8_t stepTechnique = kNone;
  uint8_t chain = kNone;
  uint8_t step = kNone;
  uint8_t listTechnique = kNone;
  uint8_t previewChain = kNone;
};

struct Shared {
  Selection sel;
  uint8_t listFilter = 0;
  uint8_t slotToFill = 0;
  uint8_t previewDirty = 0;  // bit 1 chain preview, bit 2 technique preview
};
Shared& State();

CTCharStatus* Player();
bool WideLayout();  // languages 0, 2, 3

// Lookups that answer safely without a status, a learned list or a table.
int32_t Owned(int32_t id);
int32_t InChains(int32_t id);
// Steps of all learned chains holding each id, in one pass (InChains for all).
void CountInChains(uint16_t out[256]);
bool IsFreeForm(int32_t chain);  // category 11
// The table chain's ten steps, null for an unknown chain.
const uint8_t* TableChain(int32_t chain);
// The writable steps of a free-form chain, null for any other.
uint8_t* FreeFormSteps(int32_t chain);
// Steps before the first 0 of the table chain.
int32_t TableLength(int32_t chain);
int32_t LearnedLength(int32_t chain);
int32_t LearnedStep(int32_t chain, int32_t k);
bool SetLearnedStep(int32_t chain, int32_t k, int32_t id);
// The first chain slot 0..5 holding chain, -1 when none.
int32_t SlotOfChain(int32_t chain);
// Cell state of a step (shared by the chain list's boxes and the step strip):
// 0 filled, 1 empty with a free copy, 2 every copy in chains, 255 nothing.
uint8_t StepState(int32_t tableId, int32_t learnedId);
// Pulse of a cursor bar: 0.8 x (p + 16) / 32, p the counter mod 64 folded.
float CursorPulse(int32_t counter);
// A cursor bar's alpha under the panel's alpha a: pulsing on a row, steady
// off the rows.
float CursorBarAlpha(float a, bool onRow, int32_t counter);
// The list panels' Show: every sprite hidden on the layer, then the cursor
// bar shown, white on a row and grey off the rows.
void HideSprites(CMSprite2D* const* sprites, int32_t count, int32_t layer);
void ShowCursorBar(CMSprite2D* bar, bool onRow);
// A list page's fade (CMMenuPage::UpdateFade's answer): with style -1 the
// blue variant 3 while active, else the black variant 2; half alpha unless
// active.
int32_t FadeListPage(CMMenuPage* page, CMMenuPanel* panel, uint8_t visible, int32_t style, bool active);
// The pending focus of this frame, -1 when none.
int32_t PendingFocus();
// The menu's mode word.
int32_t Mode();
// Flags the player's chain slots as changed, for the HUD to read them anew.
void RaiseChainSlotChanged();

}  // namespace techmenu

namespace techmenu {

// Moves a list's page and row on the repeat word as both list pages do:
// real(i) tells whether entry i holds something. Returns the sound to play,
// 0 for none.
template <typename Real>
int32_t NavigateList(uint16_t repeat, int32_t rows, int32_t count, int32_t lastPage, Real real, uint8_t& page,
                     uint8_t& cursor) {
  auto lastRealRow = [&](int32_t p) {
    for (int32_t r = rows - 1; r >= 0; --r)
      if (p * rows + r < count && real(p * rows + r)) return r;
    return -1;
  };
  int32_t sound = 0;
  if (repeat & kLeft) {
    if (page == 0) return 372;
    --page;
    sound = 375;
    cursor = static_cast<uint8_t>(std::max(0, std::min<int32_t>(cursor, lastRealRow(page))));
  } else if (repeat & kRight) {
    if (page >= lastPage) return 372;
    ++page;
    sound = 375;
    cursor = static_cast<uint8_t>(std::max(0, std::min<int32_t>(cursor, lastRealRow(page))));
  } else if (repeat & kUp) {
    if (cursor > 0) {
      --cursor;
      sound = real(page * rows + cursor) ? 367 : 0;
    } else if (page > 0) {
      --page;
      cursor = static_cast<uint8_t>(std::max(0, lastRealRow(page)));
      sound = 375;
    } else {
      return 372;
    }
  } else if (repeat & kDown) {
    const int32_t next = page * rows + cursor + 1;
    if (cursor + 1 < rows && next < count && real(next)) {
      ++cursor;
      sound = 367;
    } else if (page < lastPage) {
      ++page;
      cursor = 0;
      sound = 375;
    } else {
      return 372;
    }
  } else {
    return 0;
  }
  const int32_t last = lastRealRow(page);
  if (last >= 0 && cursor > last) {
    cursor = static_cast<uint8_t>(last);
    sound = 372;
  }
  return sound;
}

}  // namespace techmenu

namespace techmenu {
// The ten ids of the record under the record page's cursor, null without
// that page.
const uint8_t* ShownChainRecord();
}  // namespace techmenu
