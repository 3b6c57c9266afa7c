// The voice-port unit: port slots, note units, the port commands, wave and
// region starts and the port update. Parameters are in WfzParam.cpp.
//
// Walks over a port's notes first copy the notes with their serial numbers:
// a steal notice may free other notes of a port in the middle of an
// allocation, and a remembered note counts only while it is still the same
// one.
#include <algorithm>
#include <new>
#include <vector>

#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzPortLocal.h"
#include "sound/wfz/WfzRes.h"
#include "sound/wfz/WfzSnd.h"
#include "sound/wfz/WfzVoice.h"

namespace {

// Turns port commands into notes and the notes into voices. wfzPortCommand is the way in: its
// start commands go through PlayRegion or StartWave to TakeUnit, which gathers a unit and its
// voices and links the unit to its port, while the other note commands pick their notes with
// ForNotes. wfzPortUpdate steps the notes of running ports and frees those whose voices are done.
// Ports and units come from two fixed pools made by wfzPortInit, so a note start can fail for want
// of a unit or a voice.
constexpr char kWfzUnit[] = "WfzPort.cpp";
// Bank and program 0, volume and expression full at 128, pan and bend in the middle at 64.
constexpr WfzMidiChannel kChannelDefaults{0, 0, 128, 128, 64, 64};
// Used for waves started by command; a region brings its own priority.
constexpr int32_t kWavePriority = 128;

WfzPool g_ports;
WfzPool g_units;
WfzPortSlot* g_portTable;
WfzPortUnit* g_unitTable;
// Counts note starts. TakeUnit raises it before use, so the first note after wfzPortInit gets 1.
uint32_t g_serial;

// Takes 64 bits so that a product is clamped instead of wrapping: 40000 becomes 32767.
int16_t Sat16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// A null op keeps the lookup silent; wfzPortCommand passes a name and so warns about a bad handle.
WfzPortSlot* GetPort(int32_t port, const char* op) {
  auto* p = wfzPoolRecord<WfzPortSlot>(&g_ports, port);
  if (!p && op) WFZ_WARNING("wfzPort%s unknown ID (%d)\n", op, port);
  return p;
}

// The cast holds because link is the first member of WfzPortUnit; it has to stay there.
WfzPortUnit* Unit(WfzLink* l) { return reinterpret_cast<WfzPortUnit*>(l); }

// Alive may look at a unit that was freed since, because units stay in g_unitTable until
// wfzPortTerm. The serial catches a unit that was reused, even by the same port.
struct NoteRef {
  WfzPortUnit* unit;
  uint32_t serial;
  bool Alive(const WfzPortSlot* p) const {
    return (unit->link.flags & kWfzInUse) && unit->serial == serial && unit->port == p;
  }
};

// The port's notes, oldest first, as they are now.
void Snapshot(WfzPortSlot* p, std::vector<NoteRef>* out) {
  out->clear();
  // New notes are pushed at the front, so going backwards from the head meets the oldest first.
  for (WfzLink* l = p->notes.prev; l != &p->notes; l = l->prev) out->push_back({Unit(l), Unit(l)->serial});
}

// The top byte of a note id is its channel: 0x0300003C gives 3. The unsigned cast keeps a negative
// id from spreading its sign, so -1 gives 255, which matches no channel.
uint32_t Channel(int32_t id) { return static_cast<uint32_t>(id) >> 24; }

// Calls f on every note still alive that match accepts, oldest first.
template <class Match, class F>
void ForNotes(WfzPortSlot* p, Match match, F f) {
  std::vector<NoteRef> notes;
  Snapshot(p, &notes);
  // Alive is asked right before each call, since f on an earlier note may have freed this one.
  for (const NoteRef& n : notes)
    if (n.Alive(p) && match(n.unit)) f(n.unit);
}

// The voice must be a valid one; callers skip the slots at -1. The slot is cleared and the notice
// removed first, so that nothing leads back to the unit once the voice is free.
void DropVoice(WfzPortUnit* u, int k) {
  const int32_t v = u->voices[k];
  u->voices[k] = -1;
  wfzVoiceSetSteal(v, nullptr, nullptr);
  wfzVoiceBackFree(v);
}

// Fades go first because they point into the unit's params, which the next note to take the unit
// will overwrite.
void FreeNote(WfzPortUnit* u) {
  wfzParamCancelFades(&u->fades);
  for (int k = 0; k < u->voiceCount; ++k) {
    if (u->voices[k] < 0) continue;
    wfzVoiceBackCommand(u->voices[k], kWfzVoiceStop);
    DropVoice(u, k);
  }
  // Gives back the use that TakeUnit added for this note.
  wfzResReleaseUse(u->resource);
  wfzPoolRelease(&g_units, &u->link);
  // Makes every NoteRef to this note stale at once, before the unit is taken again.
  ++u->serial;
}

// A voice of a unit still being put together was taken, by this unit's own
// later allocation or by another note: the unit forgets it.
void VoiceStolenWhileTaking(int32_t voice, void* arg) {
  auto* u = static_cast<WfzPortUnit*>(arg);
  for (int k = 0; k < 2; ++k)
    if (u->voices[k] == voice) u->voices[k] = -1;
}

// A sounding note lost a voice: it forgets the voice, and the other notes of
// its port with its id stop.
void NoteStolen(int32_t voice, void* arg) {
  auto* u = static_cast<WfzPortUnit*>(arg);
  // A unit no longer in use has no valid port or id to search with.
  if (!(u->link.flags & kWfzInUse)) return;
  for (int k = 0; k < u->voiceCount; ++k)
    if (u->voices[k] == voice) u->voices[k] = -1;
  // The unit itself is left out: it may still have its other voice. If it has none, VoiceFlags
  // gives 0 and wfzPortUpdate frees it, unless the port is paused.
  ForNotes(
      u->port, [&](WfzPortUnit* n) { return n != u && n->id == u->id; }, FreeNote);
}

// For a unit that was never linked to a port. It doesn't release the resource, so it must not be
// called once wfzResAddUse has succeeded.
void UndoUnit(WfzPortUnit* u) {
  for (int k = 0; k < 2; ++k)
    if (u->voices[k] >= 0) DropVoice(u, k);
  wfzPoolGiveBack(&g_units, &u->link);
}

// Returns a linked note holding count voices and one use of the resource, or null with all of it
// given back. Nothing is started here; the caller sends the start commands.
WfzPortUnit* TakeUnit(WfzPortSlot* p, int32_t id, int32_t res, int count, const WfzVoiceStart* start) {
  auto* u = Unit(wfzPoolTake(&g_units));
  if (!u) {
    WFZ_WARNING("empty port unit\n");
    return nullptr;
  }
  u->serial = ++g_serial;
  u->port = p;
  u->voiceCount = static_cast<int8_t>(count);
  // Both slots are set, even for one voice, because UndoUnit and VoiceStolenWhileTaking look at
  // both.
  u->voices[0] = u->voices[1] = -1;
  for (int k = 0; k < count; ++k) {
    const int32_t v = wfzVoiceBackAlloc(start);
    if (v < 0) {
      WFZ_WARNING("empty port voice\n");
      UndoUnit(u);
      return nullptr;
    }
    u->voices[k] = static_cast<int16_t>(v);
    wfzVoiceSetSteal(v, VoiceStolenWhileTaking, u);
  }
  // The second allocation may have taken the first voice. If both get voice 5, the notice clears
  // voices[0] before 5 is stored in voices[1], and this pass finds the gap.
  for (int k = 0; k < count; ++k) {
    if (u->voices[k] < 0) {
      WFZ_WARNING("empry port voice\n");
      UndoUnit(u);
      return nullptr;
    }
  }
  // Comes after everything else that can fail, so UndoUnit never has a use to give back.
  if (!wfzResAddUse(res)) {
    UndoUnit(u);
    return nullptr;
  }
  // From here on a stolen voice concerns the whole note, so the notice changes to the one that
  // also stops its sister notes.
  for (int k = 0; k < count; ++k) wfzVoiceSetSteal(u->voices[k], NoteStolen, u);
  u->id = id;
  wfzListInit(&u->fades);
  u->region = nullptr;
  u->wave = nullptr;
  u->resource = static_cast<int16_t>(res);
  // Levels and gains are fixed point with 4096 as one, which is why products of them are shifted
  // right by 12.
  u->level = u->dry = u->wet = u->leftGain = u->rightGain = 4096;
  u->pan = 0;
  u->pitchBase = 4096;
  u->levelCurve = u->panLaw = 0;
  u->bendDown = u->bendUp = 12;
  wfzParamClear(&u->params);
  std::fill(std::begin(u->phase), std::end(u->phase), 0.0f);
  // NoteStolen and Alive both test this bit, so the unit counts as a note from here on.
  u->link.flags = kWfzInUse;
  wfzListPushFront(&p->notes, &u->link);
  p->link.flags |= kWfzPortPlaying;
  return u;
}

// Starts wave n of the resource as one note. The callers hold a use of res across the call, since
// the wave record is read before TakeUnit adds the note's own. A noise of 0 or more replaces the
// wave's format and parameter.
WfzPortUnit* StartWave(WfzPortSlot* p, int32_t id, int32_t res, int32_t n, int32_t priority, int32_t key,
                       int32_t noise) {
  const WfzResBody* body = nullptr;
  const uint8_t* rec = wfzResFindWave(res, n, &body);
  if (!rec) return nullptr;
  const WfzWave w = wfzReadWave(rec);
  const bool split = w.flags & kWfzWaveSplitChannels;
  // Split channels get one voice each, two at most; otherwise one voice plays all channels of the
  // wave.
  const int count = split ? std::clamp<int>(w.channels, 1, 2) : 1;
  WfzVoiceStart s{};
  s.owner = p->owner;
  s.key = key;
  s.priority = priority;
  s.format = noise >= 0 ? 2 : w.format;
  s.channels = split ? 1 : w.channels;
  s.param = noise >= 0 ? noise : static_cast<int32_t>(w.param);
  s.dataSize = w.dataSize;
  s.channelOfs = w.channelOfs[0];
  s.dataStart = w.dataStart;
  s.dataEnd = w.dataEnd;
  s.loopStart = w.loopStart;
  s.loopEnd = w.loopEnd;
  s.channelSize = w.channelSize;
  s.body = body;
  s.streamBuffer = wfzSndStreamBuffer(p->owner);
  WfzPortUnit* u = TakeUnit(p, id, res, count, &s);
  if (!u) return nullptr;
  for (int k = 0; k < count; ++k) {
    if (u->voices[k] < 0) continue;
    // The voices share the start record and differ only in where their channel begins.
    s.channelOfs = w.channelOfs[k];
    wfzVoiceBackCommand(u->voices[k], kWfzVoiceStart, 0, 0, &s);
  }
  u->leftGain = w.leftGain;
  u->rightGain = w.rightGain;
  u->wave = rec;
  // The ratio to 44100 Hz in 4096ths: a 22050 Hz wave gives 2048.
  u->pitchBase = Sat16(static_cast<int64_t>(w.rate) * 4096 / 44100);
  return u;
}

void FreeId(WfzPortSlot* p, int32_t id) {
  ForNotes(
      p, [&](WfzPortUnit* n) { return n->id == id; }, FreeNote);
}

bool LostVoice(const WfzPortUnit* u) {
  for (int k = 0; k < u->voiceCount; ++k)
    if (u->voices[k] < 0) return true;
  return false;
}

// Starts one note for each region of the set whose key range holds key, all under the same id.
// Notes that had the id before are freed first, even if nothing new can start.
void PlayRegion(WfzPortSlot* p, int32_t id, int32_t res, int32_t set, int32_t key, int32_t level) {
  FreeId(p, id);
  // This use keeps the region records readable through the loop, whatever happens to the uses of
  // the single layers.
  if (!wfzResAddUse(res)) return;
  int32_t count = 0;
  const uint8_t* r = wfzResFindRgn(res, set, &count);
  std::vector<NoteRef> layers;
  bool failed = false;
  for (int32_t j = 0; r && j < count; ++j) {
    const WfzRegion g = wfzReadRegion(r);
    // Records vary in size. Stepping on before the key test lets continue move to the next one,
    // and is why u->region is set to r - g.size below.
    r += g.size;
    if (key < g.lowKey || key > g.highKey) continue;
    // Mixing in the resource keeps equal exclusive numbers of different resources apart: resource
    // 2 with number 3 gives 131072 + 3 + 16777216 = 16908291. 0 stands for none.
    const int32_t ekey = g.exclusive > 0 ? res * 65536 + g.exclusive + (1 << 24) : 0;
    // With flag 4 the root key field is handed on as the noise parameter.
    const int32_t noise = (g.flags & 4) ? g.rootKey : -1;
    WfzPortUnit* u = StartWave(p, id, res, static_cast<int32_t>(g.wave), g.priority, ekey, noise);
    if (!u) {
      failed = true;
      break;
    }
    for (int k = 0; k < u->voiceCount; ++k)
      if (u->voices[k] >= 0)
        wfzVoiceBackCommand(u->voices[k], kWfzVoiceEnvelope, static_cast<int32_t>(g.envelope1),
                            static_cast<int32_t>(g.envelope2));
    // Flag 1 decides how two fields are read. With it, g.level scales the note's level and g.pan
    // is a pan position; without it, they scale the left and right gains, so 2048 halves a side.
    if (g.flags & 1) {
      u->level = Sat16((static_cast<int64_t>(level) * g.level) >> 12);
      u->pan = g.pan;
    } else {
      u->level = Sat16(level);
      u->leftGain = Sat16((u->leftGain * g.level) >> 12);
      u->rightGain = Sat16((u->rightGain * g.pan) >> 12);
    }
    u->dry = g.dry;
    u->wet = g.wet;
    // Counted in 128ths of a key: key 72 over root 60 is 12 * 128 = 1536. The limit of 6144 is 48
    // keys either way.
    const int64_t cents = std::clamp<int64_t>((static_cast<int64_t>(key) - g.rootKey) * 128 + g.fineTune, -6144, 6144);
    const int64_t scaled = (static_cast<int64_t>(u->pitchBase) * g.pitchScale) >> 12;
    u->pitchBase = Sat16((scaled * wfzSysPitchToRatio(static_cast<int32_t>(cents))) >> 12);
    u->levelCurve = g.levelCurve;
    u->panLaw = g.panLaw;
    u->bendDown = g.bendDown;
    u->bendUp = g.bendUp;
    u->region = r - g.size;
    // The serial is kept because starting a later layer can steal a voice and so free this one.
    layers.push_back({u, u->serial});
  }
  // A layer that could not start or lost a voice to a later one: the layers
  // after the first go, the first keeps playing.
  bool lost = failed;
  for (const NoteRef& n : layers) lost = lost || (n.Alive(p) && LostVoice(n.unit));
  if (lost)
    for (size_t i = 1; i < layers.size(); ++i)
      if (layers[i].Alive(p)) FreeNote(layers[i].unit);
  wfzResReleaseUse(res);
}

// Keys the voices off but leaves the unit, which wfzPortUpdate frees later. With flag the note
// also lets its voices go at once.
void ReleaseNote(WfzPortUnit* u, int32_t flag) {
  for (int k = 0; k < u->voiceCount; ++k) {
    if (u->voices[k] < 0) continue;
    wfzVoiceBackCommand(u->voices[k], kWfzVoiceKeyOff);
    if (flag) DropVoice(u, k);
  }
}

void ChannelParam(WfzPortSlot* p, int32_t c, int32_t param, int32_t value) {
  // Also keeps the shift below within the 16 channel bits.
  if (c < 0 || c > 15) return;
  WfzMidiChannel& ch = p->channel[c];
  const uint32_t bit = 1u << c;
  // 127 is raised to 128 so that the top MIDI value means exactly full scale.
  const auto midi = [](int32_t v) { return static_cast<uint8_t>(v == 127 ? 128 : std::clamp(v, 0, 128)); };
  switch (param) {
    // Bank and program set no dirty bit: they are read only when the next kWfzPortMidiNote starts.
    case kWfzMidiBank: ch.bank = static_cast<uint8_t>(std::clamp(value, 0, 3)); break;
    case kWfzMidiProgram: ch.program = static_cast<uint8_t>(std::clamp(value, 0, 255)); break;
    case kWfzMidiVolume: ch.volume = midi(value); p->volumeDirty |= bit; break;
    case kWfzMidiExpression: ch.expression = midi(value); p->volumeDirty |= bit; break;
    case kWfzMidiPan: ch.pan = midi(value); p->volumeDirty |= bit; break;
    case kWfzMidiBend: ch.bend = midi(value); p->pitchDirty |= bit; break;
    default: break;
  }
}

void Pause(WfzPortSlot* p, int32_t flag) {
  const bool want = flag != 0;
  // Repeating the present state does nothing, so voices get a pause command only on a change.
  if (want == ((p->link.flags & kWfzPortPaused) != 0)) return;
  p->link.flags = want ? (p->link.flags | kWfzPortPaused) : (p->link.flags & ~kWfzPortPaused);
  ForNotes(
      p, [](WfzPortUnit*) { return true; },
      [&](WfzPortUnit* u) {
        for (int k = 0; k < u->voiceCount; ++k)
          if (u->voices[k] >= 0) wfzVoiceBackCommand(u->voices[k], kWfzVoicePause, want ? 1 : 0);
      });
}

// The flags of all the note's voices together; 0 when it has lost every voice.
uint8_t VoiceFlags(const WfzPortUnit* u) {
  uint8_t s = 0;
  for (int k = 0; k < u->voiceCount; ++k)
    if (u->voices[k] >= 0) s |= wfzVoiceGetFlags(u->voices[k]);
  return s;
}

}  // namespace

