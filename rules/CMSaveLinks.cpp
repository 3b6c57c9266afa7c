// The bound save links; null hooks keep the unbound answers.
#include "rules/CMSaveLinks.h"

#include <cstring>

#include "core/CMBitStream.h"
#include "core/FillHook.h"

namespace {

// Holds n in bytes 0 to 119, b in 120 to 375 and c in 376 to 887. Save, load and clear share this
// one buffer, and KeptEventVariables hands out its address, so a holder of that pointer sees each
// load or clear at once.
uint8_t g_eventVariables[kSavedEventBytes] = {};

// Before the start-up binds the owners none of them exists, except the
// event variables, which the rules keep so that a save and a load carry them.
CMSaveLinks Unbound() {
  // The choice page hooks and the match clock stay null in this table; Fill supplies them, so it
  // must pass through there before use.
  CMSaveLinks s;
  s.eventSaveVariables = SaveKeptEventVariables;
  s.eventLoadVariables = LoadKeptEventVariables;
  s.eventClearVariables = ClearKeptEventVariables;
  s.eventIsBusy = [] { return int32_t{0}; };
  s.eventScriptWord = [] { return int32_t{0}; };
  s.playerObjectExists = [] { return false; };
  // The typed zero matters: a plain 0 would make the lambda return int, which does not convert to
  // this hook's pointer type.
  s.playerStatusWord = [] { return uint32_t{0}; };
  s.playerIsDead = [] { return false; };
  s.actorState = [](bool) { return int32_t{0}; };
  s.setFighterHitFlags = [](uint32_t) {};
  s.showTelop = [](int32_t, int32_t) {};
  s.menuSetFlags = [](uint32_t) {};
  s.storehouseLevel = [] { return int32_t{0}; };
  s.storehouseMoney = [] { return int32_t{0}; };
  s.storehouseCount = [](int32_t) { return int32_t{0}; };
  s.storehouseClear = [] {};
  s.storehouseUpgrade = [] {};
  s.storehouseSetMoney = [](int32_t) {};
  s.storehouseAdd = [](int32_t, int32_t) {};
  return s;
}

// Works on its own copy, so the caller's table keeps its nulls.
CMSaveLinks Fill(CMSaveLinks l) {
  const CMSaveLinks s = Unbound();
  FillHook(l.eventSaveVariables, s.eventSaveVariables);
  FillHook(l.eventLoadVariables, s.eventLoadVariables);
  FillHook(l.eventClearVariables, s.eventClearVariables);
  FillHook(l.eventIsBusy, s.eventIsBusy);
  FillHook(l.eventScriptWord, s.eventScriptWord);
  FillHook(l.playerObjectExists, s.playerObjectExists);
  FillHook(l.playerStatusWord, s.playerStatusWord);
  FillHook(l.playerIsDead, s.playerIsDead);
  FillHook(l.actorState, s.actorState);
  FillHook(l.setFighterHitFlags, s.setFighterHitFlags);
  FillHook(l.showTelop, s.showTelop);
  // Without the HUD there is no question box.
  FillHook(l.choicePageExists, +[] { return false; });
  FillHook(l.choicePageUpdate, +[] { return int32_t{0}; });
  FillHook(l.choicePageHide, +[] {});
  FillHook(l.menuSetFlags, s.menuSetFlags);
  // Without the link no match is running.
  FillHook(l.matchClock, +[] { return int32_t{0}; });
  FillHook(l.storehouseLevel, s.storehouseLevel);
  FillHook(l.storehouseMoney, s.storehouseMoney);
  FillHook(l.storehouseCount, s.storehouseCount);
  FillHook(l.storehouseClear, s.storehouseClear);
  FillHook(l.storehouseUpgrade, s.storehouseUpgrade);
  FillHook(l.storehouseSetMoney, s.storehouseSetMoney);
  FillHook(l.storehouseAdd, s.storehouseAdd);
  return l;
}

CMSaveLinks& Bound() {
  // Built on the first call, so a caller that comes before any binding still gets callable hooks.
  static CMSaveLinks links = Fill(Unbound());
  return links;
}

}  // namespace

// Replaces the whole table: a hook bound earlier but null in the new one returns to its unbound
// answer.
void BindSaveLinks(const CMSaveLinks& links) { Bound() = Fill(links); }
const CMSaveLinks& GetSaveLinks() { return Bound(); }

uint8_t* KeptEventVariables() { return g_eventVariables; }
void SaveKeptEventVariables(CMBitWriter* w) { w->WriteBytes(g_eventVariables, kSavedEventBytes); }
void LoadKeptEventVariables(uint32_t version, CMBitReader* r) {
  // 120 + 256 = 376 bytes, n and b. A version 6 stream has no c, so reading further would consume
  // what follows the variables; c is left untouched then.
  r->ReadBytes(g_eventVariables, 376);
  if (version >= 7) r->ReadBytes(g_eventVariables + 376, 512);
}
void ClearKeptEventVariables() { std::memset(g_eventVariables, 0, sizeof g_eventVariables); }
