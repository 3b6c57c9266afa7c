// The back end: its keys, start-up and shut-down, the library lock, the voice
// hooks and commands, the update that commits voice changes in batches, the
// effect and the suspension of its threads. The library lock is a plain
// mutex: the console's semaphore of count one is not re-entrant either, and
// the debug build checks that no thread takes it twice.
#include "sound/wfz/WfzPsp.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/GuestMemory.h"
#include "platform/audio/Audio.h"
#include "sound/wfz/WfzLocal.h"
#include "sound/wfz/WfzPspAt3.h"
#include "sound/wfz/WfzPspLocal.h"
#include "sound/wfz/WfzVoice.h"

namespace {

// Connects the voice table to the synthesiser and to the ATRAC3 slots. Command passes each voice
// command on by group: SasCommand for group 1 only notes pending words, At3Command for group 2
// acts on its slot at once. wfzPspUpdate reads back what the voices are doing and, when the
// synthesiser has taken the last batch, moves the pending words to the latched ones under
// attrSema. wfzPspInit has to come first, as it installs the hooks, starts the threads and divides
// the voice table.
constexpr char kWfzUnit[] = "WfzPsp.cpp";

std::mutex g_lock;
#ifndef NDEBUG
// The thread holding the lock, 0 when free; only for the debug checks.
std::atomic<int32_t> g_owner{0};
#endif

// Made on first use and never deleted, so it also outlives the static destructors at exit.
WfzPspState& S() {
  static WfzPspState* s = new WfzPspState;
  return *s;
}

// Values are kept as read; the slot counts are brought into range where they are used.
void ReadKeys(WfzPspConfig& c, const char* text) {
  c.sasUse = wfzSysGetConfigKey(text, "wfz-psp-sas-uset");
  c.sasSlots = wfzSysReadSlotKey(text, "wfz-psp-sas-nslot");
  c.sasPriority = wfzSysGetConfigKey(text, "wfz-psp-sas-pri");
  c.sasStack = wfzSysGetConfigKey(text, "wfz-psp-sas-stack");
  c.at3Use = wfzSysGetConfigKey(text, "wfz-psp-at3-use");
  c.at3Slots = wfzSysReadSlotKey(text, "wfz-psp-at3-nslot");
  c.at3Priority = wfzSysGetConfigKey(text, "wfz-psp-at3-pri");
  c.at3Stack = wfzSysGetConfigKey(text, "wfz-psp-at3-stack");
  c.sseUse = wfzSysGetConfigKey(text, "wfz-psp-sse-use");
  c.pcmPriority = wfzSysGetConfigKey(text, "wfz-psp-pcm-pri");
  c.pcmChannel0 = wfzSysGetConfigKey(text, "wfz-psp-pcm-ch0");
  c.pcmChannel1 = wfzSysGetConfigKey(text, "wfz-psp-pcm-ch1");
  c.pcmDual = wfzSysGetConfigKey(text, "wfz-psp-pcm-dual");
  c.pcmDelay = wfzSysGetConfigKey(text, "wfz-psp-pcm-delay");
  c.pcmStack = wfzSysGetConfigKey(text, "wfz-psp-pcm-stack");
  // 0 asks for interrupt masking, which a host thread cannot do: both give the mutex.
  c.diSema = wfzSysGetConfigKey(text, "wfz-psp-di-sema");
  c.freqPriority = wfzSysGetConfigKey(text, "wfz-psp-freq-pri");
  c.freqStack = wfzSysGetConfigKey(text, "wfz-psp-freq-stack");
}

// 0 for null and for a block not wholly inside guest memory. A size of 0 is tested as one byte.
int32_t GuestAddress(const void* p, uint32_t size) {
  return p && guest::Contains(p, size ? size : 1) ? static_cast<int32_t>(guest::ToGuest(p)) : 0;
}

// Pending words of synthesiser voice v; the update commits them.
void Put(int32_t v, int word, int32_t value) {
  WfzSasVoice& x = S().voices[v];
  x.pending[word] = value;
  x.pending[kWfzSasMask] |= 1 << word;
}

int32_t Alloc(const WfzVoiceStart* s) {
  // Without a body the kind is 0 and no voice is given, not even for noise.
  const int32_t kind = s->body ? s->body->kind : 0;
  // Group 1 needs its data in memory (kind 1); format 4 goes to group 2 and may also come from a
  // file (kind 2).
  if (s->format >= 0 && s->format <= 3 && kind == 1) return wfzVoiceAlloc(1, s->priority, s->key);
  if (s->format == 4 && (kind == 1 || kind == 2)) return wfzVoiceAlloc(2, -1, 0);
  return -1;
}

void Free(int32_t voice) {
  // Only the busy bit goes. Silencing the voice takes a stop command beforehand.
  if (WfzVoice* v = wfzVoiceGet(voice)) v->flags &= static_cast<uint8_t>(~kWfzVoiceBusy);
}

void SasCommand(WfzVoice* v, int32_t code, int32_t a, int32_t b, const WfzVoiceStart* start) {
  WfzPspState& s = S();
  const int32_t p = v->platform;
  // platform is the index of the synthesiser voice.
  if (p < 0 || p >= s.voiceCount) return;
  switch (code) {
    case kWfzVoiceStart:
      if (!start) return;
      if (start->format == 2) {
        Put(p, kWfzSasNoise, start->param);
        Put(p, kWfzSasKey, kWfzSasKeyOnNoise);
      } else {
        const void* body = start->body ? start->body->address : nullptr;
        // The whole stretch from the start of the body to the end of this channel must be guest
        // memory. If not, the address word becomes 0 rather than a bare offset.
        const int32_t base = GuestAddress(body, start->channelOfs + start->channelSize);
        Put(p, kWfzSasAddr, base ? base + static_cast<int32_t>(start->channelOfs) : 0);
        Put(p, kWfzSasSize, static_cast<int32_t>(start->channelSize));
        // Clears what the last sound left. An envelope command sent after the start, as PlayRegion
        // does, overwrites these in the same batch.
        Put(p, kWfzSasEnv1, 0);
        Put(p, kWfzSasEnv2, 0);
        Put(p, kWfzSasKey, kWfzSasKeyOnAdpcm);
      }
      v->flags = static_cast<uint8_t>((v->flags | kWfzVoiceSounding) & ~kWfzVoiceEnded);
      // Makes the next ready update skip this voice while it commits the start. The one after that
      // runs only once the batch is taken, so an old keyed value cannot mark the new sound as
      // ended.
      v->countdown = 1;
      break;
    case kWfzVoiceKeyOff:
      Put(p, kWfzSasKey, kWfzSasKeyOff);
      break;
    case kWfzVoiceStop:
    case kWfzVoicePause:
      // The synthesiser cannot pause: a paused voice is stopped.
      Put(p, kWfzSasKey, kWfzSasStop);
      // As for a start: keyed is not looked at until the stop has been taken.
      v->countdown = 1;
      v->flags &= static_cast<uint8_t>(~kWfzVoiceSounding);
      break;
    case kWfzVoiceLevels:
      Put(p, kWfzSasLeft, a);
      Put(p, kWfzSasRight, b);
      break;
    case kWfzVoiceEffect:
      Put(p, kWfzSasEffectLeft, a);
      Put(p, kWfzSasEffectRight, b);
      break;
    case kWfzVoicePitch:
      Put(p, kWfzSasPitch, a);
      break;
    case kWfzVoiceEnvelope:
      Put(p, kWfzSasEnv1, a);
      Put(p, kWfzSasEnv2, b);
      break;
    default:
      break;
  }
}

void At3Command(WfzVoice* v, int32_t code, int32_t a, int32_t b, const WfzVoiceStart* start) {
  switch (code) {
    case kWfzVoiceStart: {
      if (!start || !start->body) return;
      const WfzResBody& body = *start->body;
      // Passes 0 for a wave with a loop start and -1 for one without.
      const int32_t loop = start->loopStart >= 0 ? 0 : -1;
      // For kind 1 the body address is the data itself, otherwise it is the name of a file and the
      // data begins at fileOffset.
      if (body.kind == 1)
        v->platform =
            wfzPspAt3OpenMem(start->owner, start->param, start->channels,
                             static_cast<const uint8_t*>(body.address) + start->channelOfs, start->channelSize, loop);
      else
        v->platform =
            wfzPspAt3OpenFile(start->owner, start->param, start->channels, static_cast<const char*>(body.address),
                              body.fileOffset + start->channelOfs, start->channelSize, loop, start->streamBuffer);
      // Sounding is not claimed yet; At3Flags sets it when the slot reports it.
      v->flags &= static_cast<uint8_t>(~(kWfzVoiceSounding | kWfzVoiceEnded));
      break;
    }
    // There is no release phase here, so key-off ends the sound just like a stop.
    case kWfzVoiceKeyOff:
    case kWfzVoiceStop:
      if (v->platform >= 0) wfzPspAt3Stop(v->platform);
      // Forgetting the slot keeps later commands and At3Flags from touching it after it has been
      // given up.
      v->platform = -1;
      break;
    case kWfzVoiceLevels:
      if (v->platform >= 0) wfzPspAt3SetVolume(v->platform, a, b);
      break;
    case kWfzVoicePause:
      if (v->platform >= 0) wfzPspAt3Pause(v->platform, a);
      break;
    default:
      break;
  }
}

// Group 2's flags from its slot. A voice without a slot is looked up
// silently: it stays busy and reports nothing.
void At3Flags(WfzVoice& v) {
  if (v.platform < 0) return;
  const int32_t st = wfzPspAt3GetStatus(v.platform);
  // Only these four bits are rebuilt from the slot; the others, busy among them, are kept.
  uint8_t f =
      static_cast<uint8_t>(v.flags & ~(kWfzVoiceSounding | kWfzVoicePaused | kWfzVoiceEnded | kWfzVoiceDecoded));
  if (st & 1) f |= kWfzVoiceSounding;
  if (st & 4) f |= kWfzVoicePaused;
  // Ended once the ring has played out, so the stop the port sends then
  // cuts nothing off.
  if ((st & 16) && wfzPspAt3Buffered(v.platform) == 0) f |= kWfzVoiceEnded;
  if (st & 32) f |= kWfzVoiceDecoded;
  v.flags = f;
  ++v.age;
}

void Command(int32_t voice, int32_t code, int32_t a, int32_t b, const WfzVoiceStart* start) {
  WfzVoice* v = wfzVoiceGet(voice);
  // Unknown voices and those of other groups are passed over.
  if (!v) return;
  if (v->group == 1)
    SasCommand(v, code, a, b, start);
  else if (v->group == 2)
    At3Command(v, code, a, b, start);
}

void SetEffect(const WfzPspEffect& e) {
  WfzPspState& s = S();
  // Before the synthesiser is set up there is no semaphore to wait on, and the effect is just
  // stored.
  if (!s.sasSetUp) {
    s.effect = e;
    return;
  }
  threads::WaitSema(s.attrSema);
  s.effect = e;
  // Set under the same semaphore as the effect, so whoever holds it sees both or neither.
  s.effectDirty = true;
  threads::SignalSema(s.attrSema);
}

// A failure returns 0 and leaves what was made so far in the state; TearDown removes it at the
// next wfzPspInit or wfzPspTerm.
int SetUpSas() {
  WfzPspState& s = S();
  const int32_t n = std::clamp(s.config.sasSlots, 0, kWfzSasMaxVoices);
  s.core = new WfzSasCore;
  if (s.core->Init(n) < 0) {
    WFZ_ERROR("failed to initialize SAS (%X)\n", static_cast<unsigned>(n));
    return 0;
  }
  s.effect = WfzPspEffect{0, 1, 0, 0, 0, 0, 0};
  s.core->SetEffectSwitches(true, false);
  s.voices = static_cast<WfzSasVoice*>(wfzSysAlloc(static_cast<uint32_t>(sizeof(WfzSasVoice) * n), 1));
  if (!s.voices) return 0;
  // wfzSysAlloc gives raw memory, so each voice has to be constructed for its atomic members to be
  // valid.
  for (int32_t i = 0; i < n; ++i) new (&s.voices[i]) WfzSasVoice{};
  s.voiceCount = n;
  s.sasSetUp = true;
  // This one and attrSema start at 1 and can serve as locks; the room and fill semaphores start at
  // 0, so a wait on them lasts until a signal.
  s.bufSema = threads::CreateSema("wfz-psp-sas-bufsema", 1, 1);
  if (s.bufSema < 1) {
    WFZ_ERROR("failed to create SAS buf-sema\n");
    return 0;
  }
  s.attrSema = threads::CreateSema("wfz-psp-sas-attrsema", 1, 1);
  if (s.attrSema < 1) {
    WFZ_ERROR("failed to create SAS attr-sema\n");
    return 0;
  }
  s.roomSema = threads::CreateSema("wfz-psp-sas-roomsema", 0, 1);
  s.fillSema = threads::CreateSema("wfz-psp-sas-fillsema", 0, 1);
  return wfzPspStartSas();
}

// The order matters: the threads are stopped before the semaphores, the core and the voices are
// deleted. It also works on a fresh or half-built state, and the fields reset at its end make a
// second call harmless.
void TearDown() {
  WfzPspState& s = S();
  wfzVoiceRelease();
  s.ownTable = false;
  wfzPspStopThreads();
  wfzPspAt3Term();
  wfzPspFreqTerm();
  // The core alone is tested too, because SetUpSas can fail after making it and before sasSetUp is
  // set.
  if (s.sasSetUp || s.core) {
    threads::DeleteSema(s.bufSema);
    threads::DeleteSema(s.attrSema);
    threads::DeleteSema(s.roomSema);
    threads::DeleteSema(s.fillSema);
    delete s.core;
    wfzSysFree(s.voices);
  }
  if (s.waveInit) hostaudio::Exit();
  s.core = nullptr;
  s.voices = nullptr;
  s.voiceCount = 0;
  s.sasSetUp = s.waveInit = false;
  s.bufSema = s.attrSema = s.roomSema = s.fillSema = 0;
}

}  // namespace

