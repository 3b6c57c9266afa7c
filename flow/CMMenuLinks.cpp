#include "flow/CMMenuLinks.h"

namespace {

template <class Fn>
void Fill(Fn& hook, Fn fallback) {
  if (!hook) hook = fallback;
}

// A program that binds no menu (the tools, tests of the processes alone)
// runs as if none were open: nothing opens, no flag is set, no page exists.
void FillNoMenu(CMMenuLinks& l) {
  // The plus sign turns each lambda into a plain function pointer; without it Fill could not
  // deduce one type from both arguments.
  Fill(l.menuUpdate, +[] { return false; });
  Fill(l.menuDraw, +[](VtgPacket*, int32_t) {});
  Fill(l.menuRequestGroup, +[](int32_t) {});
  Fill(l.menuClose, +[] {});
  Fill(l.menuSetFlags, +[](uint32_t) {});
  Fill(l.menuClearFlags, +[](uint32_t) {});
  Fill(l.menuTestFlags, +[](uint32_t) { return false; });
  Fill(l.menuCurrentGroup, +[] { return int32_t{0}; });
  Fill(l.menuSetPageStatus, +[](CTStatusView*) {});
  Fill(l.menuGetPageStatus, +[]() -> CTStatusView* { return nullptr; });
  Fill(l.destroyAllPages, +[] {});
  Fill(l.pageCreate, +[](int32_t) {});
  Fill(l.pageUpdateById, +[](int32_t) {});
  Fill(l.pageShowById, +[](int32_t, int32_t, int32_t) {});
  Fill(l.pageDestroyById, +[](int32_t) {});
  Fill(l.menuDrawRoot, +[](VtgPacket*, int32_t) {});
  Fill(l.showTelop, +[](int32_t, int32_t) {});
  Fill(l.drawWorldMap, +[](VtgContext*) {});
  // Without the link: nothing connects, and the notice is never shown.
  Fill(l.menuSetNetNotice, +[](int32_t, int32_t) { return int32_t{0}; });
  Fill(l.netNoticeCode, +[] { return int32_t{0}; });
  Fill(l.isNetNoticeShowing, +[] { return false; });
  Fill(l.adhocStart, +[] {});
  Fill(l.adhocIsConnected, +[] { return false; });
  Fill(l.adhocIsFresh, +[] { return false; });
  Fill(l.adhocDisconnect, +[] {});
  // Writes a fresh view, so the caller reads zeros and not what its buffer held before.
  Fill(l.adhocDebugView, +[](CMAdhocDebugView* out) { *out = CMAdhocDebugView{}; });
  Fill(l.adhocIsTerminated, +[] { return true; });
  Fill(l.adhocStartExchange, +[] {});
  Fill(l.adhocIsHost, +[] { return false; });
  Fill(l.adhocIsWlanSwitchOff, +[] { return false; });
  Fill(l.drawMenuModel, +[](VtgContext*, float) {});
  Fill(l.drawMenuModel2, +[](VtgContext*, float) {});
}

CMMenuLinks Filled(CMMenuLinks l) {
  FillNoMenu(l);
  return l;
}

CMMenuLinks g_links = Filled(MenuLinksStandIn());

}  // namespace

void BindMenuLinks(const CMMenuLinks& links) {
  const CMMenuLinks s = MenuLinksStandIn();
  CMMenuLinks l = links;
#define VOSK_FILL(name) Fill(l.name, s.name)
  VOSK_FILL(createSpriteParticleMng);
  VOSK_FILL(destroySpriteParticleMng);
  VOSK_FILL(clearSpriteBinding);
  VOSK_FILL(particleDrawLayer);
  VOSK_FILL(newMapHolder);
  VOSK_FILL(deleteMapHolder);
  VOSK_FILL(loadMapPack);
  VOSK_FILL(isLoadIdle);
  VOSK_FILL(prepareField);
  VOSK_FILL(newField);
  VOSK_FILL(deleteField);
  VOSK_FILL(fieldCamera);
  VOSK_FILL(createSaveBlock);
  VOSK_FILL(freeSaveBlock);
  VOSK_FILL(storeStatusToSaveBlock);
  VOSK_FILL(restoreStatusFromSaveBlock);
  VOSK_FILL(versusProfileStage);
  VOSK_FILL(setTradeSaveFlag);
  VOSK_FILL(checkChainSlotsUsable);
  VOSK_FILL(lastSaveSlot);
  VOSK_FILL(newStatus);
  VOSK_FILL(deleteStatus);
  VOSK_FILL(prepareVersus);
  VOSK_FILL(isMemoryStickInserted);
  VOSK_FILL(destroyMStickWatch);
  VOSK_FILL(newPacket);
#undef VOSK_FILL
  FillNoMenu(l);
  g_links = l;
}

// Refers to the live table, so a reference kept across a bind sees the new hooks.
const CMMenuLinks& GetMenuLinks() { return g_links; }
