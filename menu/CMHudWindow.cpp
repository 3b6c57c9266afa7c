// The quick-item and chain windows: one record type with one state machine,
// sliding in from above, dropping a list down on L or R, scrolling it with a
// bump and folding it after 45 quiet frames.
#include "core/CMMessageArg.h"
#include "core/CMPadMng.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSoundMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuPage.h"
#include "menu/MenuSprites.h"
#include "rules/ItemTables.h"
#include "rules/TechniqueTable.h"
#include "rules/CTCharStatus.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowText.h"

namespace {

// Lays out the two top windows and animates them through a shared state machine driven by the HUD
// frame count. Each update first takes slot changes and button presses, then advances the current
// state by the frames elapsed since stamp, and last refreshes the chain icon's pulse or the versus
// time. Sprites are moved by relative steps, so every movement must be undone by an equal one or
// the window drifts. The status must be set in the HUD state before building, and the cursor in it
// is kept in step with current.
constexpr uint32_t kTextured = kSpritePixelExact | kSpriteUvRect;
constexpr int32_t kRowCount = 3;
constexpr int32_t kRowSprite = 4;  // sprites 4 + 4r .. 7 + 4r
// The first index after the three rows of four sprites, 4 + 3 * 4.
constexpr int32_t kIcon = 16;
constexpr int32_t kCountText = 4;

constexpr CMSpriteUv kQuickFrame[3] = {{1, 38, 17, 73}, {19, 40, 22, 71}, {24, 38, 40, 73}};
constexpr CMSpriteUv kChainFrame[3] = {{1, 1, 23, 36}, {26, 3, 31, 34}, {34, 1, 50, 36}};
constexpr CMSpriteUv kRow[3] = {{35, 42, 45, 64}, {47, 42, 50, 64}, {52, 42, 62, 64}};
// The "state" picture's chain category icons 10..18.
constexpr CMSpriteUv kStateIcons[9] = {{50, 27, 59, 37},  {61, 27, 70, 37},  {72, 27, 81, 37},
                                       {83, 27, 92, 37},  {94, 27, 103, 37}, {105, 27, 114, 37},
                                       {116, 27, 125, 37}, {94, 39, 103, 49}, {105, 39, 114, 49}};
constexpr float kRowY[3] = {12, 11, 10};
// Each row is three quarters as bright as the one before it.
constexpr float kRowTint[3] = {1.0f, 0.75f, 0.5625f};

CMSprite2D* Piece(const char* picture, const CMSpriteUv* uv, float w, float h, float x, float y, float depth) {
  CMSprite2D* s = CreateScreenSprite(FindScreenSpriteTexture(picture), depth);
  if (!s) return nullptr;
  s->flags |= kTextured;
  s->uvRect = uv;
  s->width = static_cast<uint16_t>(w), s->height = static_cast<uint16_t>(h);
  s->x = x, s->y = y;
  return s;
}

CMSprite2D* Backing(float w, float h, float x, float y, float depth) {
  CMSprite2D* s = CreateScreenRectSprite(x, y, w, h, depth, 0.0f);
  if (s) s->r = s->g = s->b = 0.0f, s->a = 0.5f;
  return s;
}

void Visible(CMSprite2D* s, bool on) { menusprites::SetVisible(s, on); }
void Visible(CMWindow* w, bool on) {
  if (w) w->SetVisible(on);
}


CTCharStatus* Status() { return hud::GetState().playerStatus; }
uint32_t Frame() { return hud::GetState().frameCount; }

// Item 5 is passed over just like an empty slot, in counting, listing and cycling alike.
bool ListableItem(int32_t item) { return item != 0 && item != 5; }

// Counts the six slots that hold something into count; the first of them,
// -1 for none (and none without a status).
template <class Holds>
int32_t CountHeld(const CTCharStatus* st, int32_t& count, Holds holds) {
  count = 0;
  int32_t first = -1;
  // The null test sits in the loop condition, so holds, which dereferences the status, is never
  // called without one.
  for (int32_t k = 0; st && k < 6; ++k)
    if (holds(k)) {
      if (first < 0) first = k;
      ++count;
    }
  return first;
}

// The text is handed to the HUD root, which is why the element's destructor frees only the pointer
// array.
CMWindowText* Line(int32_t x, int32_t y, int32_t width) {
  CMWindowText* t = CreateMessageText(0, 0, x, y);
  if (!t) return nullptr;
  t->SetWidth(static_cast<uint16_t>(width));
  t->SetAlign(CMTextRep::kCentre);
  if (CMWindow* root = hud::GetState().root) root->AddChild(t);
  return t;
}

}  // namespace

