// The links field play reaches the layers above through.
#include "flow/COFieldPlay.h"

#include <cstdio>
#include <cstdlib>

#include "flow/CODataMenuProc.h"
#include "flow/COVersusMenuProc.h"

namespace {

// Field play cannot go on without the field and its holder.
[[noreturn]] void Unbound(const char* what) {
  // Ends the program with a message instead of returning. The two lambdas that call this have no
  // pointer to give back, and their callers use the result without a null test.
  std::fprintf(stderr, "field play: nothing makes the %s (the start-up binds it)\n", what);
  std::abort();
}

// The menus are flow's own. Before the start-up binds the rest no save block,
// music, movie, storehouse, effect script, HUD, menu, link or camera exists.
CMFieldPlayLinks Defaults() {
  // Callers invoke links without checking them, so each one needs something callable here, even if
  // it does nothing.
  CMFieldPlayLinks l;
  l.makeHolder = []() -> CMMapDataHolder* { Unbound("map data holder"); };
  l.makeField = [](int32_t, CMMapDataHolder*) -> COFieldPlay* { Unbound("field"); };
  l.makeDataMenu = [] { return CODataMenuProc::Factory(0); };
  l.makeVersusMenu = COVersusMenuProc::Factory;
  // Null is a valid answer here: the game host treats it as a movie that has already ended.
  l.makeMovie = []() -> CMProc* { return nullptr; };
  l.createSaveBlock = [] {};
  l.freeSaveBlock = [] {};
  l.loadSaveBlock = [](uint32_t, CMBitReader*) {};
  l.storeSaveBlock = [](CMBitWriter*) {};
  l.tickPlayTime = [] {};
  l.gameMode = [] { return int32_t{0}; };
  l.playerFlags = [] { return uint32_t{0}; };
  l.playerBattleByte = [] { return uint8_t{0}; };
  l.playerElement = [] { return int32_t{-1}; };
  // Must stay equal to COFieldGameProcImp::kNoMusic.
  l.currentMusic = [] { return int32_t{45}; };  // none
  l.musicFading = [] { return false; };
  l.startMusicFade = [](int32_t, float) {};
  l.loadMusic = [](int32_t) { return int32_t{-1}; };
  l.playMusic = [](int32_t) {};
  l.unloadMusic = [](int32_t) {};
  l.requestSeBank = [](int32_t) {};
  l.stepSeBank = [] {};
  l.destroySeBankLoader = [] {};
  l.createStorehouse = [] {};
  l.destroyStorehouse = [] {};
  l.createEffectScript = [] {};
  l.destroyEffectScript = [] {};
  l.setEffectsEnabled = [](uint8_t) {};
  l.setHudMode = [](int32_t) {};
  l.menuFlags = [](uint32_t, uint32_t) {};
  l.adhocDisconnect = [] {};
  l.resetCamera = [] {};
  l.addCameraKeyPoint = [](const VtgVector&, const VtgVector&) {};
  return l;
}
CMFieldPlayLinks& Links() {
  // Built on first use, so the table is ready even if another file asks for it during static
  // initialisation.
  static CMFieldPlayLinks links = Defaults();
  return links;
}
}  // namespace

// Replaces the whole table rather than merging. If one call binds makeMovie and a second call
// leaves it empty, makeMovie goes back to the default that returns null.
void BindFieldPlay(const CMFieldPlayLinks& in) {
  CMFieldPlayLinks& l = Links();
  const CMFieldPlayLinks standIn = Defaults();
  // Each row: the bound one, else the default again.
#define ROW(name) l.name = in.name ? in.name : standIn.name
  // A link added to Defaults needs a row here too, or binding it would have no effect.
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

// Returns a reference to the one shared table, so a later BindFieldPlay also shows through
// references taken earlier.
const CMFieldPlayLinks& FieldPlay() { return Links(); }
