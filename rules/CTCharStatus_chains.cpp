// Chain slots, chain stepping, the published chain, enemy attack chains and
// the confiscation of techniques.
#include "rules/CTCharStatus.h"
#include "rules/CTStatusLinks.h"
#include "rules/GameData.h"
#include "rules/TechniqueTable.h"

int32_t CTCharStatus::TechniqueElement(int32_t id) const { return id ? GetTechniqueElement(id) : 0; }
int32_t CTCharStatus::CurrentTechniqueElement() const {
  return currentTechnique ? GetTechniqueElement(currentTechnique) : 0;
}

int32_t CTCharStatus::ChainSlotCategory(int32_t slot) const {
  // Slots are byte pairs, category plus one and then the index, so slot 2 lives in bytes 4 and 5.
  // The added one leaves zero free to mean an empty slot; a stored 11 comes back as category 10.
  if (slot < 0 || slot >= 6 || chainSlots[2 * slot] == 0) return -1;
  return chainSlots[2 * slot] - 1;
}

void CTCharStatus::SetChainSlot(int32_t slot, int32_t global) {
  if (slot < 0 || slot >= 6 || !chains) return;
  const int32_t category = GetChainCategory(global);
  const int32_t index = GetChainIndexInCategory(global);
  // A chain that has no length in the character's own list is refused, so callers that teach a
  // chain must add it to the list before they assign the slot.
  if (category < 0 || category >= kChainCategories || chains->GetLength(category, index) == 0) return;
  chainSlots[2 * slot] = static_cast<uint8_t>(category + 1);
  chainSlots[2 * slot + 1] = static_cast<uint8_t>(index);
  flags |= kStatusChainChanged;
  const CTStatusLinks& l = GetStatusLinks();
  if (l.versusProfileExists() && l.actorExists(IsPlayer())) {
    // Set to -1 for an ordinary chain, since DamageTechnique advances a special chain on a kill
    // when this holds 0 to 4.
    specialChain = static_cast<int8_t>(category == kSpecialCategory ? index : -1);
    l.setActorChain(IsPlayer(), GetChainLength(category, index), IsFinishingChain(category, index));
  }
}

// Works only for the player and outside versus play. The published list is wiped before the
// empty-slot check, so choosing an empty slot leaves no steps of the former chain behind, although
// nothing is sent to the actor then.
void CTCharStatus::SelectChainSlot(int32_t slot) {
  const CTStatusLinks& l = GetStatusLinks();
  if (!IsPlayer() || l.versusProfileExists() || slot < 0 || slot >= 6) return;
  chainCursor = static_cast<uint8_t>(slot);
  const int32_t global = GetChainSlotIndex(slot);
  for (int32_t& id : published_) id = -1;
  if (global < 0) return;
  for (int32_t s = 0; s < kChainSteps; ++s) {
    // Steps are stored from 1 with 0 as none, whereas the published list counts from 0 with -1 as
    // none: stored 5 goes out as 4. The first empty or out-of-range step ends the list.
    int32_t id = GetChainSlotStep(slot, s) - 1;
    if (id >= kTechniqueCount) id = -1;
    if (id < 0) break;
    published_[s] = id;
  }
  const int32_t category = ChainSlotCategory(slot);
  const int32_t index = chainSlots[2 * slot + 1];
  // The length sent to the actor is counted in the chain table, up to its first zero, and not in
  // the player's own list that filled the published steps. The two can differ when the player's
  // copy has gaps.
  const uint8_t* chain = GetChain(category, index);
  int32_t length = 0;
  while (chain && length < kChainSteps && chain[length] != 0) ++length;
  specialChain = static_cast<int8_t>(category == kSpecialCategory ? index : -1);
  if (l.actorExists(true)) l.publishChain(published_, length, IsFinishingChain(category, index));
}

int32_t CTCharStatus::GetChainSlotIndex(int32_t slot) const {
  const int32_t category = ChainSlotCategory(slot);
  if (!IsPlayer() || category < 0) return -1;
  return GetChainIndex(category, chainSlots[2 * slot + 1]);
}

