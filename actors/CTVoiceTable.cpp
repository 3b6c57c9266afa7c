/*
 * Turns a character's type and a kind of utterance into a sound id, and limits how often grouped
 * characters speak. GetVoiceColumn picks the table column, and GetVoiceSoundId reads the entry for
 * that column and kind and adds the variant or a random offset. TakeVoiceGuard is a separate gate
 * that the id lookup does not consult, so a caller has to ask both. The guards are shared by all
 * actors and fall only when CountDownVoiceGuards is called.
 */
#include "actors/CTVoiceTable.h"

#include <cstdio>

namespace actors {

namespace {

// An entry: base id, then +v (-1) or +rN (N), 0 for a plain id; base -1 plays nothing.
struct Voice {
  int16_t id;
  int8_t add;
};
constexpr Voice X{-1, 0};
constexpr int8_t V = -1;

// Rows 0..4 and 11..18; kinds 5..10 play nothing.
constexpr Voice kTable[13][17] = {
    {{393, V},
     {443, V},
     {500, V},
     {644, V},
     {675, V},
     {610, V},
     {518, V},
     {479, V},
     {557, V},
     {583, V},
     {731, V},
     {782, V},
     {745, V},
     {713, V},
     X,
     {767, V},
     {461, V}},
    {{401, 0},
     {451, 0},
     {508, 0},
     {652, 0},
     {683, 0},
     {618, 0},
     {526, 0},
     {487, 0},
     {565, 0},
     {591, 0},
     {739, 3},
     {791, 3},
     {753, 2},
     {721, 0},
     X,
     {776, 3},
     {469, 0}},
    {{405, 2},
     {454, 3},
     {511, 3},
     {655, 6},
     {686, 6},
     {621, 6},
     {529, 5},
     {490, 5},
     {568, 4},
     {594, 4},
     {739, 3},
     {791, 3},
     {753, 2},
     {724, 3},
     X,
     {776, 3},
     {472, 2}},
    {X,
     X,
     X,
     X,
     {708, 0},
     {641, 0},
     X,
     X,
     {579, 0},
     {605, 0},
     {742, 0},
     {794, 0},
     {755, 0},
     {728, 0},
     {111, 0},
     {779, 0},
     X},
    {X, X, {514, V}, {670, V}, {698, V}, {639, V}, {537, V}, {495, V}, {573, V}, {599, V}, X, X, X, X, X, X, {474, 0}},
    {{402, 0},
     {452, 0},
     {509, 0},
     {653, 0},
     {684, 0},
     {619, 0},
     {527, 0},
     {488, 0},
     {566, 0},
     {592, 0},
     X,
     X,
     X,
     {723, 0},
     X,
     X,
     {470, 0}},
    {{403, 0},
     {453, 0},
     {510, 0},
     {654, 0},
     {685, 0},
     {620, 0},
     {528, 0},
     {489, 0},
     {567, 0},
     {593, 0},
     X,
     X,
     X,
     {722, 0},
     X,
     X,
     {471, 0}},
    {{389, 0},
     {439, 0},
     {497, 0},
     {662, 0},
     {672, 0},
     {606, 0},
     {536, 0},
     {475, 0},
     {554, 0},
     {580, 0},
     {739, 3},
     {791, 3},
     {753, 2},
     {709, 0},
     X,
     X,
     {457, 0}},
    {{390, 0},
     {440, 0},
     {498, 0},
     {642, 0},
     {673, 0},
     {607, 0},
     {516, 0},
     {476, 0},
     {555, 0},
     {581, 0},
     {739, 3},
     {791, 3},
     {753, 2},
     {710, 0},
     X,
     {776, 3},
     {458, 0}},
    {{391, 0},
     {441, 0},
     {499, 0},
     {643, 0},
     {674, 0},
     {608, 0},
     {517, 0},
     {477, 0},
     {556, 0},
     {582, 0},
     X,
     X,
     X,
     X,
     X,
     X,
     {459, 0}},
    {{392, 0}, {442, 0}, X, X, X, {609, 0}, X, {478, 0}, X, X, {729, 0}, X, {743, 0}, {711, 0}, X, X, {460, 0}},
    {X, X, X, X, X, X, X, X, X, X, {730, 0}, X, {744, 0}, {712, 0}, X, X, X},
    {X, X, X, X, X, {636, 0}, X, X, {572, 0}, X, X, X, X, {727, 0}, X, X, X},
};

// Voice kinds and the slots of TakeGuardSlot index the same bytes, so slot 3 and kind 3 block each
// other.
uint8_t g_guards[kVoiceKinds] = {};

bool In(uint32_t t, uint32_t lo, uint32_t hi) { return t >= lo && t <= hi; }

}  // namespace

// playerVoice overrides any type. The top bit is masked off first, so 0x80000001 counts as type 1.
// Types 22 to 88 all fall into one of the groups A to F; a type matched nowhere gives kVoiceNone,
// which GetVoiceSoundId answers with -1.
int32_t GetVoiceColumn(uint32_t type, bool playerVoice, bool altVoice) {
  if (playerVoice) return kVoice1;
  type &= 0x7FFFFFFF;
  switch (type) {
    case 1:
      return kVoice1;
    case 2:
      return altVoice ? kVoiceS : kVoice2;
    case 6:
      return kVoice6;
    case 7:
      return kVoice7;
    case 8:
      return kVoice8;
    case 9:
      return kVoice9;
    case 10:
      return kVoice10;
    case 13:
      return kVoice13;
    case 14:
      return kVoice14;
    case 15:
      return kVoice15;
    default:
      break;
  }
  if (type == 22 || type == 23 || In(type, 29, 39) || In(type, 42, 62) || In(type, 64, 68) || In(type, 75, 86))
    return kVoiceA;
  if (type == 24 || type == 25) return kVoiceB;
  if (type == 26 || type == 27 || type == 40 || type == 69 || type == 70) return kVoiceC;
  if (type == 28 || type == 41 || type == 63 || type == 71) return kVoiceD;
  if (In(type, 72, 74)) return kVoiceE;
  if (type == 87 || type == 88) return kVoiceF;
  return kVoiceNone;
}

int32_t GetVoiceSoundId(int32_t column, int32_t kind, int32_t variant, uint32_t (*random)(uint32_t)) {
  if (column < 0 || column > kVoiceS || kind < 0 || kind >= kVoiceKinds || (kind >= 5 && kind <= 10)) return -1;
  // The entry here gives 405 or 406 at random; a nonzero variant replaces both with 410.
  if (column == kVoice1 && kind == 2 && variant != 0) return 410;
  // Kinds 5 to 10 have no rows, so kind 11 reads row 5 and kind 18 row 12.
  const Voice v = kTable[kind <= 4 ? kind : kind - 6][column];
  if (v.id < 0) return -1;
  // The variant is added without a range check: base 500 with variant 3 gives 503, and a large
  // variant runs into other entries' ids.
  if (v.add == V) return v.id + variant;
  // An entry of {655, 6} gives 655 to 660.
  if (v.add > 0) return v.id + int32_t(random(uint32_t(v.add)));
  return v.id;
}

// Columns outside A to F, kVoiceS included, pass without touching a guard. The guard belongs to
// the kind, not the column, so a group A voice also holds back group F for that kind.
bool TakeVoiceGuard(int32_t column, int32_t kind) {
  if (column < kVoiceA || column > kVoiceF) return true;
  if (kind < 0 || kind >= kVoiceKinds) return false;
  if (g_guards[kind]) return false;
  g_guards[kind] = 4;
  return true;
}

// Refuses a bad slot or one still counting. With steps 0 it returns true but leaves the slot free.
bool TakeGuardSlot(int32_t slot, uint8_t steps) {
  if (slot < 0 || slot >= kVoiceKinds || g_guards[slot]) return false;
  g_guards[slot] = steps;
  return true;
}

// One call is one step of every guard. The test for zero matters, as a free guard would otherwise
// wrap to 255 and block its kind.
void CountDownVoiceGuards() {
  for (uint8_t& g : g_guards)
    if (g) --g;
}

// Writing through this pointer skips the check for a guard already taken.
uint8_t* VoiceGuardByte(int32_t slot) { return slot >= 0 && slot < kVoiceKinds ? &g_guards[slot] : nullptr; }

void ClearVoiceGuards() {
  for (uint8_t& g : g_guards) g = 0;
}

// Sword 4 gives "ken_00.vtr" and sword 21 gives "ken_21.vtr". The next call overwrites the text,
// so copy a name that must last.
const char* GetSwordModelName(int32_t sword) {
  static char name[32];
  std::snprintf(name, sizeof name, "ken_%02d.vtr", sword >= 1 && sword <= 6 ? 0 : sword);
  return name;
}

}  // namespace actors
