// The links field play reaches the layers above through.
#include "flow/COFieldPlay.h"

#include "flow/CODataMenuProc.h"
#include "flow/COVersusMenuProc.h"
#include "flow/FieldPlayStandIn.h"

namespace {
CMFieldPlayLinks Defaults() {
  CMFieldPlayLinks l = FieldPlayLinksStandIn();
  l.makeDataMenu = [] { return CODataMenuProc::Factory(0); };
  l.makeVersusMenu = COVersusMenuProc::Factory;
  l.setHudMode = [](int32_t) {};  // no HUD bound: nothing to show
  return l;
}
CMFieldPlayLinks& Links() {
  static CMFieldPlayLinks links = Defaults();
  return links;
}
}  // namespace

void BindFieldPlay(const CMFieldPlayLinks& in) {
  CMFieldPlayLinks& l = Links();
  const CMFieldPlayLinks standIn = Defaults();
  // Each row: the bound one, else the default again.
#define ROW(name) l.name = in.name ? in.name : standIn.name
  ROW(makeHolder);
  ROW(makeField);
  ROW(makeDataMenu);
  ROW(makeVersusMenu);
  ROW(makeMovie);
  ROW(createSaveBlock);
  ROW(freeSaveBlock);
  ROW(loadSaveBlock);
  ROW(storeSaveBlock);
  ROW(tickPlayTime);
  ROW(gameMode);
  ROW(playerFlags);
  ROW(playerBattleByte);
  ROW(playerElement);
  ROW(currentMusic);
  ROW(musicFading);
  ROW(startMusicFade);
  ROW(loadMusic);
  ROW(playMusic);
  ROW(unloadMusic);
  ROW(requestSeBank);
  ROW(stepSeBank);
  ROW(destroySeBankLoader);
  ROW(createStorehouse);
  ROW(destroyStorehouse);
  ROW(createEffectScript);
  ROW(destroyEffectScript);
  ROW(setEffectsEnabled);
  ROW(setHudMode);
  ROW(menuFlags);
  ROW(adhocDisconnect);
  ROW(resetCamera);
  ROW(addCameraKeyPoint);
#undef ROW
}

const CMFieldPlayLinks& FieldPlay() { return Links(); }