int wfzPortInit(const char* text) {
  // Negative counts become 0. A count of 0 leaves its table null and is no failure, only a pool
  // with nothing to give.
  const int32_t nslot = std::max(wfzSysReadSlotKey(text, "wfz-port-nslot"), 0);
  const int32_t nunit = std::max(wfzSysReadSlotKey(text, "wfz-port-nunit"), 0);
  const int32_t nfade = std::max(wfzSysReadSlotKey(text, "wfz-port-nfade"), 0);
  g_portTable = nslot ? static_cast<WfzPortSlot*>(wfzSysAlloc(sizeof(WfzPortSlot) * nslot, 1)) : nullptr;
  g_unitTable = nunit ? static_cast<WfzPortUnit*>(wfzSysAlloc(sizeof(WfzPortUnit) * nunit, 1)) : nullptr;
  if ((nslot && !g_portTable) || (nunit && !g_unitTable) || !wfzParamInit(nfade)) {
    // Frees whichever table was made. wfzParamTerm then also runs when wfzParamInit was never
    // reached.
    wfzPortTerm();
    return 0;
  }
  wfzPoolInit(&g_ports, g_portTable, sizeof(WfzPortSlot), nslot);
  wfzPoolInit(&g_units, g_unitTable, sizeof(WfzPortUnit), nunit);
  g_serial = 0;
  return 1;
}

