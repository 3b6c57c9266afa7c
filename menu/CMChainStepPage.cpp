// The chain step page and its panel.
#include "menu/CMChainStepPage.h"

#include <algorithm>
#include <cmath>

#include "core/CMMessageArg.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuMng.h"
#include "menu/CMTechniqueMenu.h"
#include "menu/MenuSprites.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"

using namespace techmenu;

namespace {

constexpr float kPanelDepth = 90.0f;
constexpr int32_t kPreviewType = 1;
constexpr CMSpriteUv kIconUv[10] = {{0, 0, 18, 18},   {60, 0, 78, 18}, {40, 0, 58, 18},  {20, 0, 38, 18},
                                    {80, 0, 98, 18},  {0, 20, 18, 38}, {60, 20, 78, 38}, {40, 20, 58, 38},
                                    {20, 20, 38, 38}, {80, 20, 98, 38}};
constexpr CMSpriteUv kCornerUv[4] = {{0, 0, 12, 13}, {19, 0, 31, 13}, {0, 18, 12, 31}, {19, 18, 31, 31}};

using menusprites::Rect;
using menusprites::SetVisible;

CMSprite2D* Picture(int32_t picture, const CMSpriteUv& uv, float depth) {
  CMSprite2D* s = CreateScreenSprite(picture, depth);
  if (!s) return nullptr;
  s->flags = (s->flags | kSpritePixelExact | kSpriteUvRect) & ~kSpriteVisible;
  s->uv = uv;
  s->width = static_cast<uint16_t>(uv.right - uv.left + 1);
  s->height = static_cast<uint16_t>(uv.bottom - uv.top + 1);
  return s;
}
bool FreeMode(int32_t m) { return m == kFreeStepsFromBrowse || m == kFreeStepsFromTechnique; }

// The step the preview model performs, 255 when none.
uint8_t PreviewStep() {
  const CTCharStatus* s = FindCharStatus(kPreviewType, nullptr);
  const int32_t step = s ? s->GetActiveStep() : 255;
  return static_cast<uint8_t>(step >= 0 && step < 10 ? step : 255);
}

}  // namespace

// ---- panel ----

void CMChainStepPanel::Create(float depth) {
  titleWidth_ = WideLayout() ? 112.0f : 128.0f;
  sprites_[kTitleRects] = Rect(titleWidth_, 20, depth, 1.999f, 1);
  sprites_[kTitleRects + 1] = Rect(titleWidth_, 20, depth - 1, 1.0f, 1);
  iconPicture_ = FindScreenSpriteTexture("pmenuicon");
  for (int32_t i = 0; i < 10; ++i) {
    // Each cell owns four sprites in a row: back, shade, state fill and icon. Cell 9 takes 38 to
    // 41, so the cursor corners can begin at 42.
    CMSprite2D** c = &sprites_[kCells + 4 * i];
    c[0] = Rect(28, 40, depth, 1.999f, 1);
    c[1] = Rect(28, 40, depth - 1, 0.0f, 0.6f);
    c[2] = Rect(25, 37, depth - 2, 1.999f, 1);
    c[3] = Picture(iconPicture_, kIconUv[0], depth - 3);
  }
  const int32_t brackets = FindScreenSpriteTexture("bugeiselect");
  for (int32_t k = 0; k < 4; ++k) {
    sprites_[kCursorCorners + k] = Picture(brackets, kCornerUv[k], depth - 4);
    sprites_[kPickCorners + k] = Picture(brackets, kCornerUv[k], depth - 4);
  }
}

void CMChainStepPanel::Release() {
  menusprites::FreeAll(sprites_);
}

