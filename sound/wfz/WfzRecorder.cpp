// The recording back end.
#include "sound/wfz/WfzRecorder.h"

#include <cstdio>

#include "sound/wfz/WfzPsp.h"
#include "sound/wfz/WfzSys.h"
#include "sound/wfz/WfzVoice.h"

namespace {

// Calls are appended in the order the three hooks receive them, refused allocations and unknown
// voices included, until wfzRecClear, an open or a close empties the list.
std::vector<WfzRecCall> g_calls;
// True while the g_old hooks hold something to restore, so a close without an open does nothing.
bool g_open;
WfzVoiceAllocHook g_oldAlloc;
WfzVoiceFreeHook g_oldFree;
WfzVoiceCommandHook g_oldCommand;

WfzRecCall Call(int32_t voice, WfzRecOp op) {
  WfzRecCall c{};
  c.update = wfzSysGetUpdateCount();
  c.voice = voice;
  c.op = op;
  return c;
}

// A format outside 0 to 4 leaves v at -1, and that refusal is recorded too. The record keeps the
// priority and key asked for, even for format 4, where the table is given -1 and 0.
int32_t Alloc(const WfzVoiceStart* s) {
  int32_t v = -1;
  // As the console's back end: ADPCM and noise by priority and key, ATRAC3
  // voices never steal.
  if (s->format >= 0 && s->format <= 3)
    v = wfzVoiceAlloc(1, s->priority, s->key);
  else if (s->format == 4)
    v = wfzVoiceAlloc(1, -1, 0);
  WfzRecCall c = Call(v, WfzRecOp::kAlloc);
  c.format = s->format;
  c.priority = s->priority;
  c.key = s->key;
  g_calls.push_back(c);
  return v;
}

void Free(int32_t voice) {
  g_calls.push_back(Call(voice, WfzRecOp::kFree));
  // The sounding bit stays as it was; freeing does not stop the voice.
  if (WfzVoice* v = wfzVoiceGet(voice)) v->flags &= static_cast<uint8_t>(~kWfzVoiceBusy);
}

// Records first, so a command to an unknown voice still shows up, then imitates the flag changes.
// Key-off changes no flag: no envelope runs here, so a test ends the voice itself through
// wfzRecSetFlags.
void Command(int32_t voice, int32_t code, int32_t a, int32_t b, const WfzVoiceStart* s) {
  WfzRecCall c = Call(voice, WfzRecOp::kCommand);
  c.code = code;
  c.a = a;
  c.b = b;
  if (s) {
    c.format = s->format;
    c.priority = s->priority;
    c.key = s->key;
  }
  g_calls.push_back(c);
  WfzVoice* v = wfzVoiceGet(voice);
  if (!v) return;
  if (code == kWfzVoiceStart) {
    // A restarted voice must not still look ended or paused from its last sound.
    v->flags = static_cast<uint8_t>((v->flags | kWfzVoiceSounding) & ~(kWfzVoiceEnded | kWfzVoicePaused));
  } else if (code == kWfzVoiceStop) {
    v->flags &= static_cast<uint8_t>(~kWfzVoiceSounding);
  } else if (code == kWfzVoicePause) {
    v->flags = static_cast<uint8_t>(a ? (v->flags | kWfzVoicePaused) : (v->flags & ~kWfzVoicePaused));
  }
}

}  // namespace

int wfzRecOpen(int32_t voices) {
  // Without this close, the hooks saved below would be the recorder's own and the previous ones
  // would be lost.
  if (g_open) wfzRecClose();
  wfzPspReleaseVoices();
  if (!wfzVoiceSetup(voices)) return 0;
  wfzVoiceSetGroup(1, 0, voices);
  for (int32_t i = 0; i < voices; ++i) wfzVoiceGet(i)->platform = i;
  g_oldAlloc = wfzVoiceSetAllocHook(Alloc);
  g_oldFree = wfzVoiceSetFreeHook(Free);
  g_oldCommand = wfzVoiceSetCommandHook(Command);
  g_calls.clear();
  g_open = true;
  return 1;
}

void wfzRecClose() {
  if (!g_open) return;
  wfzVoiceSetAllocHook(g_oldAlloc);
  wfzVoiceSetFreeHook(g_oldFree);
  wfzVoiceSetCommandHook(g_oldCommand);
  wfzVoiceRelease();
  g_calls.clear();
  g_open = false;
}

const std::vector<WfzRecCall>& wfzRecCalls() { return g_calls; }
void wfzRecClear() { g_calls.clear(); }

void wfzRecSetFlags(int32_t voice, uint8_t flags) {
  // These four bits are replaced, not added to: flags of 0 clears them all.
  constexpr uint8_t kMine = kWfzVoiceSounding | kWfzVoicePaused | kWfzVoiceEnded | kWfzVoiceDecoded;
  if (WfzVoice* v = wfzVoiceGet(voice)) v->flags = static_cast<uint8_t>((v->flags & ~kMine) | (flags & kMine));
}

std::string wfzRecFormat(const WfzRecCall& c) {
  // The longest line, an unknown command with five full-width numbers, takes 66 characters and the
  // terminator.
  char buf[96];
  const unsigned u = c.update;
  const int v = c.voice;
  if (c.op == WfzRecOp::kAlloc) {
    std::snprintf(buf, sizeof buf, "%u %d alloc", u, v);
  } else if (c.op == WfzRecOp::kFree) {
    std::snprintf(buf, sizeof buf, "%u %d free", u, v);
  } else {
    switch (c.code) {
      case kWfzVoiceStart:
        std::snprintf(buf, sizeof buf, "%u %d key-on", u, v);
        break;
      case kWfzVoiceKeyOff:
        std::snprintf(buf, sizeof buf, "%u %d key-off", u, v);
        break;
      case kWfzVoiceStop:
        std::snprintf(buf, sizeof buf, "%u %d stop", u, v);
        break;
      case kWfzVoicePause:
        std::snprintf(buf, sizeof buf, "%u %d %s", u, v, c.a ? "pause" : "resume");
        break;
      case kWfzVoiceLevels:
        std::snprintf(buf, sizeof buf, "%u %d level %d %d", u, v, c.a, c.b);
        break;
      case kWfzVoiceEffect:
        std::snprintf(buf, sizeof buf, "%u %d effect %d %d", u, v, c.a, c.b);
        break;
      case kWfzVoicePitch:
        std::snprintf(buf, sizeof buf, "%u %d pitch %d", u, v, c.a);
        break;
      case kWfzVoiceEnvelope:
        std::snprintf(buf, sizeof buf, "%u %d envelope %u %u", u, v, static_cast<unsigned>(c.a),
                      static_cast<unsigned>(c.b));
        break;
      default:
        std::snprintf(buf, sizeof buf, "%u %d command %d %d %d", u, v, c.code, c.a, c.b);
        break;
    }
  }
  return buf;
}