WfzPspState& wfzPspState() { return S(); }

int wfzPspInit(const char* text) {
  WfzPspState& s = S();
  // A start-up that failed half-way left its threads running: they go first.
  TearDown();
  s.config = WfzPspConfig{};
  ReadKeys(s.config, text);
  s.writePos = s.readPos = s.filled = 0;
  // With taken and committed both 0 the first update counts as ready, and its batch gets number 1.
  s.current = 1;
  s.taken = 0;
  s.committed = 0;
  s.effectDirty = false;
  wfzVoiceSetAllocHook(Alloc);
  wfzVoiceSetFreeHook(Free);
  wfzVoiceSetCommandHook(Command);
  if (hostaudio::Init() < 0) {
    WFZ_ERROR("sceWaveInit error\n");
    return 0;
  }
  s.waveInit = true;
  // A part not switched on with 1 is left out and adds no voices to the table.
  if (s.config.sasUse == 1 && !SetUpSas()) return 0;
  if (s.config.at3Use == 1) {
    const int32_t n = std::max(0, s.config.at3Slots);
    if (!wfzPspFreqInit(n, s.config.freqPriority, s.config.freqStack)) return 0;
    if (!wfzPspAt3Init(n, s.config.at3Priority, s.config.at3Stack)) return 0;
  }
  // Set before the threads are started, so that they find it true from their first look.
  s.running = true;
  wfzPspStartThreads();
  const int32_t n = s.voiceCount;
  const int32_t m = wfzPspAt3SlotCount();
  // The synthesiser's voices come first, the ATRAC3 ones after them: with 32 and 4, group 1 is 0
  // to 31 and group 2 is 32 to 35.
  if (!wfzVoiceSetup(n + m)) return 0;
  s.ownTable = true;
  wfzVoiceSetGroup(0, 0, 0);
  wfzVoiceSetGroup(1, 0, n);
  wfzVoiceSetGroup(2, n, m);
  // Group 1 voices are tied to their synthesiser voice for good; those of group 2 get a slot at
  // each start and have -1 until then.
  for (int32_t i = 0; i < n; ++i) wfzVoiceGet(i)->platform = i;
  for (int32_t i = 0; i < m; ++i) wfzVoiceGet(n + i)->platform = -1;
  return 1;
}