// Keeps the pointer and not a copy, so the cells must outlive the panel's use of them; the page
// passes its own member array. As cursor or pick, 255 means none. A changed cursor restarts the
// pulse at 16, where the brackets sit tightest.
void CMChainStepPanel::Fill(const ChainStepCell* c, int32_t n, int32_t cur, int32_t pick) {
  if (cur != cursor) pulse = 16;
  cells = c;
  count = static_cast<uint8_t>(n);
  cursor = static_cast<uint8_t>(cur);
  picked = static_cast<uint8_t>(pick);
  for (int32_t i = 0; i < 10 && cells; ++i) {
    CMSprite2D* icon = sprites_[kCells + 4 * i + 3];
    if (!icon) continue;
    const int32_t id = cells[i].id;
    const int32_t e = GetTechniqueElement(id) % 5;
    // Ids from 156 use the second five icons: id 160 with element 2 would give index 5 + 2 = 7.
    icon->uv = kIconUv[id < 156 ? e : 5 + e];
    // Steps that are not filled use the next picture index. The test of iconPicture_ keeps a
    // missing picture at -1 instead of turning it into index 0.
    SetScreenSpriteTexture(icon, cells[i].state != 0 && iconPicture_ >= 0 ? iconPicture_ + 1 : iconPicture_);
    icon->r = icon->g = icon->b = 1.0f;
  }
}

void CMChainStepPanel::Layout(float x, float y, float) {
  for (int32_t k = 0; k < 2; ++k)
    if (CMSprite2D* t = sprites_[kTitleRects + k]) t->x = x, t->y = y;
  const float cx0 = x + titleWidth_ + 1;
  for (int32_t i = 0; i < 10; ++i) {
    const float cx = cx0 + 28.0f * i;
    CMSprite2D** c = &sprites_[kCells + 4 * i];
    if (c[0]) c[0]->x = cx, c[0]->y = y - 8;
    if (c[1]) c[1]->x = cx, c[1]->y = y - 8;
    if (c[2]) c[2]->x = cx + 2, c[2]->y = y - 6;
    if (c[3]) c[3]->x = cx + 4, c[3]->y = y - 4;
  }
  auto bracket = [&](int32_t first, float cx, float cy, float halfW, float ex, float ey) {
    const float left = cx - halfW - ex, right = cx + halfW + ex - 13;
    const float top = cy - 20 - ey, bottom = cy + 20 + ey - 13;
    const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
    for (int32_t k = 0; k < 4; ++k)
      if (CMSprite2D* s = sprites_[first + k]) s->x = xs[k], s->y = ys[k];
  };
  if (cursor < count) {
    // Folds the counter into a wave from 0 up to 16 and back. At 0 the corners stand off by 5 and
    // 8, at 16 by 2 and 3: 6 - trunc(3 * 24 / 16) = 2 and 10 - trunc(5 * 24 / 16) = 3.
    int32_t p = pulse % 32;
    if (p >= 16) p = 32 - p;
    const float ex = 6.0f - std::trunc(3.0f * static_cast<float>(p + 8) / 16.0f);
    const float ey = 10.0f - std::trunc(5.0f * static_cast<float>(p + 8) / 16.0f);
    bracket(kCursorCorners, cx0 + 28.0f * cursor + 14, y + 11, 14, ex, ey);
  }
  if (picked != 255) bracket(kPickCorners, cx0 + 28.0f * picked - 1 + 15, y + 11, 15, 0, 0);
  ++pulse;
}

void CMChainStepPanel::Show(bool visible, int32_t, int32_t layer) {
  for (CMSprite2D* s : sprites_)
    if (s) s->layer = static_cast<uint8_t>(layer), SetVisible(s, visible);
  if (!visible) return;
  for (int32_t k = 0; k < 4; ++k) {
    SetVisible(sprites_[kCursorCorners + k], cursor < count);
    SetVisible(sprites_[kPickCorners + k], picked != 255);
  }
  for (int32_t i = 0; i < 10; ++i) {
    CMSprite2D** c = &sprites_[kCells + 4 * i];
    const bool on = i < count && cells;
    for (int32_t k = 0; k < 4; ++k) SetVisible(c[k], on);
    if (!on) continue;
    const uint8_t st = cells[i].state;
    if (CMSprite2D* inner = c[2]) {
      SetVisible(inner, st != 255);
      // A filled step shows white, state 1 green and state 2 red; an open step, 255, hides the
      // fill.
      inner->r = st == 0 ? 1.9f : st == 2 ? 1.0f : 0.0f;
      inner->g = st == 0 ? 1.9f : st == 1 ? 1.0f : 0.0f;
      inner->b = st == 0 ? 1.9f : 0.0f;
    }
    SetVisible(c[3], cells[i].id < 170);
  }
}