// The current entry sits in the frame itself, so only the others need rows: 1 entry gives 0, 3
// give 2, and 4 to 6 give 3. An empty window gives -1, which the loops treat as no rows.
int32_t CMHudWindow::Rows() const { return count - 1 < 3 ? count - 1 : 3; }

void CMHudWindow::BuildQuickItems() { Build(false); }
void CMHudWindow::BuildChains() { Build(true); }

void CMHudWindow::Build(bool chains) {
  chain = chains;
  const bool east = hud::GetState().eastAsian;
  CTCharStatus* st = Status();
  if (!sprites) Alloc(chain ? kChainSprites : kQuickSprites, chain ? 4 : 5);
  frameMid = chain ? (east ? 108 : 124) : (east ? 112 : 128);
  rowMid = east ? 96 : 112;
  const float W = static_cast<float>(frameMid), R = static_cast<float>(rowMid);
  // The chain window ends at x 476 in both layouts: 312 + 23 + 124 + 17, or 328 + 23 + 108 + 17. A
  // change to either middle width needs a matching change here.
  const float x0 = chain ? (east ? 328.0f : 312.0f) : 2.0f;
  x = static_cast<int32_t>(x0), y = 2;
  if (!chain) {
    sprites[0] = Piece("waku", &kQuickFrame[0], 17, 36, 2, 2, 100);
    sprites[1] = Piece("waku", &kQuickFrame[1], W, 32, 19, 4, 100);
    sprites[2] = Piece("waku", &kQuickFrame[2], 17, 36, 19 + W, 2, 100);
    sprites[3] = Backing(W + 20, 24, 10, 9, 101);
  } else {
    sprites[0] = Piece("waku", &kChainFrame[0], 23, 36, x0, 2, 100);
    sprites[1] = Piece("waku", &kChainFrame[1], W, 32, x0 + 23, 4, 100);
    sprites[2] = Piece("waku", &kChainFrame[2], 17, 36, x0 + 23 + W, 2, 100);
    sprites[3] = Backing(W + 25, 26, x0 + 10, 8, 101);
  }
  rowX = chain ? static_cast<int32_t>(x0) + 16 : 16;
  const float rx = static_cast<float>(rowX);
  for (int32_t r = 0; r < kRowCount; ++r) {
    // At rest the rows are stacked behind the frame at nearly the same height, with depths 102,
    // 104 and 106 and each backing one further; MoveRows later spreads them out.
    const float ry = kRowY[r], d = static_cast<float>(102 + 2 * r);
    CMSprite2D** row = sprites + kRowSprite + 4 * r;
    row[0] = Piece("state", &kRow[0], 11, 23, rx, ry, d);
    row[1] = Piece("state", &kRow[1], R, 23, rx + 11, ry, d);
    row[2] = Piece("state", &kRow[2], 11, 23, rx + 11 + R, ry, d);
    row[3] = Backing(R + 10, 17, rx + 7, ry + 4, d + 1);
    for (int32_t k = 0; k < 3; ++k)
      if (row[k]) row[k]->r = row[k]->g = row[k]->b = kRowTint[r];
  }
  rowY = 12;
  if (!chain) {
    CMSprite2D* icon = sprites[kIcon] = CreateScreenSprite(FindScreenSpriteTexture("IDtop"), 99);
    // The whole 32 x 32 icon picture: a sprite's own UV rectangle starts empty.
    if (icon)
      icon->flags |= kSpritePixelExact, icon->x = 4, icon->y = 4, icon->scale = 0.8f, icon->width = icon->height = 32,
          icon->uv = {0, 0, 31, 31};
  } else {
    CMSprite2D* icon = sprites[kIcon] = CreateScreenSprite(FindScreenSpriteTexture("state"), 99);
    if (icon) {
      icon->flags |= kTextured;
      // This icon holds its own UV copy because RefreshChainIcon changes the picture, while the
      // frame pieces point into the constant tables.
      icon->uv = kStateIcons[0];
      icon->width = 10, icon->height = 11;
      icon->x = x0 + 8, icon->y = 14;
    }
    sprites[17] = Piece("state", &kStateIcons[0], 10, 11, x0 + 23 + W, 14, 99);
  }
  const int32_t lx = chain ? static_cast<int32_t>(x0) + (east ? 32 : 41) : (east ? 34 : 46);
  const int32_t lw = chain ? 84 : 76;
  int32_t ly = 11;
  for (int32_t i = 0; i < 4; ++i) {
    texts[i] = Line(lx, ly, lw);
    // Text lines land at y 11, 39, 62 and 85, which is 3 below the dropped rows at 36, 59 and 82.
    ly += i == 0 ? 28 : 23;
  }
  if (!chain) {
    const CMMessageArg none[1] = {};
    CMWindowText* c = texts[kCountText] =
        CreateFormattedMessageText(31, 2, none, 0, east ? 114 : 135, east ? 15 : 11);
    if (c) {
      c->SetFont(2);
      if (CMWindow* root = hud::GetState().root) root->AddChild(c);
    }
  }

  if (st) {
    current = chain ? st->chainCursor : st->quickCursor;
    if (!chain) {
      if (!ListableItem(st->GetQuickSlotItem(current)) && CountQuickItems() >= 0)
        for (int32_t i = 0; i < 6 && !ListableItem(st->GetQuickSlotItem(st->quickCursor)); ++i) st->NextQuickSlot();
      current = st->quickCursor;
      ShowQuickItems(1);
      SelectValidQuickSlot();
    } else {
      RefreshChainIcon();
      ShowChains(1);
    }
  }
  Count();
  state = kHidden, presses = 0, pressed = 0;
  for (int32_t i = 0; i < textCount; ++i) Visible(texts[i], false);
  HideAndShift();
}