const WfzPspConfig* wfzPspGetConfig() { return &S().config; }

void wfzPspTerm() {
  // Runs while the hooks are still set, as it releases the voice table.
  TearDown();
  wfzVoiceSetAllocHook(nullptr);
  wfzVoiceSetFreeHook(nullptr);
  wfzVoiceSetCommandHook(nullptr);
}

// From now on wfzPspUpdate only calls wfzVoiceTick and commits nothing.
void wfzPspReleaseVoices() { S().ownTable = false; }

void wfzPspUpdate() {
  WfzPspState& s = S();
  if (!s.ownTable) {
    wfzVoiceTick();
    return;
  }
  // With batch 5 committed and only 4 taken, group 1 stands still: its flags and countdowns wait
  // and new words gather in pending. Group 2 is brought up to date regardless.
  const bool ready = s.sasRunning && s.taken.load() >= s.committed.load();
  for (int32_t i = 0; i < wfzVoiceCount(); ++i) {
    WfzVoice& v = *wfzVoiceGet(i);
    if (v.group == 2) {
      At3Flags(v);
      continue;
    }
    if (v.group != 1 || !ready) continue;
    if (v.countdown > 0) {
      --v.countdown;
      continue;
    }
    const bool sounding = v.platform >= 0 && v.platform < s.voiceCount && s.voices[v.platform].keyed.load();
    v.flags = static_cast<uint8_t>(sounding ? v.flags | kWfzVoiceSounding : v.flags & ~kWfzVoiceSounding);
    // A busy voice that neither sounds nor is paused has finished; the port reads this bit and
    // frees the note.
    if ((v.flags & kWfzVoiceBusy) && !(v.flags & (kWfzVoiceSounding | kWfzVoicePaused))) v.flags |= kWfzVoiceEnded;
    ++v.age;
  }
  if (!ready) return;
  threads::WaitSema(s.attrSema);
  for (int32_t v = 0; v < s.voiceCount; ++v) {
    WfzSasVoice& x = s.voices[v];
    const int32_t mask = x.pending[kWfzSasMask];
    if (!mask) continue;
    for (int w = 1; w < kWfzSasWords; ++w)
      if (mask & (1 << w)) x.latched[w] = x.pending[w];
    // Added to the mask, not assigned, so that a mark still standing there is not lost.
    x.latched[kWfzSasMask] |= mask;
    x.pending[kWfzSasMask] = 0;
  }
  // Written before the semaphore is signalled, so the batch number and the words change together.
  s.committed = s.current.load();
  threads::SignalSema(s.attrSema);
}