void CMChainStepPanel::SetColour(float, float, float, float a) {
  menusprites::SetAlpha(sprites_, a);
  for (int32_t i = 0; i < 10; ++i)
    if (CMSprite2D* shade = sprites_[kCells + 4 * i + 1]) shade->a = a * 0.6f;
}

// ---- page ----

CMChainStepPage::CMChainStepPage() {
  const bool wide = WideLayout();
  MakeRoot(kWidgets);
  RequestMove(wide ? 16 : 8, 224);
  // The labels below are made from the ids, so the cells must be read first.
  ReadCells(1);
  widgets[kTitle] = CreateMessageText(22, 0, 6, 2);
  const int32_t x0 = wide ? 119 : 135;
  for (int32_t i = 0; i < 10; ++i) {
    CMMessageArg arg;
    arg.Init();
    arg.SetNumber(GetTechniqueSchoolIndex(cells[i].id) + 1, 2);
    auto* label = CreateFormattedMessageText(35, 0, &arg, 1, x0 + 28 * i, 16);
    if (label) label->SetFont(2);
    widgets[kLabels + i] = label;
  }
  AttachWidgets(kWidgets);
  Refresh(1);
  panel = new CMChainStepPanel;
  panel->Create(kPanelDepth);
  // Layout places the cursor brackets only when the cursor lies on a step, so the panel is laid
  // out once with a real cursor and then filled again with 255 to hide them.
  panel->Fill(cells, stepCount, cursor, picked);
  LayoutPanelAtRoot(panel, kPanelDepth);
  panel->Fill(cells, stepCount, 255, 255);
}

// Reads the chain table, not the learned steps. The value 255 means no step and is also the answer
// for an index outside 0 to 9, so a hidden cursor of 255 can be passed in.
int32_t CMChainStepPage::TableStep(int32_t k) const {
  const uint8_t* steps = TableChain(Chain());
  return steps && k >= 0 && k < 10 ? steps[k] : 255;
}

// Rebuilds cells and stepCount from one of two sources. With -1 the record supplies them and
// chainPlusOne keeps the chain to come back to; otherwise the table gives the ids and the learned
// steps help decide each state.
void CMChainStepPage::ReadCells(int32_t n) {
  const bool record = n < 0;
  if (!record) chainPlusOne = static_cast<uint8_t>(n);
  stepCount = 0;
  for (ChainStepCell& c : cells) c = {0, 0};
  const uint8_t* source = nullptr;
  const int32_t chain = record ? -1 : n - 1;
  if (record) {
    source = ShownChainRecord();
    while (source && stepCount < 10 && source[stepCount] != 0) ++stepCount;
  } else if (n > 0 && Player() && Player()->GetChainList()) {
    source = TableChain(chain);
    // The count comes from LearnedLength, while the loop below fills cells from the table until a
    // 0 or ten entries, so cells past stepCount can hold ids that are not drawn.
    stepCount = static_cast<uint8_t>(std::min(10, LearnedLength(chain)));
  }
  for (int32_t i = 0; i < 10 && source && source[i] != 0; ++i) {
    const uint8_t id = source[i];
    uint8_t state;
    if (id == 255)
      state = 255;
    else if (record)
      state = 0;
    else
      state = StepState(id, LearnedStep(chain, i));
    cells[i] = {id, state};
  }
  // Pulls the cursor onto the last step when the new chain is shorter: 7 becomes 4 in a chain of
  // five. A cursor of 255 is kept, as it means hidden, and an empty chain gives 0.
  if (cursor != 255) cursor = static_cast<uint8_t>(stepCount ? std::min<int32_t>(cursor, stepCount - 1) : 0);
}