void wfzPortTerm() {
  wfzParamTerm();
  wfzSysFree(g_portTable);
  wfzSysFree(g_unitTable);
  g_portTable = nullptr;
  g_unitTable = nullptr;
  // Leaves no pool pointing into the freed tables.
  wfzPoolInit(&g_ports, nullptr, sizeof(WfzPortSlot), 0);
  wfzPoolInit(&g_units, nullptr, sizeof(WfzPortUnit), 0);
}

void wfzPortSetOutputMode(int mode) { wfzParamSetOutputMode(mode); }

int32_t wfzPortAlloc(int32_t type, int32_t owner) {
  auto* p = reinterpret_cast<WfzPortSlot*>(wfzPoolTake(&g_ports));
  if (!p) {
    WFZ_WARNING("empty port slot\n");
    return -1;
  }
  p->owner = owner;
  // Any type other than MIDI becomes a plain port.
  p->type = type == kWfzPortMidi ? kWfzPortMidi : kWfzPortPlain;
  wfzListInit(&p->notes);
  wfzListInit(&p->fades);
  std::fill(std::begin(p->channel), std::end(p->channel), kChannelDefaults);
  p->volumeDirty = p->pitchDirty = 0;
  p->link.flags = 0;
  // Done last, so the slot joins the used ports only when it is filled in.
  wfzPoolUse(&g_ports, &p->link);
  return p->link.index;
}

