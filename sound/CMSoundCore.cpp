/*
 * Starts sounds through the wfz library and tracks them in two fixed tables, one of opened banks
 * and one of running instances. A load puts a bank in a free record and its number in an SE, music
 * or stream slot; a play call turns slot into record, asks the library for a sound and hands back
 * an instance index. Later volume, pitch, pan and stop calls use that index. Update returns the
 * entries of finished sounds, so it must be called regularly. Unloading a bank stops its sounds
 * before the library closes it.
 */
#include "sound/CMSoundCore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/CMFileHandle.h"
#include "core/CMFileMng.h"
#include "core/CMFileReader.h"
#include "core/CMHeapMng.h"
#include "core/PowerState.h"
#include "sound/SoundBackEnd.h"
#include "sound/wfz/WfzRes.h"
#include "sound/wfz/WfzSnd.h"
#include "sound/wfz/WfzSys.h"

namespace {

// Gives the library 16-byte aligned memory from the game heap. A failed allocation is passed on as
// null, and clearing is skipped for it.
void* AllocHook(uint32_t size, int clear) {
  void* p = GetHeapMng()->Alloc(size, 16, 0);
  if (p && clear) std::memset(p, 0, size);
  return p;
}

void FreeHook(void* p) { GetHeapMng()->Free(p); }

// The library's reports are debug output: standard output stays the program's.
void PrintHook(const char* text) { std::fputs(text, stderr); }

}  // namespace

int CMSoundCore::VolumeLevel(float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 128.0f); }

// Full left, -1, becomes -0.25 of a turn and 0.5 becomes 0.125. Input outside -1..1 is clamped, so
// a sound cannot wrap round behind.
float CMSoundCore::PanTurn(float pan) { return std::clamp(pan, -1.0f, 1.0f) * 0.25f; }

// Both tables must be marked free here, because Init resets the slots but not the instances or
// bank records.
CMSoundCore::CMSoundCore() {
  for (Instance& i : instances_) i = {-1, -1, -1, 0, -1, 0.0f, 1.0f};
  for (BankRecord& b : banks_) b = {-1, nullptr, 0};
  Init();
}

CMSoundCore::~CMSoundCore() {
  Term();
  for (int32_t r = 0; r < kBanks; ++r) ReleaseBankRecord(r);
}

// The hooks go in before wfzSysInit, so memory the library takes while starting already comes from
// the game heap and is later returned to it.
void CMSoundCore::Init() {
  initialised_ = 0;
  wfzSysSetAllocHook(AllocHook);
  wfzSysSetFreeHook(FreeHook);
  wfzSysSetPrintHook(PrintHook);
  wfzSysInit(nullptr);
  std::fill(seSlots_, seSlots_ + kSeSlots, -1);
  std::fill(musicSlots_, musicSlots_ + kMusicSlots, -1);
  initialised_ = 1;
  streamInstance_ = -1;
  streamSlot_ = -1;
  preloaded_ = 0;
}

// Works from users down to owners: instances stop first, then the banks they play from close, then
// the library ends. Turning the order round would use handles or resources that are already gone.
void CMSoundCore::Term() {
  initialised_ = 0;
  for (int32_t i = 0; i < kInstances; ++i) StopInstance(i);
  wfzSndStopAll(1);
  for (int32_t r = 0; r < kBanks; ++r) UnloadBank(r);
  wfzSysTerm();
}

// Frees the entry of each sound that has ended. An index kept by a caller can therefore name a
// different sound later on. The entries are checked even during a power suspend; only the
// library's own 1/30 second step is held back.
void CMSoundCore::Update() {
  for (int32_t i = 0; i < kInstances; ++i)
    if (IsUsed(i) && !(wfzSndGetStatus(instances_[i].handle) & kWfzSndPlaying)) StopInstance(i);
  if (initialised_ && g_powerState.suspendState.load() == 0) wfzSysUpdate(1.0f / 30.0f);
}

int32_t CMSoundCore::FreeRecord() const {
  for (int32_t r = 0; r < kBanks; ++r)
    if (banks_[r].res == -1) return r;
  return -1;
}

