// The technique list page and its panel.
#include "menu/CMTechniqueListPage.h"

#include <algorithm>

#include "core/CMMessageArg.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuMng.h"
#include "menu/CMTechniqueMenu.h"
#include "menu/MenuSprites.h"
#include "rules/TechniqueTable.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

using namespace techmenu;

namespace {

// Lists the owned techniques in pages, draws one page through a panel and labels, and turns a
// choice into a step of a chain or a search for a chain. BuildTechniqueList fills the entries,
// with id 0 as a gap that pads a page; Refresh then copies the current page to the panel and
// texts. The selection, filter and mode are shared with other pages, which are told of changes by
// posted requests. Update takes request 4 and rebuilds before it handles input, so the cursor is
// not used on an outdated list.
constexpr float kPanelDepth = 90.0f;
constexpr int32_t kRowsPerPage = kTechniqueListRows;
constexpr CMSpriteUv kElementIconUv[5] = {
    {0, 0, 18, 18}, {60, 0, 78, 18}, {40, 0, 58, 18}, {20, 0, 38, 18}, {80, 0, 98, 18}};
constexpr CMSpriteUv kMarkUv = {113, 13, 127, 26};
constexpr CMSpriteUv kMarkHighUv = {113, 26, 127, 39};

// Sprites start hidden, and Show turns on the ones whose row is filled.
CMSprite2D* Icon(int32_t picture, float depth) {
  CMSprite2D* s = CreateScreenSprite(picture, depth);
  if (!s) return nullptr;
  s->flags = (s->flags | kSpritePixelExact | kSpriteUvRect) & ~kSpriteVisible;
  s->uv = kMarkUv;
  s->width = 14, s->height = 14;
  return s;
}

using menusprites::SetVisible;

}  // namespace

// Fills `out` in rising id order and returns the count, gaps included. A chain filter of 255 means
// no filter; any other value keeps just `stepTechnique`, and that only if it is in the chain, so
// at most one entry results. With `freeOnly`, techniques without a spare copy are left out.
int32_t BuildTechniqueList(TechniqueListEntry* out, int32_t chainFilter, int32_t stepTechnique, bool freeOnly) {
  const uint8_t* chain = chainFilter != 255 ? TableChain(chainFilter) : nullptr;
  const int32_t length = chainFilter != 255 ? TableLength(chainFilter) : 0;
  int32_t count = 0;
  int32_t element = -1;
  uint16_t inChains[256];
  CountInChains(inChains);
  for (int32_t id = 1; id <= 155; ++id) {
    const int32_t owned = Owned(id);
    if (owned < 1) continue;
    if (chainFilter != 255) {
      bool inChain = false;
      for (int32_t k = 0; k < length; ++k) inChain |= chain[k] == id;
      if (!inChain || id != stepTechnique) continue;
    }
    const int32_t e = GetTechniqueElement(id);
    bool fresh = false;
    // The first owned technique sets the element without a break, since the list already starts on
    // a page boundary.
    if (element < 0) {
      element = e;
    } else if (id >= 151) {
      // Ids from 151 up share one group whatever their element, so the break comes where the group
      // begins. If the entry before was dropped for having no spare copy, this asks for a second
      // break, but the count is already on a boundary and nothing is added.
      if (!(count > 0 && out[count - 1].id >= 151)) element = e, fresh = true;
    } else if (e != element) {
      element = e, fresh = true;
    }
    // Pads with empty entries so that a new element starts a page: with six rows, a count of 8
    // grows to 12. This happens before the spare-copy test, so a list may end in gaps and readers
    // must check the id.
    if (fresh)
      while (count % kRowsPerPage != 0 && count < kTechniqueListCapacity) out[count++] = {0, 0, 0};
    if (count >= kTechniqueListCapacity) break;
    // Owning 3 with 1 in chains leaves 2 free; the clamp keeps a larger chain count from wrapping
    // when stored in a byte.
    const int32_t freeCopies = std::max(0, owned - inChains[id]);
    out[count] = {static_cast<uint8_t>(id), static_cast<uint8_t>(owned), static_cast<uint8_t>(freeCopies)};
    // The entry is already written; not counting it lets the next one overwrite it.
    if (!(freeOnly && freeCopies == 0)) ++count;
  }
  return count;
}

// ---- panel ----