// Gives the raw stored byte, so a filled slot yields category plus one and an empty one 0.
// GetCurrentChainCategory takes off the one and gives -1 for empty; the two results can't be
// interchanged.
int32_t CTCharStatus::GetChainSlotCategory() const { return chainCursor < 6 ? chainSlots[2 * chainCursor] : 0; }

int32_t CTCharStatus::GetCurrentChainCategory() const {
  const CTStatusLinks& l = GetStatusLinks();
  if (l.gameMode() == 10) return GetChainCategory(l.versusProfileChain(IsPlayer()));
  return ChainSlotCategory(chainCursor);
}

// Not a pure query: it rewrites the last-step flag on each call. With a length of 4, step 3 sets
// the flag, and step 4 clears it and returns 0. The player reads his own, possibly incomplete,
// chain; others read the shared table.
int32_t CTCharStatus::GetChainSlotStep(int32_t slot, int32_t step) {
  flags &= ~kStatusLastStep;
  const int32_t category = ChainSlotCategory(slot);
  if (category < 0 || step < 0 || step >= kChainSteps) return 0;
  const int32_t index = chainSlots[2 * slot + 1];
  int32_t length;
  if (IsPlayer()) {
    if (!chains) return 0;
    length = chains->GetLength(category, index);
  } else {
    length = GetChainLength(category, index);
  }
  if (step >= length) return 0;
  if (step + 1 == length) flags |= kStatusLastStep;
  return IsPlayer() ? chains->GetStep(category, index, step) : GetChainStep(category, index, step);
}

void CTCharStatus::ClearChainSlot(int32_t slot) {
  if (slot < 0 || slot >= 6) return;
  chainSlots[2 * slot] = chainSlots[2 * slot + 1] = 0;
  flags |= kStatusChainChanged;
}

int32_t CTCharStatus::NextChainSlot() {
  // Wraps from 5 to 0 and does not skip empty slots. The step is reset so that the new chain
  // starts at its beginning.
  chainCursor = static_cast<uint8_t>(chainCursor >= 5 ? 0 : chainCursor + 1);
  chainStep = 0;
  return chainCursor;
}

// Hands out one step per call and remembers the position. Past the end, or at a zero step, it
// rewinds and returns 0 once, so the following call starts the same chain again.
int32_t CTCharStatus::NextChainTechnique() {
  if (!IsPlayer() || !chains) return 0;
  flags &= ~kStatusLastStep;
  const int32_t category = ChainSlotCategory(chainCursor);
  if (category >= 0) {
    const int32_t index = chainSlots[2 * chainCursor + 1];
    const int32_t length = chains->GetLength(category, index);
    if (chainStep < length) {
      if (chainStep + 1 == length) flags |= kStatusLastStep;
      const int32_t t = chains->GetStep(category, index, chainStep);
      if (t != 0) {
        currentTechnique = static_cast<uint8_t>(t);
        ++chainStep;
        return t;
      }
    }
  }
  chainStep = 0;
  currentTechnique = 0;
  return 0;
}

int32_t CTCharStatus::GetActiveStep() const { return activeTechnique ? attack[2] : 255; }

int32_t CTCharStatus::GetEnemyChain(int32_t k, int32_t* out) const {
  // The caller's array needs 11 entries. At most 10 are filled below, so the last stays -1 and
  // always ends the list. Failure leaves all of them at -1.
  for (int32_t i = 0; i < 11; ++i) out[i] = -1;
  if (Type() < 2 || Type() > 100 || k < 0 || k >= 5) return 0;
  const EnemyLevelRecord* r = FindEnemyLevelRecord(Type(), GetVariant());
  const uint8_t* set = r ? GetChainSet(r->chainSet) : nullptr;
  const uint8_t* chain = set ? GetEnemyChainData(set[k]) : nullptr;
  if (!chain) return 0;
  for (int32_t i = 0; i < 10; ++i) out[i] = chain[i] - 1;
  return 1;
}