void wfzPspLock() {
#ifndef NDEBUG
  const int32_t self = threads::CurrentThread();
  // Checked before locking, since a second lock by the same thread would never return. Relaxed
  // order is enough: only this thread can have stored its own id.
  assert(g_owner.load(std::memory_order_relaxed) != self && "wfz library lock taken twice by one thread");
#endif
  g_lock.lock();
#ifndef NDEBUG
  g_owner.store(self, std::memory_order_relaxed);
#endif
}

void wfzPspUnlock() {
#ifndef NDEBUG
  assert(g_owner.load(std::memory_order_relaxed) == threads::CurrentThread() &&
         "wfz library lock released by a thread that does not hold it");
  // Has to come before the unlock; afterwards it could wipe out the id of the next holder.
  g_owner.store(0, std::memory_order_relaxed);
#endif
  g_lock.unlock();
}

int32_t wfzPspGetThreadId() { return threads::CurrentThread(); }

void wfzPspSuspendThread(int32_t thread, int flag) {
  if (thread < 0) return;
  if (flag)
    threads::SuspendThread(thread);
  else
    threads::ResumeThread(thread);
}

// Covers the output threads and the synthesiser thread; ids of 0 or less mean there is no thread.
void wfzPspSuspend(int flag) {
  WfzPspState& s = S();
  for (int i = 0; i < s.pcmCount; ++i)
    if (s.pcm[i].id > 0) wfzPspSuspendThread(s.pcm[i].id, flag);
  if (s.sasThread > 0) wfzPspSuspendThread(s.sasThread, flag);
}