void CMTechniqueListPanel::Create(float depth) {
  CreateMenuWinFrame(&frame_, 2, depth);
  CreateMenuWinBar(&bar_, 2, depth - 1);
  CreateMenuWinTab(&tab_, 2, depth - 2);
  iconPicture_ = FindScreenSpriteTexture("pmenuicon");
  // Four sprites belong to each row: the element icon is at 4 * i and the mark at 4 * i + 1.
  for (int32_t i = 0; i < 24; ++i) sprites_[i] = Icon(iconPicture_, depth - 3);
  const float w = WideLayout() ? 98.0f : 118.0f;
  if (CMSprite2D* bar = CreateScreenRectSprite(0, 0, w, 18, depth - 3, 0)) {
    bar->flags &= ~kSpriteVisible;
    bar->a = 0.8f;
    sprites_[kCursorBar] = bar;
  }
  SetColour(0.0f, 0.0f, 0.5f, 1.0f);
}

void CMTechniqueListPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  ReleaseMenuWinBar(&bar_);
  ReleaseMenuWinTab(&tab_);
  menusprites::FreeAll(sprites_);
}

// Takes a pointer to the first entry of the page, not of the list. Rows are cleared first, then
// filling stops at the first gap, which is enough because gaps run to the end of a page. Show
// later relies on the cleared ids to hide the rest.
void CMTechniqueListPanel::Fill(const TechniqueListEntry* entries, int32_t n, int32_t c) {
  for (Row& r : row) r = {0, 0};
  SetRows(n, c);
  for (int32_t i = 0; i < n && i < 6 && entries && entries[i].id != 0; ++i) {
    const int32_t id = entries[i].id;
    row[i] = {static_cast<uint8_t>(id), static_cast<uint8_t>(GetTechniqueFlag(id) != 0)};
    const bool used = entries[i].free == 0;
    if (CMSprite2D* icon = sprites_[4 * i]) {
      icon->uv = kElementIconUv[RemapElementBackward(GetTechniqueSchool(id)) % 5];
      icon->width = icon->height = 19;
      // The picture after the normal one is for techniques with no spare copy. A negative index is
      // passed on as it is, without the step.
      SetScreenSpriteTexture(icon, used && iconPicture_ >= 0 ? iconPicture_ + 1 : iconPicture_);
      icon->r = icon->g = icon->b = used ? 0.5f : 1.0f;
    }
    if (CMSprite2D* mark = sprites_[4 * i + 1]) mark->uv = id < 150 ? kMarkUv : kMarkHighUv;
  }
}

void CMTechniqueListPanel::Layout(float x, float y, float) {
  const bool wide = WideLayout();
  const float w = UiLanguage() == 0 ? 110.0f : 130.0f;
  LayoutMenuWinFrame(&frame_, x, y, w, 144);
  LayoutMenuWinBar(&bar_, x + 2, y + 118, w - 10, 0);
  LayoutMenuWinTab(&tab_, x, y - 17, wide ? 60.0f : 70.0f, 17);
  // Offsets for the icon and the mark: in the wide layout they stand at x + 14 and x + 78,
  // otherwise at x + 6 and x + 106, leaving more room for the label between them.
  const float a = wide ? 0.0f : -8.0f, b = wide ? 0.0f : 28.0f;
  for (int32_t i = 0; i < 6; ++i) {
    const float ry = y + 6 + 18.0f * i;
    if (CMSprite2D* icon = sprites_[4 * i]) icon->x = x + 14 + a, icon->y = ry;
    if (CMSprite2D* mark = sprites_[4 * i + 1]) mark->x = x + 14 + b + 64, mark->y = ry + 2;
  }
  PlaceCursorBar(x + 4, y + 7, 18.0f);
}

void CMTechniqueListPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  ShowMenuWinBar(&bar_, visible, pictureOffset, layer);
  ShowMenuWinTab(&tab_, visible, pictureOffset, layer);
  // Everything is hidden before the filled rows are shown, so sprites from a fuller page do not
  // linger.
  HideSprites(layer);
  if (!visible) return;
  for (int32_t i = 0; i < 6; ++i) {
    SetVisible(sprites_[4 * i], row[i].id != 0);
    SetVisible(sprites_[4 * i + 1], row[i].id != 0 && row[i].mark != 0);
  }
  ShowCursorBar();
}

void CMTechniqueListPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  SetMenuWinTabColour(&tab_, r, g, b, a);
  // The bar stays white and follows just the alpha, unlike the frame and tab.
  SetMenuWinBarColour(&bar_, 1, 1, 1, a);
  FadeSprites(a);
}

// ---- page ----

