// What the save block, the save image and the per-frame status update ask of
// subsystems above them or still to come: the event manager (variables, busy
// query), the player and fighter objects, the caption, the choice page and the
// menu flags (subsystem 12), the storehouse and the match clock. The start-up
// binds the answers; every hook left null keeps the unbound answer: none of
// the owners exists, and the rules keep the event variables themselves.
#pragma once

#include <cstdint>

class CMBitReader;
class CMBitWriter;

struct CMSaveLinks {
  // Event variables n (120 bytes), b (256) and, from version 7, c (512).
  void (*eventSaveVariables)(CMBitWriter* writer) = nullptr;
  void (*eventLoadVariables)(uint32_t version, CMBitReader* reader) = nullptr;
  void (*eventClearVariables)() = nullptr;
  int32_t (*eventIsBusy)() = nullptr;
  int32_t (*eventScriptWord)() = nullptr;
  // The player object: exists, its actor-record status word, dead.
  bool (*playerObjectExists)() = nullptr;
  uint32_t (*playerStatusWord)() = nullptr;
  bool (*playerIsDead)() = nullptr;
  // The state of the acting object (player, or the versus second fighter).
  int32_t (*actorState)(bool player) = nullptr;
  // Both fighters' collision records get the flag bits.
  void (*setFighterHitFlags)(uint32_t bits) = nullptr;
  // Caption of a kind over frames (kind 0: fade out / remove).
  void (*showTelop)(int32_t kind, int32_t frames) = nullptr;
  // Menu page 42: exists; one update giving the answer (0 choosing, 1, 2);
  // hide.
  bool (*choicePageExists)() = nullptr;
  int32_t (*choicePageUpdate)() = nullptr;
  void (*choicePageHide)() = nullptr;
  void (*menuSetFlags)(uint32_t bits) = nullptr;
  // The ad-hoc link's match clock in frames.
  int32_t (*matchClock)() = nullptr;
  // The storehouse (see also CTStatusLinks::storehouseExists): level 0..4,
  // stored money, entry i's item and count; and the restore's operations.
  int32_t (*storehouseLevel)() = nullptr;
  int32_t (*storehouseMoney)() = nullptr;
  int32_t (*storehouseCount)(int32_t i) = nullptr;
  void (*storehouseClear)() = nullptr;
  void (*storehouseUpgrade)() = nullptr;
  void (*storehouseSetMoney)(int32_t money) = nullptr;
  void (*storehouseAdd)(int32_t item, int32_t count) = nullptr;
};

void BindSaveLinks(const CMSaveLinks& links);
const CMSaveLinks& GetSaveLinks();

// The event variables the rules keep while no event manager exists, n then b
// then c (888 bytes), and their share of a save, a load and a new game.
inline constexpr uint32_t kSavedEventBytes = 888;
uint8_t* KeptEventVariables();
void SaveKeptEventVariables(CMBitWriter* writer);
void LoadKeptEventVariables(uint32_t version, CMBitReader* reader);
void ClearKeptEventVariables();