// Type 0 turns the effect off and also zeroes its volumes, so they must be set again afterwards. 1
// to 9 select effect types 0 to 8 with dry and wet both on; other values change nothing.
void wfzPspSetSasEffectType(int, int type) {
  WfzPspEffect e = wfzPspGetSasEffect();
  if (type == 0) {
    e.dry = 1, e.wet = 0;
    e.left = e.right = 0;
  } else if (type >= 1 && type <= 9) {
    e.type = type - 1;
    e.dry = e.wet = 1;
  } else {
    return;
  }
  SetEffect(e);
}

void wfzPspSetSasEffectVolume(int, int left, int right) {
  WfzPspEffect e = wfzPspGetSasEffect();
  // Maps 0 to 128 onto 0 to 4096, so 64 gives 2048.
  e.left = std::clamp(left, 0, 128) * 32;
  e.right = std::clamp(right, 0, 128) * 32;
  SetEffect(e);
}

void wfzPspSetSasEffectParam(int, int which, int value) {
  WfzPspEffect e = wfzPspGetSasEffect();
  // 0 sets the delay and 1 the feedback; any other selector leaves the effect alone.
  if (which == 0)
    e.delay = std::clamp(value, 0, 127);
  else if (which == 1)
    e.feedback = std::clamp(value, 0, 127);
  else
    return;
  SetEffect(e);
}