CMTechniqueListPage::CMTechniqueListPage() {
  const bool wide = WideLayout();
  MakeRoot(kWidgets);
  RequestMove(6, 64);
  // The list must exist before the widgets: the counter needs the last page number, and the rows
  // and copy counts read the entries.
  BuildList();
  widgets[kTitle] = CreateMessageText(29, 0, 6, -15);
  widgets[kCounter] = CreatePageCounter(29, 1, 1, lastListPage + 1, wide ? 56 : 72);
  int32_t school = 1;
  for (int32_t i = 0; i < 6; ++i) {
    // An empty row repeats the last number found, or 1 if there was none, so each label has text;
    // Refresh hides the labels of empty rows.
    if (i < count && entries[i].id != 0) school = GetTechniqueSchoolIndex(entries[i].id) + 1;
    const CMMessageArg arg = CMMessageArg::Number(school, 2);
    widgets[kRows + i] = CreateFormattedMessageText(29, 2, &arg, 1, 34, 7 + 18 * i);
  }
  widgets[kCopiesCaption] = CreateMessageText(29, 3, 10, 121);
  const int32_t y = wide ? 127 : 123;
  const CMMessageArg owned = CMMessageArg::Number(count ? entries[0].owned : 0, 0),
                     freeCopies = CMMessageArg::Number(count ? entries[0].free : 0, 0);
  auto* o = CreateFormattedMessageText(29, 4, &owned, 1, 26, y);
  auto* f = CreateFormattedMessageText(29, 4, &freeCopies, 1, 74, y);
  if (o) o->SetFont(2);
  if (f) f->SetFont(2);
  widgets[kOwned] = o;
  widgets[kFree] = f;
  AttachWidgets(kWidgets);
  panel = new CMTechniqueListPanel;
  panel->Create(kPanelDepth);
  panel->Fill(entries, std::min<int32_t>(count, kRowsPerPage), 0);
  LayoutPanelAtRoot(panel, kPanelDepth);
  // After a layout with the cursor on row 0, the panel is filled again with 255, which names no
  // row.
  panel->Fill(entries, std::min<int32_t>(count, kRowsPerPage), 255);
  // Any value but 2 makes the next focused Update in step mode place the cursor afresh.
  entryState = 1;
}

void CMTechniqueListPage::BuildList() {
  // When a step is being chosen, techniques with no copy to place are left out.
  SetCount(BuildTechniqueList(entries, chainFilter, State().sel.stepTechnique, Mode() == kChooseStepTechnique));
}

void CMTechniqueListPage::MoveTo(int32_t id) {
  for (int32_t i = 0; i < count; ++i)
    if (entries[i].id == id) return PlaceAt(i);
  // An id that is not listed puts the cursor on the top row but leaves the page as it is.
  cursor = 0;
}

// Looks for the step's present technique, then for a neighbour, relying on rising ids. If 40 is
// wanted and the list holds 35 and 44, it picks 44 when that shares the element of 40, otherwise
// 35.
void CMTechniqueListPage::PlaceOnFirstFocus() {
  const int32_t want = State().sel.stepTechnique;
  int32_t at = -1;
  for (int32_t i = 0; i < count && at < 0; ++i)
    if (entries[i].id == want) at = i;
  if (at < 0) {
    // The next higher id of the same element, else the last real entry
    // before where it would stand, else the first.
    int32_t next = -1, before = -1;
    for (int32_t i = 0; i < count; ++i) {
      if (entries[i].id == 0) continue;
      if (entries[i].id > want) {
        next = i;
        break;
      }
      before = i;
    }
    // The range test comes first so that a "none" value or other odd id is not used to look up an
    // element.
    if (next >= 0 && want >= 1 && want <= kTechniqueCount &&
        GetTechniqueElement(entries[next].id) == GetTechniqueElement(want))
      at = next;
    else
      at = before >= 0 ? before : 0;
  }
  PlaceAt(at);
}