int32_t CMSoundCore::LoadBankFile(const char* path, bool useStaticBuffer) {
  const int32_t r = FreeRecord();
  if (r < 0 || !path) return -1;
  // A file that does not open, is empty, reads short or (for a stream header)
  // does not fit the static buffer gives -1, so no bank is opened over stale
  // or missing bytes.
  CMFileReader reader;
  // Remembers whether a missing file was already reported, so that only a report caused by this
  // open is cleared and an earlier one stays.
  const bool missingBefore = *GetMissingDiscFile() != '\0';
  if (!reader.Open(path)) {
    // A disc without a bank plays that sound as silence; it is not broken.
    if (!missingBefore) ClearMissingDiscFile();
    return -1;
  }
  const uint32_t size = reader.GetSize();
  // A stream header of exactly 10240 bytes still fits; one byte more is refused.
  if (size == 0 || (useStaticBuffer && size > kStreamHeaderSize)) return -1;
  void* dst = useStaticBuffer ? static_cast<void*>(streamHeader_) : GetHeapMng()->Alloc(size, 16, 0);
  if (!dst) return -1;
  // Read only starts the transfer, so Wait has to come before IsDone can tell whether all of it
  // arrived.
  const bool read = reader.Read(dst, size) && (reader.Wait(), reader.GetHandle()->IsDone());
  reader.Close();
  const int32_t res = read ? wfzResOpen(dst, size) : -1;
  if (res < 0) {
    if (!useStaticBuffer) GetHeapMng()->Free(dst);
    return -1;
  }
  // The record is taken only now, so the failures above leave it free. The keep mark stops
  // UnloadBank from handing the static buffer to the heap.
  banks_[r] = {res, dst, static_cast<uint8_t>(useStaticBuffer ? 1 : 0)};
  return r;
}

// The image stays the caller's memory: keep is 1, so closing the bank does not free it.
int32_t CMSoundCore::RegisterBankImage(const void* image, uint32_t size) {
  const int32_t r = FreeRecord();
  if (r < 0 || !image) return -1;
  const int32_t res = wfzResOpen(image, size);
  if (res < 0) return -1;
  banks_[r] = {res, const_cast<void*>(image), 1};
  return r;
}

// Sounds stop first, then the resource closes, and only then is its memory freed. A record that is
// out of range or not open is ignored, so unloading twice does nothing.
void CMSoundCore::UnloadBank(int32_t record) {
  if (!IsOpen(record)) return;
  StopBank(record);
  BankRecord& b = banks_[record];
  wfzResClose(b.res);
  if (!b.keep && b.data) GetHeapMng()->Free(b.data);
  b = {-1, nullptr, 0};
}

// Unlike UnloadBank, this neither stops sounds nor needs an open resource, so the bank's sounds
// must have stopped already.
void CMSoundCore::ReleaseBankRecord(int32_t record) {
  if (record < 0 || record >= kBanks) return;
  BankRecord& b = banks_[record];
  if (b.res != -1) wfzResClose(b.res);
  if (!b.keep && b.data) GetHeapMng()->Free(b.data);
  b = {-1, nullptr, 0};
}

int32_t CMSoundCore::FreeInstance() const {
  for (int32_t i = 0; i < kInstances; ++i)
    if (instances_[i].handle == -1) return i;
  return -1;
}

// The caller must have seen a free instance before asking the library for the sound. Otherwise a
// sound could be running with no entry left to stop it by. A negative handle means the library
// started nothing, and no entry is used.
int32_t CMSoundCore::Start(int32_t record, int32_t sound, int32_t handle) {
  const int32_t i = FreeInstance();
  if (handle < 0) return -1;
  instances_[i] = {handle, record, sound, 1, -1, 0.0f, 1.0f};
  return i;
}

int32_t CMSoundCore::PlayWave(int32_t record, int32_t n) {
  if (!IsOpen(record) || FreeInstance() < 0) return -1;
  return Start(record, n, wfzSndPlayWave(banks_[record].res, n, 1));
}

// Only n is stored as the sound number, so FindInstance cannot tell two groups of one bank apart.
int32_t CMSoundCore::PlaySeq(int32_t record, int32_t group, int32_t n) {
  if (!IsOpen(record) || FreeInstance() < 0) return -1;
  return Start(record, n, wfzSndPlaySeq(banks_[record].res, group, n, 1));
}