// Parks the sprites 24 above their resting place, exactly what the three slide-in steps of 8 bring
// back.
void CMHudWindow::HideAndShift() {
  for (int32_t i = 0; i < spriteCount; ++i)
    if (CMSprite2D* s = sprites[i]) Visible(s, false), s->y -= 24.0f;
}

// Returns the first listable slot or -1 and refreshes count on the way, so a call made only as a
// test for "any at all" also updates count.
int32_t CMHudWindow::CountQuickItems() {
  CTCharStatus* st = Status();
  return CountHeld(st, count, [st](int32_t k) { return ListableItem(st->GetQuickSlotItem(k)); });
}

int32_t CMHudWindow::CountChains() {
  CTCharStatus* st = Status();
  return CountHeld(st, count, [st](int32_t k) { return st->GetChainSlotIndex(k) != -1; });
}

int32_t CMHudWindow::Count() { return chain ? CountChains() : CountQuickItems(); }

// Moves the cursor on to a listable item if it rests on none. The cycle lock is lifted for the
// stepping and restored at the end, and the loop stops after six slots even if nothing fits.
void CMHudWindow::SelectValidQuickSlot() {
  CTCharStatus* st = Status();
  if (!st) return;
  const bool locked = st->IsQuickSlotCycleLocked();
  st->UnlockQuickSlotCycle();
  if (!ListableItem(st->GetQuickSlotItem(st->quickCursor)) && CountQuickItems() >= 0) {
    for (int32_t i = 0; i < 6 && !ListableItem(st->GetQuickSlotItem(st->quickCursor)); ++i) st->NextQuickSlot();
    current = st->quickCursor;
  }
  ShowQuickItems(1);
  if (locked) st->LockQuickSlotCycle();
}