void CMChainStepPage::Refresh(int32_t n) {
  CMWindowText* title = TextWidget(kTitle);
  auto labels = [&](bool stepNumbers) {
    for (int32_t i = 0; i < 10; ++i) {
      CMWindowText* label = TextWidget(kLabels + i);
      if (!label) continue;
      if (i < stepCount && cells[i].id < 170) {
        CMMessageArg arg;
        arg.Init();
        // Category 10 chains are numbered by position in the chain, other chains and the record by
        // the technique's school index plus 1.
        arg.SetNumber(stepNumbers ? i + 1 : GetTechniqueSchoolIndex(cells[i].id) + 1, 2);
        SetFormattedMessageText(label, 35, 0, &arg, 1);
        label->SetVisible(true);
      } else {
        label->SetVisible(false);
      }
    }
  };
  if (CMMenuMng::IsFocused(15)) {
    ReadCells(-1);
    SetMessageText(title, 37, 2);
    if (title) title->SetVisible(true);
    labels(false);
    return;
  }
  // From 61 up the cells are left as they are, though the title and labels are hidden below; 0 is
  // read and empties the strip.
  if (n < 61) ReadCells(n);
  if (n >= 1 && n <= 60) {
    SetMessageText(title, 22, n - 1);
    if (title) title->SetVisible(true);
    labels(GetChainCategory(n - 1) == 10);
  } else {
    if (title) title->SetVisible(false);
    for (int32_t i = 0; i < 10; ++i)
      if (widgets[kLabels + i]) widgets[kLabels + i]->SetVisible(false);
  }
}

void CMChainStepPage::FillPanel() {
  if (!panel) return;
  const bool focused = CMMenuMng::IsFocused(12);
  // Arrange clears picked on its way to the technique list, so during that choice the mark comes
  // from the step ToTechniques stored.
  const int32_t pick = Mode() == kChooseStepTechnique ? State().sel.step : picked;
  panel->Fill(cells, stepCount,
              focused || CMMenuMng::IsFocused(4) || CMMenuMng::IsFocused(5) || CMMenuMng::IsFocused(11) ||
                      CMMenuMng::IsFocused(15)
                  ? cursor
                  : 255,
              pick);
}

void CMChainStepPage::ToTechniques() {
  Shared& st = State();
  CMMenuMng::MoveFocus(4);
  CMMenuMng::PostRequest(4);
  CMMenuMng::PostRequest(5);
  CMMenuMng::SetMode(kChooseStepTechnique);
  st.sel.stepTechnique = static_cast<uint8_t>(TableStep(cursor));
  st.sel.step = cursor;
  // Filter 2 also stops Update from overwriting stepTechnique with the step under the cursor.
  st.listFilter = 2;
  PlaySoundEffect(375);
}

void CMChainStepPage::Back() {
  Shared& st = State();
  CMMenuMng::SetFocus(5);
  CMMenuMng::PostRequest(5);
  CMMenuMng::PostRequest(4);
  st.listFilter = 3;
  st.sel.stepTechnique = st.sel.placingTechnique;
  const int32_t mode = Mode();
  CMMenuMng::SetMode(mode == kStepsFromBrowse || mode == kFreeStepsFromBrowse ? kBrowseChains
                                                                              : kChooseChainForTechnique);
  if (CTCharStatus* s = Player()) s->SelectChainSlot(s->chainCursor);
  cursor = 255;
}