// A sound of -1 matches any sound of the bank, and the lowest matching index wins. The test for
// record -1 lets callers pass an empty slot's value directly.
int32_t CMSoundCore::FindInstance(int32_t record, int32_t sound) const {
  if (record == -1) return -1;
  for (int32_t i = 0; i < kInstances; ++i)
    if (instances_[i].used && instances_[i].bank == record && (sound == -1 || instances_[i].sound == sound)) return i;
  return -1;
}

void CMSoundCore::StopInstance(int32_t i) {
  if (!IsUsed(i)) return;
  wfzSndStop(instances_[i].handle, 1);
  instances_[i] = {-1, -1, -1, 0, -1, 0.0f, 1.0f};
  // The stream state goes with its instance. Otherwise the next sound to reuse this index would be
  // taken for the stream.
  if (i == streamInstance_) {
    streamInstance_ = -1;
    preloaded_ = 0;
  }
}

// Stops every sound of the bank, where StopBySound stops just the first match.
void CMSoundCore::StopBank(int32_t record) {
  for (int32_t i = 0; i < kInstances; ++i)
    if (IsUsed(i) && instances_[i].bank == record) StopInstance(i);
}

bool CMSoundCore::IsInstancePlaying(int32_t i) const {
  return IsUsed(i) && (wfzSndGetStatus(instances_[i].handle) & kWfzSndPlaying) != 0;
}

void CMSoundCore::SetInstanceVolume(int32_t i, float v) {
  if (!IsUsed(i)) return;
  const int n = VolumeLevel(v);
  instances_[i].sentLevel = n;
  wfzSndSetVolume(instances_[i].handle, n, n);
}

void CMSoundCore::SetInstancePitch(int32_t i, float ratio) {
  if (!IsUsed(i)) return;
  instances_[i].sentPitch = ratio;
  wfzSndSetPitch(instances_[i].handle, ratio);
}

void CMSoundCore::SetInstancePan(int32_t i, float pan) {
  if (!IsUsed(i)) return;
  instances_[i].sentPan = PanTurn(pan);
  wfzSndSetPr2Pan(instances_[i].handle, instances_[i].sentPan);
}

void CMSoundCore::SetMasterVolume(float v) {
  const int n = VolumeLevel(v);
  wfzSndSetMasterVolume(n, n);
}

// A negative type or depth leaves that setting as it is. A depth of 0.8 gives level 102.
void CMSoundCore::SetReverb(int32_t type, float depth) {
  if (type >= 0) SoundBackEndSetEffectType(type);
  if (depth >= 0.0f) {
    const int n = static_cast<int>(depth * 128.0f);
    SoundBackEndSetEffectVolume(n, n);
  }
}

// Returns the slot even if the bank did not load. The caller finds out from GetSeSlotRecord, which
// is then -1, and the slot still counts as free.
int32_t CMSoundCore::LoadSeBank(const char* path) {
  for (int32_t s = 0; s < kSeSlots; ++s)
    if (seSlots_[s] == -1) {
      seSlots_[s] = LoadBankFile(path, false);
      return s;
    }
  return -1;
}

int32_t CMSoundCore::RegisterSeBank(const void* image, uint32_t size) {
  for (int32_t s = 0; s < kSeSlots; ++s)
    if (seSlots_[s] == -1) {
      seSlots_[s] = RegisterBankImage(image, size);
      return s;
    }
  return -1;
}

void CMSoundCore::UnloadSlot(int32_t* slots, int32_t count, int32_t slot) {
  if (slot < 0 || slot >= count || slots[slot] == -1) return;
  UnloadBank(slots[slot]);
  slots[slot] = -1;
}

void CMSoundCore::UnloadSeBank(int32_t slot) { UnloadSlot(seSlots_, kSeSlots, slot); }

int32_t CMSoundCore::PlaySe(int32_t slot, int32_t group, int32_t n) {
  const int32_t record = GetSeSlotRecord(slot);
  if (record < 0) return -1;
  return group != -1 ? PlaySeq(record, group, n) : PlayWave(record, n);
}

void CMSoundCore::SetSePan(int32_t i, float pan) {
  if (IsUsed(i)) SetInstancePan(i, pan);
}

void CMSoundCore::SetSeVolume(int32_t i, float v) {
  if (IsUsed(i)) SetInstanceVolume(i, v);
}

void CMSoundCore::SetSePitch(int32_t i, float ratio) { SetInstancePitch(i, SePitch(ratio)); }