void CMHudWindow::Show(int32_t n) {
  if (chain)
    ShowChains(n);
  else
    ShowQuickItems(n);
}

void CMHudWindow::ShowQuickItems(int32_t n) {
  CTCharStatus* st = Status();
  CMSprite2D* icon = S(kIcon);
  Visible(icon, false);
  int32_t filled = 0;
  for (int32_t i = 0; st && i < 6 && filled < n && filled < 4; ++i) {
    // Listing starts at the cursor and wraps: with current 4 the slots are visited as 4, 5, 0, 1,
    // 2, 3. Skipped slots leave no gap, since filled counts only the shown ones.
    const int32_t slot = (current + i) % 6;
    const int32_t item = st->GetQuickSlotItem(slot);
    if (!ListableItem(item)) continue;
    SetMessageText(T(filled), 23, item - 1);
    Visible(T(filled), true);
    if (filled == 0) {
      const int32_t base = FindScreenSpriteTexture("IDtop");
      if (icon && base >= 0) SetScreenSpriteTexture(icon, base + item), icon->scale = 0.8f, Visible(icon, true);
      CMWindowText* c = T(kCountText);
      if (GetItemStackLimit(item) >= 2) {
        CMMessageArg arg;
        arg.Init();
        arg.SetNumber(st->GetQuickSlotCount(slot), 0);
        SetFormattedMessageText(c, 31, 2, &arg, 1);
        Visible(c, true);
      } else {
        Visible(c, false);
      }
    }
    ++filled;
  }
  for (int32_t j = filled; j < 4; ++j) Visible(T(j), false);
  if (filled == 0) Visible(T(kCountText), false);
  // On a battle map the first line shows the time limit instead of the item name. Profile value 1
  // with 400 elapsed in play mode 10 gives 5400 - 400 = 5000; other modes show the full limit. An
  // index above 2, a missing profile or a negative rest shows the fixed message. With n 0 this is
  // skipped, so hiding the window really clears the line.
  if (n != 0 && HudWorld().battleMap()) {
    static constexpr int32_t kLimits[3] = {9000, 5400, 1800};
    const uint8_t* profile = HudWorld().versusProfile();
    const uint8_t index = profile ? profile[39] : 255;
    int32_t time = -1;
    if (index < 3) time = kLimits[index] - (HudWorld().playMode() == 10 ? HudWorld().matchElapsed() : 0);
    if (time >= 0)
      SetSecondsText(T(0), time);
    else
      SetMessageText(T(0), 100, 4);
    Visible(T(0), true);
  }
}

void CMHudWindow::ShowChains(int32_t n) {
  CTCharStatus* st = Status();
  int32_t filled = 0;
  for (int32_t i = 0; st && i < 6 && filled < n && filled < 4; ++i) {
    const int32_t global = st->GetChainSlotIndex((current + i) % 6);
    if (global == -1) continue;
    SetMessageText(T(filled), 22, global);
    Visible(T(filled), true);
    ++filled;
  }
  for (int32_t j = filled; j < 4; ++j) Visible(T(j), false);
}

void CMHudWindow::RefreshChainIcon() {
  CTCharStatus* st = Status();
  if (!st) return;
  // A change still pending is flagged again and left to Input, which handles it once the window is
  // idle.
  if (st->TakeChainSlotChanged()) {
    st->flags |= kStatusChainChanged;
    return;
  }
  current = st->chainCursor;
  if (st->GetChainSlotIndex(current) == -1 && CountChains() >= 0) {
    for (int32_t i = 0; i < 6 && st->GetChainSlotCategory() == 0; ++i) st->NextChainSlot();
    current = st->chainCursor;
  }
  const int32_t global = st->GetChainSlotIndex(current);
  if (CMSprite2D* icon = S(kIcon); icon && global >= 0) {
    const int32_t category = GetChainCategory(global);
    // Categories 0 to 6 have their own icons, 7 to 10 share one, and higher ones share the last: 3
    // gives 13 and table entry 3, 9 gives 17 and entry 7, 12 gives 18 and entry 8.
    const int32_t k = category >= 0 && category <= 6 ? category + 10 : category <= 10 ? 17 : 18;
    icon->uv = kStateIcons[k - 10];
    icon->uvRect = nullptr;
  }
  CountChains();
}

