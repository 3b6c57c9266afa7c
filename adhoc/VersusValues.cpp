/*
 * Packs the versus set-up and the running match into the link's 32-bit values and unpacks the
 * other console's. Post and Apply choose by the same states: nothing during an exchange, hit
 * points in a match, otherwise the choice in messages 1 to 4 and then the host's field and time in
 * modes 27 and 30. Message 1 has to be stored before 2 to 4, because it marks which steps they may
 * fill. Side 0 of the profile is this console and side 1 the other. DefaultEnv ties the callbacks
 * to the program's players, menu and link.
 */
#include "adhoc/VersusValues.h"

#include <cstring>
#include <utility>

#include "actors/CTPlayer.h"
#include "adhoc/CMAdhocLink.h"
#include "core/Trace.h"
#include "flow/CMMenuLinks.h"
#include "menu/CMMenuMng.h"
#include "rules/CTCharStatus.h"
#include "rules/CMVersusRecords.h"
#include "rules/TechniqueTable.h"

namespace versus {

namespace {

// A half that lowers nothing: sent while a fighter does not exist yet, so a
// field still loading never takes the other console's hit points to 0.
constexpr uint32_t kNoHp = 0xFFFF;

bool HoldsTechnique(int32_t id) { return id >= 1 && id <= kMaxTechniqueId; }

}  // namespace

// Message 1 carries the chain in bits 0-7, the element in 8-11 and, from bit 16 up, one bit for
// each step that holds a technique. Chain 5, element 2 and techniques in the first two steps give
// 0x00030205. Messages 2 to 4 carry the ids, the earlier step in the higher byte. A choice that is
// not valid sends 0.
uint32_t ChoiceMessage(const Choice& c, int32_t number) {
  if (!c.valid) return 0;
  const auto step = [&c](int32_t i) { return static_cast<uint32_t>(c.steps[i]); };
  switch (number) {
    case 1: {
      uint32_t v = c.chain | static_cast<uint32_t>(c.element & 0xF) << 8;
      for (int32_t i = 0; i < kChainSteps; ++i)
        if (HoldsTechnique(c.steps[i])) v |= 1u << (16 + i);
      return v;
    }
    case 2:
      return step(0) << 24 | step(1) << 16 | step(2) << 8 | step(3);
    case 3:
      return step(4) << 24 | step(5) << 16 | step(6) << 8 | step(7);
    case 4:
      return step(8) << 8 | step(9);
    default:
      return 0;
  }
}

void StoreChoiceMessage(uint8_t* profile, int32_t side, int32_t number, uint32_t value) {
  if (!profile || side < 0 || side > 1) return;
  uint8_t* steps = profile + kSteps + kChainSteps * side;
  if (number == 1) {
    const uint32_t element = value >> 8 & 0xF;
    profile[kElement + side] = static_cast<uint8_t>(element <= kMaxElement ? element : 0);
    profile[kChain + side] = static_cast<uint8_t>(value & 0xFF);
    // A marked step becomes 0 and waits for its id from messages 2 to 4; the rest become kNoStep,
    // which later messages skip.
    for (int32_t i = 0; i < kChainSteps; ++i) steps[i] = value >> (16 + i) & 1 ? 0 : kNoStep;
    return;
  }
  // top is the shift of the first id and must match ChoiceMessage: for message 3, k = 1 reads bits
  // 16-23 into steps[5].
  int32_t first, count, top;
  switch (number) {
    case 2: first = 0, count = 4, top = 24; break;
    case 3: first = 4, count = 4, top = 24; break;
    case 4: first = 8, count = 2, top = 8; break;
    default: return;
  }
  for (int32_t k = 0; k < count; ++k) {
    uint8_t& s = steps[first + k];
    if (s != 0) continue;  // only the steps message 1 marked as holding one
    const uint32_t id = value >> (top - 8 * k) & 0xFF;
    s = static_cast<uint8_t>(id <= kMaxTechniqueId ? id : kNoStep);
  }
}

// Turns ids into indices from 0. The first step without a technique ends the chain, and later ones
// are dropped with it: 5, 0, 7 gives 4, -1, -1. A null profile gives -1 throughout.
void ChainIndices(const uint8_t* profile, int32_t side, int32_t* out) {
  bool ended = false;
  for (int32_t i = 0; i < kChainSteps; ++i) {
    const uint8_t id = profile ? profile[kSteps + kChainSteps * side + i] : 0;
    ended = ended || !HoldsTechnique(id);
    out[i] = ended ? -1 : id - 1;
  }
}

int32_t FinalChainView(const uint8_t* profile, int32_t side, int8_t* marks) {
  for (int32_t i = 0; i < kChainSteps; ++i) marks[i] = -1;
  if (!profile || side < 0 || side > 1) return 0;
  const uint8_t* steps = profile + kSteps + kChainSteps * side;
  const int32_t c = profile[kChain + side];
  for (int32_t i = 0; i < kChainSteps; ++i) marks[i] = steps[i] <= kMaxTechniqueId ? 0 : -1;
  const uint8_t* def = GetChainByIndex(c);
  if (!def) return 0;
  // A free-form chain ends at the first kNoStep in the profile; other chains take their length
  // from the definition, whatever steps the profile holds.
  const bool freeForm = GetChainCategory(c) == 11;
  for (int32_t i = 0; i < kChainSteps; ++i)
    if (freeForm ? steps[i] == kNoStep : def[i] == 0) return i;
  return kChainSteps;
}

uint32_t HpHalf(float hp) {
  // The negated test also sends NaN to 0, which the cast below could not take.
  if (!(hp > 0.0f)) return 0;
  if (hp >= 65535.0f) return 65535;
  return static_cast<uint32_t>(hp);
}

uint32_t Values::Post(int32_t number) const {
  if (Flag(kMenuFlagExchange)) return 0;  // the exchange's values
  if (Flag(kMenuFlagVersusRunning)) {
    float hp1 = 0, hp2 = 0;
    const bool has1 = env_.fighterHp && env_.fighterHp(1, &hp1);
    const bool has2 = env_.fighterHp && env_.fighterHp(2, &hp2);
    // Fighter 2 goes in the high half and fighter 1 in the low; ApplyMatch reads them crossed.
    return (has2 ? HpHalf(hp2) : kNoHp) << 16 | (has1 ? HpHalf(hp1) : kNoHp);
  }
  if (number >= 1 && number <= 4) return ChoiceMessage(env_.choice ? env_.choice() : Choice{}, number);
  const int32_t mode = env_.mode ? env_.mode() : 0;
  const uint8_t* p = env_.profile ? env_.profile() : nullptr;
  if (p && (mode == 27 || mode == 30) && env_.isHost && env_.isHost())
    return static_cast<uint32_t>(p[kField]) << 8 | p[kTime];
  return 0;
}

void Values::Apply(int32_t number, uint32_t own, uint32_t other) {
  if (Flag(kMenuFlagExchange)) return;
  if (Flag(kMenuFlagVersusRunning)) {
    ApplyMatch(number, other);
    return;
  }
  uint8_t* p = env_.profile ? env_.profile() : nullptr;
  if (!p) return;
  if (number >= 1 && number <= 4) {
    StoreChoiceMessage(p, 0, number, own);
    StoreChoiceMessage(p, 1, number, other);
    return;
  }
  const int32_t mode = env_.mode ? env_.mode() : 0;
  if ((mode != 27 && mode != 30) || !env_.isHost || env_.isHost()) return;
  // The joining console keeps its own choice for a byte out of range.
  const uint32_t field = other >> 8 & 0xFF, time = other & 0xFF;
  if (field <= kMaxField) p[kField] = static_cast<uint8_t>(field);
  if (time <= kMaxTime) p[kTime] = static_cast<uint8_t>(time);
}

void Values::ApplyMatch(int32_t number, uint32_t other) {
  float hp1 = 0, hp2 = 0;
  const bool has1 = env_.fighterHp && env_.fighterHp(1, &hp1);
  const bool has2 = env_.fighterHp && env_.fighterHp(2, &hp2);
  uint8_t* p = env_.profile ? env_.profile() : nullptr;
  if (p && has1) std::memcpy(p + kHp, &hp1, sizeof hp1);
  if (number == 4 && env_.setFighterChain) {
    int32_t chain[kChainSteps];
    for (int32_t side = 0; side < 2; ++side) {
      ChainIndices(p, side, chain);
      env_.setFighterChain(side + 1, chain);
    }
  }
  if (number >= 5) {
    // Hit points are only lowered here, so a rise on this console would be undone by the other's
    // older number. While the counter runs, each pair from number 5 on takes 1 off: from 2, the
    // first pair lowers nothing, the second reaches 0 and lowers again.
    int32_t heal = env_.healCounter ? env_.healCounter() : 0;
    if (heal > 0 && env_.setHealCounter) env_.setHealCounter(--heal);
    if (heal <= 0 && env_.setFighterHp) {
      // This console's fighter 1 is the other's fighter 2, hence the high half: 0x00640032 limits
      // fighter 1 to 100 and fighter 2 to 50.
      const float high = static_cast<float>(other >> 16), low = static_cast<float>(other & 0xFFFF);
      if (has1 && high < hp1) env_.setFighterHp(1, hp1 = high);
      if (has2 && low < hp2) env_.setFighterHp(2, hp2 = low);
    }
  }
  if (env_.traceHp) env_.traceHp(static_cast<int32_t>(HpHalf(hp1)), static_cast<int32_t>(HpHalf(hp2)));
}

namespace {

actors::CTPlayer* Fighter(int32_t fighter) { return fighter == 1 ? actors::GetPlayer1() : actors::GetPlayer2(); }

// Each fighter's versus chain, kept here while the fighter points at it; the
// eleventh word ends the list.
int32_t g_fighterChain[2][actors::kChainEntries];

}  // namespace

Env DefaultEnv() {
  Env e;
  e.profile = GetVersusProfile;
  e.isHost = CMAdhocLink::IsHost;
  e.testFlags = CMMenuMng::TestFlags;
  e.mode = CMMenuMng::GetMode;
  e.choice = [] {
    Choice c;
    CTCharStatus* s = GetPlayerStatus();
    const int32_t chain = s ? s->GetChainSlotIndex(0) : -1;
    // The chain must fit its byte; no status or a value outside 0..255 leaves the choice invalid,
    // and ChoiceMessage then sends 0.
    if (chain < 0 || chain > 255) return c;
    c.valid = true, c.chain = static_cast<uint8_t>(chain), c.element = static_cast<uint8_t>(s->GetElement());
    for (int32_t i = 0; i < kChainSteps; ++i) {
      const int32_t id = s->GetChainSlotStep(0, i);
      c.steps[i] = static_cast<uint8_t>(id >= 0 && id <= 255 ? id : 0);
    }
    return c;
  };
  e.fighterHp = [](int32_t fighter, float* hp) {
    actors::CTPlayer* f = Fighter(fighter);
    if (!f || !f->status) return false;
    *hp = f->status->hp;
    return true;
  };
  e.setFighterHp = [](int32_t fighter, float hp) {
    if (actors::CTPlayer* f = Fighter(fighter); f && f->status) f->status->hp = hp;
  };
  e.setFighterChain = [](int32_t fighter, const int32_t* chain) {
    actors::CTPlayer* f = Fighter(fighter);
    if (!f) return;
    // The fighter keeps this pointer, so the list must outlive the call. chainCopy gets the same
    // entries, end mark included.
    int32_t* list = g_fighterChain[fighter - 1];
    for (int32_t i = 0; i < kChainSteps; ++i) list[i] = chain[i];
    list[kChainSteps] = -1;
    f->chainList = list;
    for (int32_t i = 0; i < actors::kChainEntries; ++i) f->chainCopy[i] = list[i];
  };
  e.healCounter = GetHealMarker;
  e.setHealCounter = SetHealMarker;
  // The creating console's fighter first, so both consoles write the same
  // line for the same pair.
  e.traceHp = [](int32_t hp1, int32_t hp2) {
    if (!CMAdhocLink::IsHost()) std::swap(hp1, hp2);
    TraceLine(TraceTopic::kAdhoc, "hp=%d,%d", hp1, hp2);
  };
  return e;
}

Values& Program() {
  static Values v(DefaultEnv());
  return v;
}

}  // namespace versus