void wfzPortFree(int32_t port) {
  WfzPortSlot* p = GetPort(port, nullptr);
  if (!p) return;
  // One word is enough, as kWfzPortStopAll reads no arguments.
  const int32_t stop[] = {kWfzPortStopAll};
  wfzPortCommand(port, stop);
  wfzParamCancelFades(&p->fades);
  wfzPoolRelease(&g_ports, &p->link);
}

// The record carries no length: the caller must supply every argument its code reads. byId and
// byChannel touch r[1] only when a note is tested, so shorter records are fine for the other
// codes.
void wfzPortCommand(int32_t port, const int32_t* r) {
  WfzPortSlot* p = GetPort(port, "Command");
  if (!p || !r) return;
  const auto all = [](WfzPortUnit*) { return true; };
  const auto byId = [&](WfzPortUnit* n) { return n->id == r[1]; };
  const auto byChannel = [&](WfzPortUnit* n) { return Channel(n->id) == static_cast<uint32_t>(r[1]); };
  switch (r[0]) {
    case kWfzPortPlayRegion: PlayRegion(p, r[1], r[2], r[3], r[4], r[5]); break;
    case kWfzPortPlayWave:
      FreeId(p, r[1]);
      // Holds the resource while StartWave reads the wave record; the note then has its own use.
      if (wfzResAddUse(r[2])) {
        StartWave(p, r[1], r[2], r[3], kWavePriority, 0, -1);
        wfzResReleaseUse(r[2]);
      }
      break;
    case kWfzPortMidiNote: {
      const uint32_t c = Channel(r[1]);
      if (c > 15) break;
      const WfzMidiChannel& ch = p->channel[c];
      // The channel's bank picks the resource from the owner's banks, its program the region set.
      PlayRegion(p, r[1], wfzSndBankEntry(p->owner, ch.bank), ch.program, r[2], r[3]);
      break;
    }
    case kWfzPortRelease: ForNotes(p, byId, [&](WfzPortUnit* u) { ReleaseNote(u, r[2]); }); break;
    case kWfzPortReleaseChannel: ForNotes(p, byChannel, [&](WfzPortUnit* u) { ReleaseNote(u, r[2]); }); break;
    case kWfzPortReleaseAll: ForNotes(p, all, [&](WfzPortUnit* u) { ReleaseNote(u, r[1]); }); break;
    case kWfzPortStop: ForNotes(p, byId, FreeNote); break;
    case kWfzPortStopChannel: ForNotes(p, byChannel, FreeNote); break;
    case kWfzPortStopAll: ForNotes(p, all, FreeNote); break;
    case kWfzPortSetParam: ForNotes(p, byId, [&](WfzPortUnit* u) { wfzParamSet(u, r[2], r[3], r[4], r[5]); }); break;
    case kWfzPortChannelParam: ChannelParam(p, r[1], r[2], r[3]); break;
    case kWfzPortChannelReset:
      if (r[1] >= 0 && r[1] <= 15) {
        p->channel[r[1]] = kChannelDefaults;
        p->volumeDirty |= 1u << r[1];
        p->pitchDirty |= 1u << r[1];
      }
      break;
    case kWfzPortPause: Pause(p, r[1]); break;
    default: break;
  }
}