void CMHudWindow::UpdateQuickItems() { Update(); }
void CMHudWindow::UpdateChains() { Update(); }

void CMHudWindow::Update() {
  if (!Status()) return;
  Input();
  StateStep();
  if (chain) {
    if (CMSprite2D* icon = S(kIcon)) icon->a = 1.0f + hud::Pulse(Frame());
  } else {
    VersusTime();
  }
}

void CMHudWindow::Input() {
  CTCharStatus* st = Status();
  const CMHudWorld& w = HudWorld();
  const CMPadState* pad = GetPadState(0);
  const uint16_t buttons = pad && !w.battleMap() ? pad->buttons.pressed : 0;
  // Slot changes are taken before the lock test below, so they are handled even while cycling is
  // locked.
  const bool changed = chain ? st->TakeChainSlotChanged() : st->TakeQuickSlotsChanged();
  if (changed) {
    if (state == kIdle) {
      if (chain) {
        ShowChains(1);
        RefreshChainIcon();
        st->SelectChainSlot(current);
      } else {
        ShowQuickItems(1);
        SelectValidQuickSlot();
      }
    } else {
      // Handled once the window is back at rest.
      st->flags |= chain ? kStatusChainChanged : kStatusQuickChanged;
    }
  }
  if (!chain && st->IsQuickSlotCycleLocked()) return;
  if (!(buttons & (chain ? kPadR : kPadL))) return;
  // In play mode 0 a press is ignored while a player object exists and the window is asked to hide
  // or input is locked. In other modes it is enough that the character is alive.
  const bool counts = w.playMode() == 0 ? !w.hasPlayerObject() || (mode != 2 && !w.playerInputLocked())
                                        : st->IsAlive();
  // pressed opens the list from idle, while presses counts the steps still owed, so quick repeated
  // presses are not lost during the drop-down.
  if (counts) pressed = 1, ++presses;
}

// The backing is black at rest, so any red in it means a flash is still fading.
bool CMHudWindow::FlashRuns() const {
  const CMSprite2D* b = S(3);
  return b && b->r != 0.0f;
}

void CMHudWindow::Flash() {
  if (CMSprite2D* b = S(3)) b->r = b->g = b->b = 0.8f, b->a = 1.0f;
}

void CMHudWindow::FlashStep() {
  CMSprite2D* b = S(3);
  if (!b || b->r == 0.0f) return;
  // The fade is timed from the state's stamp. After a flash on entering a state, the next frames
  // give k 3, 2, 1, 0 and brightness 1.2, 0.8, 0.4, 0, with alpha settling at 0.5. Changing state
  // in mid-flash would restart this count.
  const float k = static_cast<float>(static_cast<int64_t>(stamp) + 4 - static_cast<int64_t>(Frame()));
  b->r = b->g = b->b = k > 0.0f ? 0.4f * k : 0.0f;
  b->a = 0.5f + 0.24995f * (k > 0.0f ? k : 0.0f);
}

void CMHudWindow::MoveSlide(float dy) {
  const int32_t n = chain ? kChainSprites : kQuickSprites;
  for (int32_t i = 0; i < n; ++i)
    if (CMSprite2D* s = S(i)) s->y += dy;
}

void CMHudWindow::ShowRows(bool on) {
  // Showing covers only the rows in use, but hiding covers all three, so none stays behind if
  // count has shrunk meanwhile.
  const int32_t rows = on ? Rows() : kRowCount;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t k = 0; k < 4; ++k) Visible(S(kRowSprite + 4 * r + k), on);
}

void CMHudWindow::RowsDepth(float d) {
  for (int32_t r = 0; r < Rows(); ++r)
    for (int32_t k = 0; k < 4; ++k)
      if (CMSprite2D* s = S(kRowSprite + 4 * r + k)) s->depth += d;
}

