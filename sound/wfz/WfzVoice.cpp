// The voice table and the back end's hooks.
#include "sound/wfz/WfzVoice.h"

#include "sound/wfz/WfzHook.h"
#include "sound/wfz/WfzSys.h"

namespace {

// Hands out voices from one table, split into groups that are index ranges with a rotating search
// position. A request tries the voice already holding its key, then a free one, then takes over a
// busy one by priority and age, telling the old owner through its steal callback. wfzVoiceSetup
// must run first and wfzVoiceSetGroup after it, since setup resets the ranges. Calls to the back
// end pass through hooks that do nothing until set.
struct Group {
  int32_t first, last, pos;  // last < first: empty
};

WfzVoice* g_voices;
int32_t g_count;
Group g_groups[kWfzVoiceGroups];

int32_t NoAlloc(const WfzVoiceStart*) { return -1; }
void NoFree(int32_t) {}
void NoCommand(int32_t, int32_t, int32_t, int32_t, const WfzVoiceStart*) {}

WfzVoiceAllocHook g_alloc = NoAlloc;
WfzVoiceFreeHook g_free = NoFree;
WfzVoiceCommandHook g_command = NoCommand;

}  // namespace

int wfzVoiceSetup(int32_t n) {
  wfzVoiceRelease();
  if (n <= 0) return 1;
  g_voices = static_cast<WfzVoice*>(wfzSysAlloc(static_cast<uint32_t>(sizeof(WfzVoice) * n), 1));
  if (!g_voices) return 0;
  g_count = n;
  for (int32_t i = 0; i < n; ++i) {
    g_voices[i].index = i;
    g_voices[i].platform = -1;
  }
  return 1;
}

void wfzVoiceRelease() {
  wfzSysFree(g_voices);
  g_voices = nullptr;
  g_count = 0;
  // An all-zero group would mean a range holding voice 0, so empty has to be written as last = -1.
  for (Group& g : g_groups) g = Group{0, -1, 0};
}

int32_t wfzVoiceCount() { return g_count; }

void wfzVoiceSetGroup(int group, int32_t first, int32_t count) {
  if (group < 0 || group >= kWfzVoiceGroups) return;
  if (first < 0 || count <= 0 || first >= g_count) {
    g_groups[group] = Group{0, -1, 0};
    return;
  }
  // Compared by subtraction so that a huge count can't overflow: with 32 voices, first 24 and
  // count 16 end at 31.
  const int32_t last = count > g_count - first ? g_count - 1 : first + count - 1;
  g_groups[group] = Group{first, last, first};
  for (int32_t i = first; i <= last; ++i) g_voices[i].group = static_cast<int8_t>(group);
}

int32_t wfzVoiceAlloc(int group, int32_t priority, int32_t key) {
  if (group < 0 || group >= kWfzVoiceGroups) return -1;
  Group& g = g_groups[group];
  if (g.last < g.first) return -1;
  WfzVoice* choice = nullptr;
  // An exclusive key takes over its record, busy or not; with no record
  // holding it the note looks for a free voice like any other.
  if (key != 0)
    for (int32_t i = g.first; i <= g.last && !choice; ++i)
      if (g_voices[i].key == key) choice = &g_voices[i];
  if (!choice) {
    const int32_t n = g.last - g.first + 1;
    for (int32_t k = 0; k < n && !choice; ++k) {
      // Goes once round the range from pos: for 8..15 with pos 14 the order is 14, 15, 8, 9 and so
      // on.
      const int32_t i = g.first + (g.pos - g.first + k) % n;
      if (!(g_voices[i].flags & kWfzVoiceBusy)) choice = &g_voices[i];
    }
  }
  if (!choice) {
    if (priority < 0) return -1;
    for (int32_t i = g.first; i <= g.last; ++i) {
      WfzVoice& v = g_voices[i];
      // A larger number gives way to a smaller one, so voices numbered below the newcomer are
      // protected; equal ones may be taken.
      if (v.priority < priority) continue;
      // A candidate must match or exceed the current choice in both number and age. After one with
      // priority 5 and age 10, priority 7 with age 3 is passed over, but 5 with age 12 is taken.
      if (!choice || (v.priority >= choice->priority && v.age >= choice->age)) choice = &v;
    }
    if (!choice) return -1;
  }
  if ((choice->flags & kWfzVoiceBusy) && choice->steal) {
    // The notice may free notes, never voices of this table's other records.
    WfzStealFn fn = choice->steal;
    void* arg = choice->stealArg;
    // Cleared before the call so that the owner is told only once, even if the callback comes back
    // to this table.
    choice->steal = nullptr;
    fn(choice->index, arg);
  }
  choice->priority = static_cast<int16_t>(priority > 32767 ? 32767 : priority);
  choice->key = key;
  choice->age = 0;
  choice->flags |= kWfzVoiceBusy;
  choice->steal = nullptr;
  choice->stealArg = nullptr;
  choice->group = static_cast<int8_t>(group);
  g.pos = choice->index + 1 > g.last ? g.first : choice->index + 1;
  return choice->index;
}

// Call this after wfzVoiceAlloc, which clears the callback of the voice it returns.
void wfzVoiceSetSteal(int32_t voice, WfzStealFn fn, void* arg) {
  if (WfzVoice* v = wfzVoiceGet(voice)) {
    v->steal = fn;
    v->stealArg = arg;
  }
}

uint8_t wfzVoiceGetFlags(int32_t voice) {
  const WfzVoice* v = wfzVoiceGet(voice);
  return v ? v->flags : 0;
}

WfzVoice* wfzVoiceGet(int32_t voice) { return voice >= 0 && voice < g_count ? &g_voices[voice] : nullptr; }

void wfzVoiceTick() {
  for (int32_t i = 0; i < g_count; ++i) {
    WfzVoice& v = g_voices[i];
    // Age stands still while the countdown runs: from 3, the fourth tick is the first to add to
    // it.
    if (v.countdown > 0)
      --v.countdown;
    else
      ++v.age;
  }
}

WfzVoiceAllocHook wfzVoiceSetAllocHook(WfzVoiceAllocHook hook) { return wfzSwapHook(g_alloc, hook, NoAlloc); }
WfzVoiceFreeHook wfzVoiceSetFreeHook(WfzVoiceFreeHook hook) { return wfzSwapHook(g_free, hook, NoFree); }
WfzVoiceCommandHook wfzVoiceSetCommandHook(WfzVoiceCommandHook hook) { return wfzSwapHook(g_command, hook, NoCommand); }
int32_t wfzVoiceBackAlloc(const WfzVoiceStart* start) { return g_alloc(start); }
void wfzVoiceBackFree(int32_t voice) { g_free(voice); }
void wfzVoiceBackCommand(int32_t voice, int32_t code, int32_t a, int32_t b, const WfzVoiceStart* start) {
  g_command(voice, code, a, b, start);
}
