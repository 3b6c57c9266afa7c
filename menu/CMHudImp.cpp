// The HUD's static state, its life cycle, the show and hide modes and the
// versus captions.
#include "menu/CMHudImp.h"

#include "actors/CTPlayer.h"
#include "core/FillHook.h"
#include "core/Trace.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuPage.h"
#include "menu/CMMenuState.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMStatusUpdate.h"
#include "rules/CMVersusRecords.h"
#include "rules/CTCharStatus.h"
#include "ui/CMWindow.h"
#include "ui/UiLanguage.h"

namespace {

// Holds raw pointers to the records, so they must be deleted through hud::Destroy before the
// struct is overwritten.
hud::State g_state;

CTCharStatus* PlayerStatusOf(const actors::CTPlayer* p) { return p ? p->status : nullptr; }

CMHudWorld Defaults() {
  CMHudWorld w;
  w.playerStatus = [] { return GetPlayerStatus(); };
  w.hasPlayerObject = [] { return GetFieldInstance() && GetFieldInstance()->player1 != nullptr; };
  w.playerInputLocked = [] {
    const COFieldProcImp* f = GetFieldInstance();
    return f && f->player1 && f->player1->inputLock != 0;
  };
  w.battleMap = [] {
    COFieldProcImp* f = GetFieldInstance();
    return f && f->GetMapData() && f->GetMapData()->GetFlag5() != 0;
  };
  w.playerHp = [](int32_t which) {
    const COFieldProcImp* f = GetFieldInstance();
    const CTCharStatus* s = f ? PlayerStatusOf(which == 0 ? f->player1 : f->player2) : nullptr;
    // -1 sets a missing player or status apart from a player at 0 HP.
    return s ? s->GetHp() : int32_t{-1};
  };
  w.playMode = GetGameMode;
  w.matchElapsed = [] {
    return GetFieldGlobals().matchClock - GetMatchEndMark();
  };
  w.versusProfile = []() -> const uint8_t* { return GetVersusProfile(); };
  w.showTelop = [](int32_t kind, int32_t frames) { ShowTelop(kind, frames); };
  return w;
}

CMHudWorld& World() {
  // Built on first use, so the hooks are in place even for a caller that runs during static
  // initialisation.
  static CMHudWorld w = Defaults();
  return w;
}

// Destroy must come first: the assignment alone would drop the record pointers and leak them. The
// assignment then clears what Destroy leaves, such as frameCount and displayRequest.
void ResetHud() {
  hud::Destroy();
  g_state = hud::State{};
}

const bool g_registered = [] {
  RegisterMenuReset(ResetHud);
  return true;
}();

// The HUD the field makes through the interface.
class CMHudBinding final : public CMHud {
 public:
  // The state is shared, not held per binding, so with two bindings alive the first one destroyed
  // would take the HUD from the other.
  CMHudBinding() { hud::Create(); }
  ~CMHudBinding() override { hud::Destroy(); }
  bool IsBuilt() override { return hud::IsBuilt(); }
  void SetMode(int32_t target, int32_t mode) override { hud::SetMode(target, mode); }
  void Build() override { hud::Build(); }
  void Update() override {
    if (hud::IsBuilt()) hud::Update();
  }
};

}  // namespace

// Nulls are filled from fresh defaults, not from the hooks now bound, so a hook left null drops an
// earlier replacement.
void BindHudWorld(const CMHudWorld& in) {
  CMHudWorld w = in;
  const CMHudWorld d = Defaults();
  FillHook(w.playerStatus, d.playerStatus);
  FillHook(w.hasPlayerObject, d.hasPlayerObject);
  FillHook(w.playerInputLocked, d.playerInputLocked);
  FillHook(w.battleMap, d.battleMap);
  FillHook(w.playerHp, d.playerHp);
  FillHook(w.playMode, d.playMode);
  FillHook(w.matchElapsed, d.matchElapsed);
  FillHook(w.versusProfile, d.versusProfile);
  FillHook(w.showTelop, d.showTelop);
  World() = w;
}

const CMHudWorld& HudWorld() { return World(); }

CMHudElement::~CMHudElement() {
  // The sprites may outlive the record until the next manager update.
  for (int32_t i = 0; i < spriteCount; ++i)
    if (sprites[i]) sprites[i]->flags &= ~kSpriteAlive;
  delete[] sprites;
  delete[] texts;
}

// The arrays start zeroed, so S and T return null for a slot until it is filled. With m = 0 one
// text entry is still allocated, but textCount stays 0 and T never reads it.
void CMHudElement::Alloc(int32_t n, int32_t m) {
  sprites = new CMSprite2D*[static_cast<size_t>(n)]();
  spriteCount = n;
  texts = new CMWindowText*[static_cast<size_t>(m > 0 ? m : 1)]();
  textCount = m;
}

void CMHudElement::SetMode(int32_t m) {
  if (m != mode) mode = m;
}

// Hides the base method, which is not virtual, so only a call through a CMHudGauges pointer
// records the request that GetMode reports.
void CMHudGauges::SetMode(int32_t m) {
  requestedMode = m;
  CMHudElement::SetMode(m);
}