// Writes the chosen technique into the selected step. Nothing changes on a gap, without a
// free-form chain, with a step of 10 or more, or when the copies in chains already use up those
// owned.
void CMTechniqueListPage::Place() {
  Shared& st = State();
  const TechniqueListEntry* e = Current();
  uint8_t* steps = FreeFormSteps(st.sel.chain);
  if (!e || e->id == 0 || !steps || st.sel.step >= 10) return;
  const int32_t id = e->id;
  if (Owned(id) <= InChains(id)) return;
  // The mode is set before the technique being placed may be forgotten below, so it still reflects
  // how the choice began.
  CMMenuMng::SetMode(st.sel.placingTechnique == kNone ? kFreeStepsFromBrowse : kFreeStepsFromTechnique);
  const int32_t placing = st.sel.placingTechnique;
  // If the step being overwritten held the chain's last copy of the technique being placed, that
  // technique is forgotten. With 12 in step 3 alone, putting 20 there clears it; with 12 in step 5
  // too, it stays. This must read the step before it is written.
  if (placing != kNone && steps[st.sel.step] == placing && id != placing) {
    bool elsewhere = false;
    for (int32_t k = 0; k < 10; ++k) elsewhere |= k != st.sel.step && steps[k] == placing;
    if (!elsewhere) st.sel.placingTechnique = kNone;
  }
  steps[st.sel.step] = static_cast<uint8_t>(id);
  SetLearnedStep(st.sel.chain, st.sel.step, id);
  st.sel.stepTechnique = static_cast<uint8_t>(id);
  CMMenuMng::MoveFocus(12);
  CMMenuMng::PostRequest(12);
  CMMenuMng::PostRequest(5);
  // Request 4 is this page's own: the next Update rebuilds the list, by then with the chain filter
  // set below.
  CMMenuMng::PostRequest(4);
  st.listFilter = 1;
}

// Cancel goes before confirm, then the shoulder buttons, then movement, and each of the first
// three ends the frame's input. The mode decides whether a press serves a step choice or plain
// browsing.
void CMTechniqueListPage::HandleInput(uint16_t pressed, uint16_t repeat) {
  Shared& st = State();
  const int32_t mode = Mode();
  const bool versus = CMMenuMng::TestFlags(4);
  if (pressed & kCancel) {
    if (mode == kChooseStepTechnique) {
      CMMenuMng::MoveFocus(12);
      CMMenuMng::PostRequest(12);
      CMMenuMng::PostRequest(5);
      CMMenuMng::PostRequest(4);
      CMMenuMng::SetMode(st.sel.placingTechnique != kNone ? kFreeStepsFromTechnique : kFreeStepsFromBrowse);
      // While flag 4 is set the filter is left as it was.
      if (!versus) st.listFilter = 1;
    } else if (!versus) {
      CMMenuMng::RequestGroup(0);
    } else {
      CMMenuMng::MoveFocus(5);
      CMMenuMng::PostRequest(5);
      CMMenuMng::SetMode(kChooseChainForTechnique);
    }
    PlaySoundEffect(370);
    return;
  }
  if (pressed & kConfirm) {
    if (mode == kChooseStepTechnique) {
      Place();
    } else if (const TechniqueListEntry* e = Current(); e && e->id != 0) {
      CMMenuMng::MoveFocus(5);
      CMMenuMng::PostRequest(5);
      CMMenuMng::SetMode(kChooseChainForTechnique);
      st.listFilter = 2;
      // Both selections take the same id, so the chain search and this list point at one
      // technique.
      st.sel.placingTechnique = st.sel.stepTechnique = e->id;
    }
    PlaySoundEffect(369);
    return;
  }
  if (pressed & (kL | kR)) {
    if (mode != kChooseStepTechnique) {
      CMMenuMng::SetFocus(5);
      CMMenuMng::PostRequest(5);
      CMMenuMng::SetMode(kBrowseChains);
      st.sel.placingTechnique = kNone;
    }
    PlaySoundEffect(375);
    return;
  }
  // The old position is kept to see what moved: a new row needs just the cursor and copy counts, a
  // new page needs the labels too.
  const uint8_t page = listPage, row = cursor;
  const int32_t sound = NavigateList(
      repeat, kRowsPerPage, count, lastListPage, [this](int32_t i) { return Real(i); }, listPage, cursor);
  if (sound) PlaySoundEffect(sound);
  if (page != listPage || row != cursor) Refresh(page != listPage);
}

void CMTechniqueListPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  Shared& st = State();
  const int32_t mode = Mode();
  bool whole = false;
  // Taken before the focus test, so a rebuild asked for by another page also happens while this
  // one is in the background.
  if (CMMenuMng::TakeRequest(4)) {
    chainFilter = st.listFilter == 1 ? st.sel.chain : 255;
    BuildList();
    // The new list may be shorter, and Refresh indexes the entries by page.
    listPage = std::min(listPage, lastListPage);
    // With no technique in the step being filled, the one being placed is followed instead.
    const int32_t t =
        st.sel.stepTechnique != kNone || mode != kChooseStepTechnique ? st.sel.stepTechnique : st.sel.placingTechnique;
    const TechniqueListEntry* e = Current();
    if (t != kNone && (!e || e->id != t)) MoveTo(t);
    whole = true;
  }
  const bool focused = CMMenuMng::IsFocused(4);
  if (focused) {
    if (mode == kChooseStepTechnique)
      SetButtonGuide(3, 1, -1, -1);
    else
      SetButtonGuide(15, 3, 1, -1);
    // Input is dropped while focus is about to move or the page is not taking input, but the
    // redraw still goes ahead.
    if (CMMenuMng::GetPendingFocus() >= 0 || !TakesInput()) pressed = repeat = 0;
    // Runs on the first focused frame alone, as the state becomes 2 just below; losing focus
    // resets it to 0.
    if (mode == kChooseStepTechnique && entryState != 2) {
      PlaceOnFirstFocus();
      whole = true;
    }
    entryState = 2;
    if (whole) Refresh(true);
    HandleInput(pressed, repeat);
  } else {
    entryState = 0;
    const int32_t t = st.sel.stepTechnique == kNone && (mode == kFreeStepsFromBrowse || mode == kFreeStepsFromTechnique)
                          ? st.sel.placingTechnique
                          : st.sel.stepTechnique;
    const TechniqueListEntry* e = Current();
    // In the background the cursor follows the shared selection, and a redraw is asked for just
    // when page or row really changes.
    if (mode == kFreeStepsFromBrowse || mode == kFreeStepsFromTechnique || !e || e->id != t) {
      if (st.sel.stepTechnique == kNone) BuildList(), listPage = std::min(listPage, lastListPage);
      const uint8_t page = listPage, row = cursor;
      MoveTo(t);
      whole |= page != listPage || row != cursor;
    }
    if (whole) Refresh(true);
    // 254 lies outside the rows, so the panel's cursor names none of them while the page is
    // unfocused.
    if (panel) panel->cursor = 254;
    if (CMMenuMng::IsFocused(12) && widgets[kCounter]) widgets[kCounter]->SetVisible(false);
  }
  ApplyMove();
  LayoutPanelAtRoot(panel, kPanelDepth);
}

// Redraws the panel and copy counts, and with `whole` also the row labels and page counter.
// Callers clamp the page after a rebuild before coming here. When focused on a real entry, it also
// records that id as the shared list choice.
void CMTechniqueListPage::Refresh(bool whole) {
  const bool focused = CMMenuMng::IsFocused(4);
  const int32_t first = FirstOnPage(), rows = RowsOnPage();
  if (panel) panel->Fill(entries + first, rows, focused ? cursor : 254);
  const TechniqueListEntry* e = Current();
  const CMMessageArg owned = CMMessageArg::Number(e ? e->owned : 0, 0),
                     freeCopies = CMMessageArg::Number(e ? e->free : 0, 0);
  SetFormattedMessageText(TextWidget(kOwned), 29, 4, &owned, 1);
  SetFormattedMessageText(TextWidget(kFree), 29, 4, &freeCopies, 1);
  if (focused && e && e->id != 0 && e->id < 170) {
    State().sel.listTechnique = e->id;
    lastChosen = e->id;
  }
  if (!whole) return;
  for (int32_t i = 0; i < 6; ++i) {
    CMWindowText* label = TextWidget(kRows + i);
    if (!label) continue;
    const TechniqueListEntry* row = i < rows ? &entries[first + i] : nullptr;
    if (!row || row->id == 0) {
      label->SetVisible(false);
      continue;
    }
    const CMMessageArg arg = CMMessageArg::Number(GetTechniqueSchoolIndex(row->id) + 1, 2);
    SetFormattedMessageText(label, 29, 2, &arg, 1);
    // Half alpha marks a technique with no spare copy, in step with the dimmed icon.
    const uint8_t colour[4] = {255, 255, 255, static_cast<uint8_t>(row->free == 0 ? 128 : 255)};
    label->SetColor(colour);
    label->SetVisible(true);
  }
  ShowPageCounter(TextWidget(kCounter));
}

void CMTechniqueListPage::Show(uint8_t visible, int32_t style) {
  const bool active = CMMenuMng::IsFocused(4) && !CMMenuMng::IsHelpOpen();
  const int32_t mode = Mode();
  // The range test relies on the order of the mode values, so a mode added between these two hides
  // the list as well.
  if (mode == kChooseChainForSlot || (mode >= kFreeCommands && mode <= kRecordStore)) visible = 0;
  if (FadeListPage(this, panel, visible, style, active) == -1) {
    ApplyMove();
    // When the fade reports -1, the list is built again, the page clamped and everything redrawn,
    // so changes to chains or copies are picked up.
    BuildList();
    listPage = std::min(listPage, lastListPage);
    Refresh(true);
  }
}