int32_t CTCharStatus::CountEnemyChains() const {
  if (Type() < 2 || Type() > 100) return 0;
  const EnemyLevelRecord* r = FindEnemyLevelRecord(Type(), GetVariant());
  const uint8_t* set = r ? GetChainSet(r->chainSet) : nullptr;
  int32_t n = 0;
  for (int32_t k = 0; set && k < 5; ++k) n += GetEnemyChainData(set[k]) != nullptr;
  return n;
}

int32_t CTCharStatus::LearnTechniqueChain(int32_t id) {
  if (!chains || id < 156 || id > 169) return 0;
  // Ids 156 to 159 belong to chain 0 of category 10, and 160 to 169 to chain 1.
  const int32_t index = id <= 159 ? 0 : 1;
  if (chains->GetLength(10, index) == 0) chains->AddChain(10, index);
  SetChainSlot(5, GetChainIndex(10, index));
  // Only the step that holds this very technique is written, so the chain fills up as its
  // techniques are learned one by one.
  for (int32_t s = 0; s < kChainSteps; ++s)
    if (GetChainStep(10, index, s) == id) chains->SetStep(10, index, s, id);
  return 1;
}

int32_t CTCharStatus::LearnCategory10Chain(int32_t k) {
  if (!chains) return 0;
  const int32_t index = k == 0 ? 0 : 1;
  if (chains->GetLength(10, index) == 0) chains->AddChain(10, index);
  SetChainSlot(5, GetChainIndex(10, index));
  for (int32_t s = 0; s < kChainSteps; ++s) {
    const int32_t t = GetChainStep(10, index, s);
    // Steps numbered 170 and above are left as they are in the player's copy.
    if (t != 0 && t < 170) chains->SetStep(10, index, s, t);
  }
  return 1;
}

int32_t CTCharStatus::ConfiscateTechnique() {
  if (!chains || !possessions) return 0;
  // The search runs downward, so the highest owned id from 1 to 30 is taken, with all its copies.
  int32_t id = 30;
  while (id >= 1 && possessions->GetTechnique(id) == 0) --id;
  if (id < 1) return 0;
  const int32_t copies = possessions->GetTechnique(id);
  possessions->SubTechnique(id, copies);
  confiscatedId = static_cast<uint8_t>(id);
  confiscatedCount = static_cast<int8_t>(copies);
  for (int32_t e = 0; e < kChainListEntries; ++e) {
    uint8_t* entry = chains->Entry(e);
    if (entry[0] == 0) continue;
    // The second byte of an entry packs the category in the high four bits and the index in the
    // low four: 0xA1 is category 10, index 1. The steps follow from byte 2, and a zero first byte
    // marks an unused entry.
    const int32_t category = entry[1] >> 4;
    const int32_t index = entry[1] & 15;
    for (int32_t s = 0; s < kChainSteps; ++s) {
      if (entry[2 + s] != id) continue;
      entry[2 + s] = 0;
      if (category == kSpecialCategory)
        if (uint8_t* copy = GetSpecialChainCopy(index)) copy[s] = kFreeStep;
      // A chain without its first step can't start, because NextChainTechnique stops at a zero.
      // The slots that use it are therefore emptied; a gap further on leaves them assigned.
      if (s != 0) continue;
      for (int32_t slot = 0; slot < 6; ++slot)
        if (ChainSlotCategory(slot) == category && chainSlots[2 * slot + 1] == index) ClearChainSlot(slot);
    }
  }
  return 1;
}

int32_t CTCharStatus::ReturnConfiscatedTechnique() {
  int32_t done = 0;
  if (possessions && confiscatedId >= 1 && confiscatedId <= 150 && confiscatedCount > 0) {
    const int32_t have = possessions->GetTechnique(confiscatedId);
    // The total is held to 99. With 97 in hand and 5 to return, only 2 are added and the other 3
    // are lost.
    const int32_t want = have + confiscatedCount > 99 ? 99 : have + confiscatedCount;
    possessions->AddTechnique(confiscatedId, want - have);
    done = 1;
  }
  // Cleared even when nothing could be returned, so the same confiscation is never paid back
  // twice.
  confiscatedId = 0;
  confiscatedCount = 0;
  return done;
}

int32_t CTCharStatus::CountTechniqueInChains(int32_t id) const { return chains ? chains->CountTechnique(id) : 0; }
