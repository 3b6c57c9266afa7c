// The technique pages' shared state and lookups.
#include "menu/CMTechniqueMenu.h"

#include <algorithm>

#include "iface/CMSoundMng.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPage.h"
#include "menu/CMMenuState.h"
#include "menu/MenuSprites.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"

namespace techmenu {

namespace {

// The one copy of the bytes that the technique pages read and write through State(). A selection
// byte equal to kNone (255) means nothing is picked, and the lookups below accept that value,
// since both their id and chain range checks reject it.
Shared g_shared;

const bool g_registered = [] {
  // The selection bytes outlive a group (the pages set what they need); a
  // new run of the program starts from the first state.
  RegisterMenuReset([] { g_shared = Shared{}; });
  return true;
}();

CTChainList* Learned() {
  CTCharStatus* s = Player();
  return s ? s->GetChainList() : nullptr;
}

}  // namespace

Shared& State() {
  (void)g_registered;
  return g_shared;
}

CTCharStatus* Player() {
  const CMHudWorld& w = HudWorld();
  return w.playerStatus ? w.playerStatus() : nullptr;
}

bool WideLayout() { return menusprites::WideGlyphs(); }

// An id outside 1..kTechniqueCount counts as 0 copies, so an empty step (0) or kNone can be passed
// unchecked.
int32_t Owned(int32_t id) {
  const CTCharStatus* s = Player();
  return s && id >= 1 && id <= kTechniqueCount ? s->GetTechniqueCount(id) : 0;
}

int32_t InChains(int32_t id) {
  const CTCharStatus* s = Player();
  return s && id >= 1 && id <= kTechniqueCount ? s->CountTechniqueInChains(id) : 0;
}

void CountInChains(uint16_t out[256]) {
  std::fill(out, out + 256, uint16_t{0});
  const CTChainList* list = Learned();
  if (!list) return;
  for (int32_t e = 0; e < kChainListEntries; ++e) {
    const uint8_t* entry = list->Entry(e);
    // A zero first byte marks an entry to skip. In the others the steps start at byte 2.
    if (entry[0] == 0) continue;
    // Empty steps are counted too, so out[0] is no technique's total. An entry whose steps begin
    // 5, 5, 0 adds 2 to out[5] and at least 1 to out[0].
    for (int32_t k = 0; k < kChainSteps; ++k) ++out[entry[2 + k]];
  }
}

bool IsFreeForm(int32_t chain) { return chain >= 0 && chain < 60 && GetChainCategory(chain) == kSpecialCategory; }

const uint8_t* TableChain(int32_t chain) { return chain >= 0 && chain < 60 ? GetChainByIndex(chain) : nullptr; }

// The copy is looked up by the chain's index within its category, not by its number in the table.
uint8_t* FreeFormSteps(int32_t chain) {
  return IsFreeForm(chain) ? GetSpecialChainCopy(GetChainIndexInCategory(chain)) : nullptr;
}

int32_t TableLength(int32_t chain) {
  const uint8_t* c = TableChain(chain);
  int32_t n = 0;
  while (c && n < kChainSteps && c[n] != 0) ++n;
  return n;
}

int32_t LearnedLength(int32_t chain) {
  const CTChainList* list = Learned();
  // The learned list is addressed by category and index, so TableChain has to accept the number
  // before it is translated. LearnedStep and SetLearnedStep keep the same order.
  if (!list || !TableChain(chain)) return 0;
  return list->GetLength(GetChainCategory(chain), GetChainIndexInCategory(chain));
}

int32_t LearnedStep(int32_t chain, int32_t k) {
  const CTChainList* list = Learned();
  if (!list || !TableChain(chain)) return 0;
  return list->GetStep(GetChainCategory(chain), GetChainIndexInCategory(chain), k);
}

bool SetLearnedStep(int32_t chain, int32_t k, int32_t id) {
  CTChainList* list = Learned();
  if (!list || !TableChain(chain)) return false;
  return list->SetStep(GetChainCategory(chain), GetChainIndexInCategory(chain), k, id) != 0;
}

int32_t SlotOfChain(int32_t chain) {
  const CTCharStatus* s = Player();
  // A negative chain is turned away here, so it can't match a slot whatever the slots hold. If two
  // slots hold the same chain, the lower one wins.
  if (!s || chain < 0) return -1;
  for (int32_t k = 0; k < 6; ++k)
    if (s->GetChainSlotIndex(k) == chain) return k;
  return -1;
}

// The order of the tests matters: equal ids, two zeros included, give 0 before ownership is looked
// at. Otherwise, with 3 copies owned, 2 in chains gives 1 and 3 in chains gives 2, while owning
// none gives 255.
uint8_t StepState(int32_t tableId, int32_t learnedId) {
  if (tableId == 255) return 255;
  if (tableId == learnedId) return 0;
  const int32_t owned = Owned(tableId);
  if (owned == 0) return 255;
  return owned == InChains(tableId) ? 2 : 1;
}

float CursorPulse(int32_t counter) { return 0.8f * menusprites::Pulse(counter); }

float CursorBarAlpha(float a, bool onRow, int32_t counter) { return onRow ? a * CursorPulse(counter) : a * 0.8f; }

void HideSprites(CMSprite2D* const* sprites, int32_t count, int32_t layer) {
  // The layer is set on hidden sprites as well, so ShowCursorBar needs to change only visibility
  // and colour. It must run after this, or a bar in the array would be hidden again.
  for (int32_t i = 0; i < count; ++i)
    if (CMSprite2D* s = sprites[i]) s->layer = static_cast<uint8_t>(layer), menusprites::SetVisible(s, false);
}

void ShowCursorBar(CMSprite2D* bar, bool onRow) {
  if (!bar) return;
  menusprites::SetVisible(bar, true);
  bar->r = bar->g = bar->b = onRow ? 1.0f : 0.7f;
}

int32_t FadeListPage(CMMenuPage* page, CMMenuPanel* panel, uint8_t visible, int32_t style, bool active) {
  static constexpr float kBlue[3] = {0.0f, 0.0f, 0.5f};
  static constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
  int32_t offset = style;
  const float* tint = kBlue;
  // Any other style is passed on as the offset and keeps the blue tint even when inactive; only
  // the alpha still drops. So style 5 while inactive gives 5, blue and 0.5, and style -1 gives 2,
  // black and 0.5.
  if (style == -1) offset = active ? 3 : 2, tint = active ? kBlue : kBlack;
  return CMMenuPage::UpdateFade(page, page->Root(), panel, visible, offset, 1, tint, active ? 1.0f : 0.5f);
}

int32_t PendingFocus() { return CMMenuMng::GetPendingFocus(); }
int32_t Mode() { return CMMenuMng::GetMode(); }

void RaiseChainSlotChanged() {
  if (CTCharStatus* s = Player()) s->flags |= kStatusChainChanged;
}

}  // namespace techmenu