// One frame of the drop-down (step 1..D): all rows 12 for the first two,
// then the rows from 1 on, then the rows from 2 on, 24 a frame.
void CMHudWindow::MoveRows(int32_t step, int32_t sign) {
  const int32_t rows = Rows();
  // Summed over a full drop, row 0 moves 24, row 1 moves 48 and row 2 moves 72. Calling the same
  // steps with sign -1 brings them back.
  const int32_t from = step <= 2 ? 0 : step == 3 ? 1 : 2;
  const float dy = static_cast<float>(sign * (step <= 2 ? 12 : 24));
  for (int32_t r = from; r < rows; ++r)
    for (int32_t k = 0; k < 4; ++k)
      if (CMSprite2D* s = S(kRowSprite + 4 * r + k)) s->y += dy;
}

// The status cursor advances with each try, and current follows only when a listable item is
// found.
bool CMHudWindow::NextListable() {
  CTCharStatus* st = Status();
  for (int32_t i = 0; i < 6; ++i) {
    const int32_t slot = st->NextQuickSlot();
    if (ListableItem(st->GetQuickSlotItem(slot))) {
      current = slot;
      return true;
    }
  }
  return false;
}

void CMHudWindow::StateStep() {
  const uint32_t F = Frame();
  // The unsigned subtraction stays correct when the frame counter wraps. As go() stores the
  // current frame, a new state first runs with j at 1.
  const int32_t j = static_cast<int32_t>(F - stamp);  // frames since the state began
  const int32_t rows = Rows();
  // Length of the drop in frames: 2 for one row, 3 for two and 4 for three, matching the steps
  // MoveRows knows.
  const int32_t D = (rows > 0 ? 2 : 0) + (rows >= 2) + (rows >= 3);
  const int32_t slid = chain ? kChainSprites : kQuickSprites;
  auto go = [&](int32_t s) { state = s, stamp = F; };
  if (state != kHidden && state != kSlideIn && state != kSlideOut) FlashStep();
  switch (state) {
    case kHidden:
      if (mode == 1) {
        for (int32_t i = 0; i < 4; ++i) Visible(S(i), true);
        if (chain) Visible(S(kIcon), true);
        go(kSlideIn);
      }
      break;
    case kSlideIn:
      MoveSlide(8.0f);
      if (j >= 3) {
        // The show request is used up here, so the window will not slide in again after a hide
        // unless mode 1 is set anew.
        mode = 0;
        Show(1);
        go(kIdle);
      }
      break;
    case kIdle:
      if (FlashRuns()) break;
      if (count < 2) {
        presses = 0, pressed = 0;
      } else if (pressed) {
        // The press that opens the list is spent here; only further presses scroll it.
        --presses;
        PlaySoundEffect(374);
        ShowRows(true);
        Flash();
        go(kDropDown);
      }
      // The state is tested again because the branch above may just have started a drop-down.
      // Hiding begins only from idle, so an open list has to fold first.
      if (state == kIdle && mode == 2) {
        Show(0);
        go(kSlideOut);
      }
      break;
    case kDropDown:
      if (j <= D) {
        MoveRows(j, 1);
        if (j >= 2 && j <= 4) Show(j);
      } else if (!FlashRuns()) {
        pressed = 0;
        go(kOpen);
      }
      break;
    case kOpen:
      if (presses < 1) {
        if (j >= 45) {
          PlaySoundEffect(374);
          // The last row's text goes before the rows start to move; kFold then removes the
          // remaining ones from the bottom up.
          Visible(T(rows), false);
          go(kFold);
        }
      } else if (!chain) {
        // Quick items work off one press per scroll, whereas the chain branch drops all waiting
        // presses and scrolls once.
        --presses;
        if (count > 1 && NextListable()) {
          Visible(T(kCountText), false);
          PlaySoundEffect(367);
          go(kScroll);
          // Lifts the first row from depth 102 to 98, past the frame at 100 and the icon at 99,
          // for the length of the bump. The second frame of kScroll adds the 4 back.
          RowsDepth(-4.0f);
        }
      } else {
        CTCharStatus* st = Status();
        presses = 0;
        if (count > 1) {
          for (int32_t i = 0; i < 6; ++i) {
            st->NextChainSlot();
            if (st->GetChainSlotCategory() != 0) break;
          }
          current = st->chainCursor;
          st->SelectChainSlot(current);
          go(kScroll);
          RowsDepth(-4.0f);
        } else {
          stamp = F;
        }
        PlaySoundEffect(367);
      }
      break;
    case kScroll:
      if (j == 1) {
        Visible(T(0), false);
        Visible(T(kCountText), false);
        for (int32_t i = 1; i <= rows; ++i)
          if (CMWindowText* t = T(i)) t->SetY(t->GetY() - 12.0f);
        for (int32_t r = 0; r < rows; ++r)
          for (int32_t k = 0; k < 4; ++k)
            if (CMSprite2D* s = S(kRowSprite + 4 * r + k)) s->y -= 12.0f;
      } else if (j == 2) {
        for (int32_t i = 1; i <= rows; ++i)
          if (CMWindowText* t = T(i); t && T(i - 1)) t->SetY(T(i - 1)->GetY() + (i == 1 ? 28.0f : 23.0f));
        for (int32_t r = 0; r < rows; ++r)
          for (int32_t k = 0; k < 4; ++k)
            if (CMSprite2D* s = S(kRowSprite + 4 * r + k)) s->y += 12.0f;
        RowsDepth(4.0f);
        // The cursor has already moved, so refilling the lines here is what makes the list appear
        // to scroll by one entry.
        Show(rows + 1);
        if (chain) RefreshChainIcon();
        Visible(T(0), true);
        Flash();
        for (int32_t i = 0; i < 4; ++i)
          if (CMSprite2D* s = S(i)) s->y -= 2.0f;
      } else if (j > 2) {
        const int32_t k = 4 - j;
        int32_t u = k + 1;
        if (u & 1) u = -u;
        // Settles the frame after its 2 upward: j 3 gives k 1 and a move of 3, j 4 gives k 0 and a
        // move of -1, so -2 + 3 - 1 ends at 0.
        const int32_t move = u + (u >= 0 ? k : -k);
        for (int32_t i = 0; i < 4; ++i)
          if (CMSprite2D* s = S(i)) s->y += static_cast<float>(move);
        if (k <= 0) go(kOpen);
      }
      break;
    case kFold: {
      const int32_t second = rows >= 3 ? 1 : 0;
      if (j >= 0) Visible(T(3), false);
      if (j >= second) Visible(T(2), false);
      if (rows >= 2 && j >= second + 1) Visible(T(1), false);
      if (j <= D) {
        // Runs the drop's steps backwards, from D at j 1 down to 1 at j D, so each row returns to
        // where it started.
        if (j >= 1) MoveRows(D + 1 - j, -1);
      } else {
        pressed = 0;
        ShowRows(false);
        Flash();
        go(kIdle);
      }
      break;
    }
    case kSlideOut:
      // Three steps of -8 put the sprites back at the parked height that the next slide-in starts
      // from.
      MoveSlide(-8.0f);
      if (j >= 3) {
        for (int32_t i = 0; i < slid; ++i) Visible(S(i), false);
        go(kHidden);
      }
      break;
    default:
      break;
  }
}

void CMHudWindow::VersusTime() {
  const CMHudWorld& w = HudWorld();
  if (w.playMode() != 10) return;
  static constexpr int32_t kLimits[3] = {9000, 5400, 1800};
  const uint8_t* profile = w.versusProfile();
  const uint8_t index = profile ? profile[39] : 255;
  if (index < 3) {
    const int32_t remaining = kLimits[index] - w.matchElapsed();
    if (remaining >= 0) SetSecondsText(T(0), remaining);
    Visible(T(0), remaining >= 0);
  } else {
    Visible(T(0), index == 3);
  }
}