// 0 for a bad handle. The playing bit is cleared by wfzPortUpdate, so it can outlast the last note
// until then.
uint32_t wfzPortGetStatus(int32_t port) {
  const WfzPortSlot* p = GetPort(port, nullptr);
  return p ? p->link.flags : 0;
}

int wfzPortFindNote(int32_t port, int32_t id) {
  WfzPortSlot* p = GetPort(port, nullptr);
  if (!p) return -1;
  for (WfzLink* l = p->notes.next; l != &p->notes; l = l->next)
    if (Unit(l)->id == id) return 3;
  return 0;
}

// Points into the port itself, so later channel commands show through it.
const WfzMidiChannel* wfzPortGetChannel(int32_t port, int32_t channel) {
  WfzPortSlot* p = GetPort(port, nullptr);
  return p && channel >= 0 && channel < 16 ? &p->channel[channel] : nullptr;
}

int wfzPortGetNote(int32_t port, int32_t n, WfzNoteInfo* info) {
  WfzPortSlot* p = GetPort(port, nullptr);
  if (!p || n < 0) return 0;
  WfzLink* l = wfzListNth(&p->notes, n);
  if (!l) return 0;
  // A null info just asks whether the note exists.
  if (!info) return 1;
  const WfzPortUnit* u = Unit(l);
  *info = WfzNoteInfo{};
  info->id = u->id;
  info->resource = u->resource;
  info->voiceCount = u->voiceCount;
  info->voices[0] = u->voices[0];
  info->voices[1] = u->voices[1];
  info->level = u->level;
  info->pan = u->pan;
  info->dry = u->dry;
  info->wet = u->wet;
  info->leftGain = u->leftGain;
  info->rightGain = u->rightGain;
  info->pitchBase = u->pitchBase;
  info->levelCurve = u->levelCurve;
  info->panLaw = u->panLaw;
  info->bendDown = u->bendDown;
  info->bendUp = u->bendUp;
  for (const WfzLink* f = u->fades.next; f != &u->fades; f = f->next) ++info->fades;
  for (int r = 2; r < 36; ++r) info->reg[r] = u->params.reg[r - 2];
  info->valid = u->params.valid;
  return 1;
}

