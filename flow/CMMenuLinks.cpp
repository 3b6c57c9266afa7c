#include "flow/CMMenuLinks.h"

namespace {

CMMenuLinks g_links = MenuLinksStandIn();

template <class Fn>
void Fill(Fn& hook, Fn fallback) {
  if (!hook) hook = fallback;
}

}  // namespace

void BindMenuLinks(const CMMenuLinks& links) {
  const CMMenuLinks s = MenuLinksStandIn();
  CMMenuLinks l = links;
#define VOSK_FILL(name) Fill(l.name, s.name)
  VOSK_FILL(menuUpdate);
  VOSK_FILL(menuDraw);
  VOSK_FILL(drawMenuModel);
  VOSK_FILL(drawMenuModel2);
  VOSK_FILL(menuRequestGroup);
  VOSK_FILL(menuClose);
  VOSK_FILL(menuSetFlags);
  VOSK_FILL(menuClearFlags);
  VOSK_FILL(menuTestFlags);
  VOSK_FILL(menuCurrentGroup);
  VOSK_FILL(menuSetPageStatus);
  VOSK_FILL(menuGetPageStatus);
  VOSK_FILL(menuSetNetNotice);
  VOSK_FILL(destroyAllPages);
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
  VOSK_FILL(adhocStart);
  VOSK_FILL(adhocIsConnected);
  VOSK_FILL(adhocIsFresh);
  VOSK_FILL(adhocDisconnect);
  VOSK_FILL(adhocDebugView);
  VOSK_FILL(newPacket);
  VOSK_FILL(pageCreate);
  VOSK_FILL(pageUpdateById);
  VOSK_FILL(pageShowById);
  VOSK_FILL(pageDestroyById);
  VOSK_FILL(menuDrawRoot);
  VOSK_FILL(netNoticeCode);
  VOSK_FILL(isNetNoticeShowing);
  VOSK_FILL(showTelop);
  VOSK_FILL(adhocIsTerminated);
  VOSK_FILL(adhocIsWlanSwitchOff);
#undef VOSK_FILL
  g_links = l;
}

const CMMenuLinks& GetMenuLinks() { return g_links; }