// Most captions hang on one exact value of the match clock, so a step that skips that value skips
// the caption.
void CMHudCaptions::Update() {
  const CMHudWorld& w = HudWorld();
  const int32_t elapsed = w.matchElapsed();
  switch (w.playMode()) {
    case 9:
      if (elapsed == 30) w.showTelop(28, 0);
      if (elapsed == 60) w.showTelop(0, 0);
      break;
    case 10:
      // Also true while the clock is still before the mark, so the request repeats on each step
      // until elapsed reaches 3.
      if (elapsed < 3) w.showTelop(29, 0);
      if (elapsed == 60) w.showTelop(0, 0);
      break;
    case 11:
      if (elapsed == 1) {
        const int32_t a = w.playerHp(0), b = w.playerHp(1);
        // Kind 30 needs exactly one side at 0 HP: 0 against 45 gives 30, while 0 against 0 or 20
        // against 45 gives 31.
        w.showTelop((a == 0 || b == 0) && a != b ? 30 : 31, 0);
      }
      break;
    case 12:
      if (elapsed == 29) w.showTelop(0, 0);
      if (elapsed == 30) {
        const int32_t a = w.playerHp(0), b = w.playerHp(1);
        // 80 against 50 gives 32, 50 against 80 gives 33 and equal HP gives 34. A missing player
        // counts as -1 and so ranks below one at 0 HP.
        w.showTelop(a > b ? 32 : a < b ? 33 : 34, 0);
      }
      break;
    case 14:
      w.showTelop(0, 0);
      break;
    default:
      break;
  }
}

namespace hud {

State& GetState() { return g_state; }

// A triangle wave over 32 frames: frame 8 gives 0.4995, frame 16 the peak of 0.999, and frame 24
// is folded back to 8 and gives 0.4995 again. It never reaches 1.
float Pulse(uint32_t frame) {
  uint32_t p = frame % 32;
  if (p > 15) p = 32 - p;
  return static_cast<float>(p) * 0.999f / 16.0f;
}

void Create() {
  (void)g_registered;
  State& s = g_state;
  s.root = CMMenuPage::Factory(0);
  delete s.quickItems, delete s.chains, delete s.gauges, delete s.captions;
  s.quickItems = new CMHudWindow;
  s.chains = new CMHudWindow;
  s.chains->chain = true;
  s.gauges = new CMHudGauges;
  s.captions = new CMHudCaptions;
  s.playerStatus = nullptr;
  s.displayRequest = 0;
}

void Build() { Build(HudWorld().playerStatus()); }

// The status is stored before the null check, so a null one makes IsBuilt false and stops Update.
// Without a prior Create nothing happens.
void Build(CTCharStatus* status) {
  State& s = g_state;
  if (!s.quickItems) return;
  s.playerStatus = status;
  if (!status) return;
  s.eastAsian = IsEastAsianLanguage(UiLanguage());
  s.frameCount = 0;
  s.quickItems->BuildQuickItems();
  s.chains->BuildChains();
  s.gauges->Build();
  if (CMWindow* page = CMMenuPage::Factory(42); page && s.root) s.root->AddChild(page);
}

bool IsBuilt() { return g_state.playerStatus != nullptr; }

void Update() {
  State& s = g_state;
  if (!s.playerStatus || !s.quickItems) return;
  s.quickItems->UpdateQuickItems();
  s.chains->UpdateChains();
  s.gauges->Update();
  s.captions->Update();
  // Runs after the records have stepped, so they act on the mode in the next step. The request is
  // not cleared here and overrides other SetMode calls on every step while it stays 1 or 2.
  if (s.displayRequest == 1 || s.displayRequest == 2)
    for (int32_t t = 0; t < 3; ++t) SetMode(t, s.displayRequest);
  if (TraceOn(TraceTopic::kHud)) {
    const CMSprite2D* frame = s.quickItems->S(0);
    TraceLine(TraceTopic::kHud, "request=%d quick=%d chain=%d offset=%d hp=%d", s.displayRequest, s.quickItems->state,
              s.chains->state, frame ? static_cast<int>(frame->y) - 2 : 0, s.gauges->shownHp);
  }
  s.frameCount += 1;
}

// Target 4 sets both windows and the gauges together; 3 and other values are ignored. quickItems
// stands for all the records, since Create and Destroy handle them together.
void SetMode(int32_t target, int32_t mode) {
  State& s = g_state;
  if (!s.quickItems) return;
  switch (target) {
    case 0:
      s.quickItems->SetMode(mode);
      break;
    case 1:
      s.chains->SetMode(mode);
      break;
    case 2:
      s.gauges->SetMode(mode);
      break;
    case 4:
      s.quickItems->SetMode(mode);
      s.chains->SetMode(mode);
      s.gauges->SetMode(mode);
      break;
    default:
      break;
  }
}

// 0 is also the answer before Create and for an unknown target, including 4, so it does not prove
// that a mode was set.
int32_t GetMode(int32_t target) {
  const State& s = g_state;
  if (!s.quickItems) return 0;
  switch (target) {
    case 0:
      return s.quickItems->mode;
    case 1:
      return s.chains->mode;
    case 2:
      return s.gauges->GetMode();
    default:
      return 0;
  }
}

// The record destructors free only their text pointer arrays, never the widgets, so the pages can
// go first. Clearing the pointers lets ResetHud and the binding both call this without deleting a
// record twice.
void Destroy() {
  State& s = g_state;
  CMMenuPage::Destroy(42);
  CMMenuPage::Destroy(0);
  s.root = nullptr;
  delete s.quickItems, delete s.chains, delete s.gauges, delete s.captions;
  s.quickItems = s.chains = nullptr;
  s.gauges = nullptr;
  s.captions = nullptr;
  s.playerStatus = nullptr;
}

void SetDisplayRequest(int32_t request) { g_state.displayRequest = request; }

}  // namespace hud

CMHud* MakeMenuHud() { return new CMHudBinding; }