// Unlike LoadSeBank, a failed load is reported as -1 here.
int32_t CMSoundCore::LoadMusicBank(const char* path) {
  for (int32_t s = 0; s < kMusicSlots; ++s)
    if (musicSlots_[s] == -1) {
      musicSlots_[s] = LoadBankFile(path, false);
      return musicSlots_[s] < 0 ? -1 : s;
    }
  return -1;
}

void CMSoundCore::UnloadMusicBank(int32_t slot) { UnloadSlot(musicSlots_, kMusicSlots, slot); }

// The slot is checked before StopMusic, so an empty slot leaves the current track playing.
int32_t CMSoundCore::PlayMusic(int32_t slot) {
  const int32_t record = GetMusicSlotRecord(slot);
  if (record < 0) return -1;
  StopMusic();
  return PlayWave(record, 0);
}

int32_t CMSoundCore::FindMusicInstance() const {
  for (int32_t s = 0; s < kMusicSlots; ++s) {
    const int32_t i = FindInstance(musicSlots_[s], -1);
    if (i >= 0) return i;
  }
  return -1;
}

void CMSoundCore::StopMusic() {
  for (int32_t s = 0; s < kMusicSlots; ++s)
    if (musicSlots_[s] != -1) StopBySound(musicSlots_[s], -1);
}

void CMSoundCore::SetMusicVolume(int32_t slot, float v) {
  const int32_t record = GetMusicSlotRecord(slot);
  if (record < 0) return;
  for (int32_t i = 0; i < kInstances; ++i)
    if (IsUsed(i) && instances_[i].bank == record) SetInstanceVolume(i, v);
}

// The old stream closes first because all stream headers share one static buffer. Each failure
// leaves streamSlot_ at -1, including a failed attach, where CloseStream resets it before it is
// returned.
int32_t CMSoundCore::OpenStream(const char* headerPath, const char* bodyPath) {
  CloseStream();
  streamSlot_ = LoadBankFile(headerPath, true);
  if (streamSlot_ < 0) return -1;
  const char* full = bodyPath ? GetFileMng()->MakeFullPath(bodyPath) : nullptr;
  // A body path the buffer cannot hold whole is refused, not cut short.
  if (!full || std::strlen(full) >= kStreamPathLimit) {
    CloseStream();
    return -1;
  }
  std::snprintf(streamPath_, sizeof streamPath_, "%s", full);
  if (wfzResAttachBodyFile(banks_[streamSlot_].res, streamPath_, 0) == 0) CloseStream();
  return streamSlot_;
}

void CMSoundCore::CloseStream() {
  if (streamSlot_ == -1) return;
  UnloadBank(streamSlot_);
  streamSlot_ = -1;
}

void CMSoundCore::StopStream() { StopBySound(streamSlot_, -1); }

int32_t CMSoundCore::FindStreamInstance() const { return FindInstance(streamSlot_, -1); }

void CMSoundCore::StopStreamIfNotPreloaded() {
  if (!preloaded_) StopStream();
}

// Starts the voice and pauses it at once, so that StartStream only has to lift the pause.
int32_t CMSoundCore::PreloadStream(int32_t n) {
  StopStreamIfNotPreloaded();
  if (streamSlot_ == -1) return streamInstance_ = -1;
  const int32_t i = PlayWave(streamSlot_, n);
  if (i >= 0) {
    wfzSndPause(instances_[i].handle, 1);
    preloaded_ = 1;
  }
  return streamInstance_ = i;
}

// A preloaded voice is resumed and n is not used; n counts only when a new wave has to start.
int32_t CMSoundCore::StartStream(int32_t n) {
  if (streamSlot_ == -1) return -1;
  if (preloaded_ && IsUsed(streamInstance_)) {
    wfzSndPause(instances_[streamInstance_].handle, 0);
    preloaded_ = 0;
    return streamInstance_;
  }
  // The flag must be cleared first, or the next call would spare the old voice.
  preloaded_ = 0;
  StopStreamIfNotPreloaded();
  return streamInstance_ = PlayWave(streamSlot_, n);
}

int32_t CMSoundCore::GetStreamStatusBit5() const {
  if (!IsUsed(streamInstance_)) return 0;
  return (wfzSndGetStatus(instances_[streamInstance_].handle) & kWfzSndDecoded) ? 1 : 0;
}