// Returns a copy taken under attrSema, so a change halfway through cannot be seen. SetEffect waits
// on the same semaphore, so it must be called after this has returned.
WfzPspEffect wfzPspGetSasEffect() {
  WfzPspState& s = S();
  if (!s.sasSetUp) return s.effect;
  threads::WaitSema(s.attrSema);
  WfzPspEffect e = s.effect;
  threads::SignalSema(s.attrSema);
  return e;
}

// Takes the synthesiser voice's index. 16384 is full height, so 8192 gives 0.5; an index out of
// range gives 0.
float wfzPspGetEnvelopeLevel(int32_t voice) {
  WfzPspState& s = S();
  if (voice < 0 || voice >= s.voiceCount) return 0.0f;
  return static_cast<float>(s.voices[voice].height.load(std::memory_order_relaxed)) / 16384.0f;
}

WfzPspThreads wfzPspGetThreads() {
  WfzPspState& s = S();
  WfzPspThreads t{s.sasThread, {s.pcm[0].id, s.pcm[1].id}, s.pcmCount};
  return t;
}

// The three numbers are read one after another and may come from slightly different moments.
WfzPspBatches wfzPspGetBatches() {
  WfzPspState& s = S();
  return WfzPspBatches{s.current.load(), s.taken.load(), s.committed.load()};
}

// out must have room for all the words; it is zeroed first, so a bad index gives zeros. Only the
// latched words are copied under attrSema, the semaphore their commit uses.
void wfzPspGetSasWords(int32_t voice, int latched, int32_t out[12]) {
  WfzPspState& s = S();
  std::fill(out, out + kWfzSasWords, 0);
  if (voice < 0 || voice >= s.voiceCount) return;
  if (!latched) {
    std::memcpy(out, s.voices[voice].pending, sizeof s.voices[voice].pending);
    return;
  }
  threads::WaitSema(s.attrSema);
  std::memcpy(out, s.voices[voice].latched, sizeof s.voices[voice].latched);
  threads::SignalSema(s.attrSema);
}

int wfzPspIsSasKeyed(int32_t voice) {
  WfzPspState& s = S();
  return voice >= 0 && voice < s.voiceCount ? s.voices[voice].keyed.load() : 0;
}