// Toggles one step of the chain. A filled step is emptied by writing 0, a step with a free copy
// takes the technique its cell names, and states 2 and 255 change nothing. The requests go out in
// every case.
void CMChainStepPage::PlaceOrRemove() {
  const int32_t chain = Chain();
  if (cursor < stepCount && chain >= 0) {
    const ChainStepCell& c = cells[cursor];
    if (c.state == 0) {
      SetLearnedStep(chain, cursor, 0);
      PlaySoundEffect(374);
    } else if (c.state == 1) {
      SetLearnedStep(chain, cursor, c.id);
      PlaySoundEffect(369);
    } else {
      PlaySoundEffect(370);
    }
  } else {
    PlaySoundEffect(370);
  }
  picked = 255;
  CMMenuMng::PostRequest(4);
  CMMenuMng::PostRequest(5);
  Refresh(chainPlusOne);
}

// Works in two presses. The first on a filled step marks it and returns before picked is cleared;
// on an open step it leads to the technique list. A second press on the same filled step empties
// it, and on another step swaps the two.
void CMChainStepPage::Arrange() {
  Shared& st = State();
  const int32_t chain = Chain();
  uint8_t* steps = FreeFormSteps(chain);
  if (!steps || cursor >= stepCount) return;
  const bool filled = cells[cursor].state == 0;
  if (picked == 255) {
    picked = cursor;
    if (!filled) {
      ToTechniques();
    } else {
      FillPanel();
      return;
    }
  } else if (picked == cursor) {
    if (filled) {
      SetLearnedStep(chain, cursor, 0);
      // In a free-form chain the id itself is erased too: 255 leaves the place open instead of
      // naming a technique.
      steps[cursor] = 255;
      st.sel.stepTechnique = kNone;
      CMMenuMng::PostRequest(5);
      PlaySoundEffect(374);
    } else {
      ToTechniques();
    }
  } else {
    const int32_t a = picked, b = cursor;
    // Everything is read before the first write. With 20 filled at place 1 and place 3 open, the
    // table gets 255 at 1 and 20 at 3, while the learned steps get 0 at 1 and 20 at 3.
    const bool aFilled = cells[a].state == 0, bFilled = cells[b].state == 0;
    const uint8_t ta = steps[a], tb = steps[b];
    steps[a] = tb, steps[b] = ta;
    SetLearnedStep(chain, a, bFilled ? tb : 0);
    SetLearnedStep(chain, b, aFilled ? ta : 0);
    CMMenuMng::PostRequest(4);
    CMMenuMng::PostRequest(5);
    PlaySoundEffect(369);
  }
  picked = 255;
  Refresh(chainPlusOne);
  FillPanel();
}

void CMChainStepPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  Shared& st = State();
  bool refresh = CMMenuMng::TakeRequest(12);
  // The cast matters for no chain: 255 + 1 wraps to 0, for which Chain gives -1.
  const uint8_t wanted = static_cast<uint8_t>(st.sel.chain + 1);
  if (chainPlusOne != wanted) chainPlusOne = wanted, refresh = true;
  const int32_t mode = Mode();
  const bool focused = CMMenuMng::IsFocused(12);
  bool moved = false;
  if (refresh) Refresh(chainPlusOne);
  if (!focused) {
    focusEntered = 0;
    // Focus is on its way here, so the cursor is prepared in advance: in the technique modes the
    // first step naming the technique being placed, otherwise step 0. Coming from page 4 is left
    // out, which keeps the cursor on the step whose technique was being chosen.
    if (CMMenuMng::GetPendingFocus() == 12 && !CMMenuMng::IsFocused(4)) {
      cursor = 0;
      std::copy(std::begin(cells), std::end(cells), std::begin(savedCells));
      if (Chain() >= 0 && stepCount > 0) {
        if (mode == kStepsFromTechnique || mode == kFreeStepsFromTechnique)
          for (int32_t k = 0; k < stepCount; ++k)
            if (TableStep(k) == st.sel.placingTechnique) {
              cursor = static_cast<uint8_t>(k);
              break;
            }
        st.sel.stepTechnique = static_cast<uint8_t>(TableStep(cursor));
        CMMenuMng::PostRequest(4);
      }
    } else if (CMMenuMng::IsFocused(5) || CMMenuMng::IsFocused(11) || CMMenuMng::IsFocused(15)) {
      cursor = PreviewStep();
    } else if (!CMMenuMng::IsFocused(4)) {
      cursor = 255;
    }
    FillPanel();
  } else {
    if (!focusEntered) {
      focusEntered = 1;
      st.previewDirty |= 2;
      if (cursor == 255) cursor = 0;
    }
    // Input is also dropped while a focus change is pending, so no press acts on a page already
    // being left.
    if (!TakesInput() || CMMenuMng::GetPendingFocus() >= 0) pressed = repeat = 0;
    const bool free = FreeMode(mode);
    const uint8_t state = cursor < stepCount ? cells[cursor].state : 255;
    int32_t g[4] = {-1, -1, -1, -1};
    if (free && picked != 255)
      g[0] = 6, g[1] = 1;
    else if (free)
      g[0] = 3, g[1] = 1;
    else
      g[0] = 1;
    // The step's state overrides the guide chosen by mode above; state 2, and 255 outside the free
    // modes, keep it.
    if (state == 1)
      g[0] = 7, g[1] = 1;
    else if (state == 0)
      g[0] = free && picked != 255 && picked != cursor ? 6 : 5, g[1] = 1;
    else if (state == 255 && free)
      g[0] = picked != 255 ? 6 : 7, g[1] = 1;
    SetButtonGuide(g[0], g[1], g[2], g[3]);

    const uint8_t before = cursor;
    if (pressed & kCancel) {
      PlaySoundEffect(370);
      // The first cancel only lets go of a marked step; the next one leaves the page.
      if (picked != 255)
        picked = 255, FillPanel();
      else
        Back();
    } else if (pressed & kConfirm) {
      if (mode == kStepsFromBrowse || mode == kStepsFromTechnique)
        PlaceOrRemove();
      else if (free)
        Arrange();
    } else if (repeat & (kLeft | kRight)) {
      // An empty chain must be caught before the modulo, which would divide by 0. With five steps,
      // left from 0 gives (0 + 5 - 1) % 5 = 4.
      if (stepCount == 0) {
        PlaySoundEffect(372);
      } else {
        cursor =
            static_cast<uint8_t>((repeat & kLeft) ? (cursor + stepCount - 1) % stepCount : (cursor + 1) % stepCount);
        PlaySoundEffect(367);
      }
    }
    moved = before != cursor;
  }
  if (moved || (refresh && focused)) {
    if (st.listFilter != 2 && cursor < stepCount && !CMMenuMng::IsFocused(15) && !CMMenuMng::IsFocused(4) &&
        !CMMenuMng::IsFocused(5)) {
      st.sel.stepTechnique = static_cast<uint8_t>(Chain() >= 0 ? TableStep(cursor) : kNone);
      CMMenuMng::PostRequest(4);
    }
    Refresh(chainPlusOne);
    FillPanel();
  }
  if (CMMenuMng::IsFocused(12) && cursor < stepCount)
    st.sel.listTechnique = cells[cursor].state == 0 ? cells[cursor].id : kNone;
  ApplyMove();
  LayoutPanelAtRoot(panel, kPanelDepth);
}

void CMChainStepPage::Show(uint8_t visible, int32_t style) {
  const bool active = CMMenuMng::IsFocused(12) && !CMMenuMng::IsHelpOpen();
  static constexpr float kBlue[3] = {0.0f, 0.0f, 0.5f};
  // A style of -1 leaves the offset to focus; any other value is used as given.
  const int32_t offset = style == -1 ? (active ? 3 : 2) : style;
  if (UpdateFade(this, Root(), panel, visible, offset, 1, kBlue, active ? 1.0f : 0.5f) == -1) {
    ApplyMove();
    Refresh(chainPlusOne);
    FillPanel();
  }
}
