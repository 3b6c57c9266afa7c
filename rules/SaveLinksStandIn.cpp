// STAND-IN (rules): the save links' answers for tests and tools that run the
// save code without the start-up's bindings: none of the owners exists,
// except the event variables, which are kept here so that a save and a load
// carry them. The game binds every hook and falls back to these event
// variables only while no event manager exists.
#include <cstring>

#include "core/CMBitStream.h"
#include "rules/CMSaveLinks.h"

namespace {

uint8_t g_eventVariables[kSavedEventBytes] = {};

}  // namespace

uint8_t* StandInEventVariables() { return g_eventVariables; }

CMSaveLinks SaveLinksStandIn() {
  CMSaveLinks s;
  s.eventSaveVariables = [](CMBitWriter* w) { w->WriteBytes(g_eventVariables, kSavedEventBytes); };
  s.eventLoadVariables = [](uint32_t version, CMBitReader* r) {
    r->ReadBytes(g_eventVariables, 376);
    if (version >= 7) r->ReadBytes(g_eventVariables + 376, 512);
  };
  s.eventClearVariables = [] { std::memset(g_eventVariables, 0, sizeof g_eventVariables); };
  s.eventIsBusy = [] { return int32_t{0}; };
  s.eventScriptWord = [] { return int32_t{0}; };
  s.playerObjectExists = [] { return false; };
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