void wfzPortUpdate(float dt) {
  for (WfzLink* l = g_ports.used.prev; l != &g_ports.used; l = l->prev) {
    auto* p = reinterpret_cast<WfzPortSlot*>(l);
    const WfzRegBlock* owner = wfzSndCurrentRegs(p->owner);
    if (p->link.flags & kWfzPortPaused) {
      // Changes made meanwhile wait in the notes for the resume.
      for (WfzLink* n = p->notes.prev; n != &p->notes; n = n->prev) {
        wfzSndAddHandlerStatus(p->owner, VoiceFlags(Unit(n)));
        if (owner) Unit(n)->params.changed |= owner->changed;
      }
    } else {
      for (WfzLink* n = p->notes.prev; n != &p->notes;) {
        WfzPortUnit* u = Unit(n);
        // Moves on before FreeNote unlinks the unit. No snapshot is taken here, as FreeNote
        // removes each steal notice before it frees the voice.
        n = n->prev;
        const uint8_t s = VoiceFlags(u);
        // One ended voice is enough to end a note of two.
        if (!(s & kWfzVoiceBusy) || (s & kWfzVoiceEnded)) {
          FreeNote(u);
          continue;
        }
        wfzSndAddHandlerStatus(p->owner, s);
        wfzParamStep(u, dt);
      }
    }
    // Cleared after the walk, so the marks stand for all notes of the port.
    p->volumeDirty = p->pitchDirty = 0;
    if (wfzListEmpty(&p->notes)) p->link.flags &= ~kWfzPortPlaying;
  }
}

int32_t wfzPortCountUsed(int32_t* ids, int32_t max) { return wfzPoolCountUsed(&g_ports, ids, max); }
int32_t wfzPortCountFree(int32_t* ids, int32_t max) { return wfzPoolCountFree(&g_ports, ids, max); }
int32_t wfzPortCountUnitUsed() { return g_units.count - wfzPoolCountFree(&g_units, nullptr, 0); }
int32_t wfzPortCountUnitFree() { return wfzPoolCountFree(&g_units, nullptr, 0); }
int32_t wfzPortCountFadeUsed() { return wfzParamCountUsed(); }
int32_t wfzPortCountFadeFree() { return wfzParamCountFree(); }
