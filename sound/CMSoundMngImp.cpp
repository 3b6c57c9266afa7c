/*
 * Plays effects, music and event voices by game number, using tables to find the file, volume and
 * pitch and CMSoundCore to make the sound. Each kind has its own slots that lead to core slots,
 * and the user's volume setting is multiplied in just before a level is sent. Update drives the
 * core and the voice counters, while UpdateMusicFade drives music fades. Event voices also feed
 * face data: a counter started when the stream is heard picks values from curves in the event
 * lists. The lock is recursive because locked methods call each other.
 */
#include "sound/CMSoundMngImp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/CMFileHandle.h"
#include "core/CMFileMng.h"
#include "core/CMFileReader.h"
#include "core/CMSystemConfig.h"
#include "core/Trace.h"
#include "flow/COLanguageSelectProc.h"
#include "iface/COFieldProc.h"
#include "sound/SoundBackEnd.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Language 1 stands in while there is no system config, so that paths can still be built.
int32_t Language() { return GetSystemConfig() ? GetSystemConfig()->GetLanguage() : 1; }

// Reads a list whole and hands its text to parse; a list the disc does not
// hold gives no face data and does not count as a broken disc.
template <typename Parse>
void ReadList(const char* path, Parse parse) {
  CMFileReader reader;
  const bool missingBefore = *GetMissingDiscFile() != '\0';
  if (!reader.Open(path)) {
    if (!missingBefore) ClearMissingDiscFile();
    return;
  }
  const uint32_t size = reader.GetSize();
  // The size is handed to parse as a signed 32-bit number, so a larger file is refused along with
  // an empty one.
  if (size == 0 || size > 0x7FFFFFFFu || !reader.ReadAll()) return;
  reader.Wait();
  // The text belongs to the reader, which ends with this function, so parse must not keep the
  // pointer.
  if (reader.GetHandle()->IsDone()) parse(static_cast<const char*>(reader.GetData()), static_cast<int32_t>(size));
}

}  // namespace

// The slot tables are emptied here because Init does not touch them.
CMSoundMngImp::CMSoundMngImp() {
  std::fill(seSlots_, seSlots_ + kSeGroupCount, -1);
  for (MusicSlot& m : music_) m = {kNoMusic, -1};
  Init();
}

CMSoundMngImp::~CMSoundMngImp() { Term(); }

void CMSoundMngImp::Init() {
  Guard g(lock_);
  ready_ = 0;
  currentLine_ = -1;
  suspended_ = 0;
  core_ = std::make_unique<CMSoundCore>();
  InitSe();
  maxMusicVolume_ = 0.0f;
  // Finds the loudest track's volume, which ApplyMusicVolume divides by so that the tracks are
  // scaled relative to it.
  for (int32_t i = 0; i < kMusicCount; ++i) maxMusicVolume_ = std::max(maxMusicVolume_, GetMusicRecord(i).volume);
  currentMusic_ = -1;
  fadeLength_ = -1, fadeCounter_ = 0, fadeTarget_ = 0.0f;
  eventBank_ = kNoEventBank;
  lipSyncCounter_ = -1;
  eventLists_.Clear();
  if (CMSystemConfig* config = GetSystemConfig()) {
    SetMasterVolume(config->GetMasterVol());
    SetMusicVolumeSetting(config->GetMusicVol());
    SetSeVolumeSetting(config->GetSeVol());
    SetEventVoiceVolumeSetting(config->GetEventVoiceVol());
  }
  // The order matters: LoadEventList clears the lists, and LoadEventList2 does nothing while they
  // are empty.
  LoadEventList();
  LoadEventList2();
  ready_ = 1;
  holdCountdown_ = 0;
  waiting_ = 1;
}

void CMSoundMngImp::Term() {
  Guard g(lock_);
  ready_ = 0;
  core_.reset();
  eventLists_.Clear();
}

void CMSoundMngImp::Suspend(int flag) {
  Guard g(lock_);
  suspended_ = static_cast<uint8_t>(flag);
  SoundBackEndSuspend(flag);
}

void CMSoundMngImp::Update() {
  Guard g(lock_);
  if (!IsReady()) return;
  core_->Update();
  // Two calls make the voice counters move two steps for each Update. If the stream is first heard
  // in this Update, the counter goes from 0 to 1 and then to 2.
  UpdateEventVoice();
  UpdateEventVoice();
}

void CMSoundMngImp::UpdateMusicFade() {
  Guard g(lock_);
  if (!IsReady()) return;
  UpdateMusic();
  core_->UpdateMusic();
}

// Moves the volume in a straight line from fadeStart_ to fadeTarget_. With length 4, start 1 and
// target 0 the calls give 0.75, 0.5 and 0.25, and the fourth reaches the target. Arriving at 0
// also stops the track. A length of 0 finishes on the first call.
void CMSoundMngImp::UpdateMusic() {
  if (fadeLength_ < 0 || currentMusic_ < 0) return;
  ++fadeCounter_;
  if (fadeCounter_ >= fadeLength_) {
    const float target = fadeTarget_;
    SetMusicVolume(target);
    if (target == 0.0f) StopMusic();
    StartMusicFade(-1, 0.0f);
    return;
  }
  const float n = static_cast<float>(fadeLength_);
  const float c = static_cast<float>(fadeCounter_);
  // ApplyMusicVolume is used because SetMusicVolume would overwrite fadeStart_ and bend the line
  // at each step.
  ApplyMusicVolume((fadeTarget_ * c + fadeStart_ * (n - c)) / n);
}

void CMSoundMngImp::SetMasterVolume(float v) {
  Guard g(lock_);
  masterVolume_ = v;
  if (IsReady()) core_->SetMasterVolume(Clamp01(v));
}

// This setting and the next two are only stored. They are multiplied in the next time a volume is
// sent, so a sound already playing keeps its level until then.
void CMSoundMngImp::SetSeVolumeSetting(float v) {
  Guard g(lock_);
  seSetting_ = Clamp01(v);
}
void CMSoundMngImp::SetMusicVolumeSetting(float v) {
  Guard g(lock_);
  musicSetting_ = Clamp01(v);
}
void CMSoundMngImp::SetEventVoiceVolumeSetting(float v) {
  Guard g(lock_);
  voiceSetting_ = Clamp01(v);
}

// Only 1 turns the effect on; any other value selects type 0 at level 0.
void CMSoundMngImp::SetReverb(int32_t on) {
  Guard g(lock_);
  if (!IsReady()) return;
  if (on == 1)
    core_->SetReverb(6, 0.8f);
  else
    core_->SetReverb(0, 0.0f);
}

// Sound effects.

int32_t CMSoundMngImp::GetSeIndexInGroup(int32_t id) {
  const int32_t g = FindSeGroup(id);
  return g < 0 ? -1 : id - GetSeGroupRecord(g).firstId;
}
const char* CMSoundMngImp::GetSeGroupFile(int32_t id) {
  const int32_t g = FindSeGroup(id);
  return g < 0 ? nullptr : GetSeGroupRecord(g).file;
}
const char* CMSoundMngImp::GetSeGroupLabel(int32_t id) {
  const int32_t g = FindSeGroup(id);
  return g < 0 ? nullptr : GetSeGroupRecord(g).label;
}

// Returns false and leaves out untouched for an unknown id or a group without a file.
bool CMSoundMngImp::GetSeGroupPath(int32_t id, char* out, uint32_t size) {
  const int32_t group = FindSeGroup(id);
  if (id < 0 || group < 0 || !*GetSeGroupRecord(group).file) return false;
  std::snprintf(out, size, "sdata/%s/%s", GetSeFolder(Language(), VoiceLanguageFlag), GetSeGroupRecord(group).file);
  return true;
}

// Returns 0 when there is nothing to load or the manager is not ready. A 1 means the request was
// taken, not that the bank loaded: it is also the answer when the group was loaded before or the
// load has just failed.
int32_t CMSoundMngImp::LoadSe(int32_t id) {
  Guard g(lock_);
  const int32_t group = FindSeGroup(id);
  if (id < 0 || group < 0 || !IsReady() || !*GetSeGroupRecord(group).file) return 0;
  if (seSlots_[group] >= 0) return 1;
  char path[128];
  std::snprintf(path, sizeof path, "sdata/%s/%s", GetSeFolder(Language(), VoiceLanguageFlag),
                GetSeGroupRecord(group).file);
  const int32_t slot = core_->LoadSeBank(path);
  // A failed load frees its core slot again and leaves the group unloaded,
  // so it is tried again later and never plays another group's bank.
  if (slot >= 0 && core_->GetSeSlotRecord(slot) < 0) {
    core_->UnloadSeBank(slot);
    seSlots_[group] = -1;
  } else {
    seSlots_[group] = slot;
  }
  return 1;
}

// Follows the same rules as LoadSe, but the bank comes from memory that stays the caller's. A bank
// the library refuses gives its core slot back.
int32_t CMSoundMngImp::LoadSeGroupFromMemory(int32_t id, const void* image, uint32_t size) {
  Guard g(lock_);
  const int32_t group = FindSeGroup(id);
  if (id < 0 || group < 0 || !IsReady() || !*GetSeGroupRecord(group).file) return 0;
  if (seSlots_[group] >= 0) return 1;
  const int32_t slot = core_->RegisterSeBank(image, size);
  seSlots_[group] = slot >= 0 && core_->GetSeSlotRecord(slot) >= 0 ? slot : -1;
  if (slot >= 0 && seSlots_[group] < 0) core_->UnloadSeBank(slot);
  return 1;
}

void CMSoundMngImp::UnloadSeGroup(int32_t id) {
  Guard g(lock_);
  const int32_t group = FindSeGroup(id);
  if (group < 0 || seSlots_[group] < 0 || !IsReady()) return;
  core_->UnloadSeBank(seSlots_[group]);
  seSlots_[group] = -1;
}

void CMSoundMngImp::UnloadAllSeGroups() {
  Guard g(lock_);
  if (!IsReady()) return;
  for (int32_t group = 0; group < kSeGroupCount; ++group)
    if (seSlots_[group] >= 0) {
      core_->UnloadSeBank(seSlots_[group]);
      seSlots_[group] = -1;
    }
}

// Returns the core's instance index, or -1 if the group is not loaded or nothing started. The
// group's seqGroup chooses between a sequence and, at -1, a plain wave.
int32_t CMSoundMngImp::PlaySe(int32_t id) {
  Guard g(lock_);
  const int32_t group = FindSeGroup(id);
  if (!IsReady() || group < 0 || seSlots_[group] < 0) return -1;
  const SeGroupRecord& r = GetSeGroupRecord(group);
  const int32_t handle = core_->PlaySe(seSlots_[group], r.seqGroup, id - r.firstId);
  if (TraceOn(TraceTopic::kSound)) TraceLine(TraceTopic::kSound, "se id=%d handle=%d", id, handle);
  if (handle < 0) return -1;
  // Id 103 plays at half volume and its pitch is left alone. The others play at full volume, with
  // the pitch raised to 1.2 or lowered to 0.8 for the groups that start at 780 and 765.
  if (id == 103) {
    SetSeVolume(handle, 0.5f);
  } else {
    SetSePitch(handle, r.firstId == 780 ? 1.2f : r.firstId == 765 ? 0.8f : 1.0f);
    SetSeVolume(handle, 1.0f);
  }
  return handle;
}

// The lock is held across both calls, so no Update comes between the start at full volume and the
// placing of the sound.
int32_t CMSoundMngImp::PlaySe3D(int32_t id, int32_t pair, float x, float y, float z) {
  Guard g(lock_);
  const int32_t handle = PlaySe(id);
  if (handle >= 0) SetSe3DPosition(handle, pair, x, y, z);
  return handle;
}

// Volume falls in a straight line with distance from the listener. With range 40, a distance of 10
// gives 0.75, and 40 or more gives silence. Call it again whenever the source or the listener
// moves, since nothing here follows them.
void CMSoundMngImp::SetSe3DPosition(int32_t handle, int32_t pair, float x, float y, float z) {
  Guard g(lock_);
  if (!IsReady() || pair < 0 || pair > 1) return;
  const float dx = x - listener_[0], dy = y - listener_[1], dz = z - listener_[2];
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float range = pairs_[pair].range;
  // No range, or a position that gives no number, is silence.
  float volume = range > 0.0f ? (range - d) / range : 0.0f;
  if (!std::isfinite(volume) || volume < 0.0f) volume = 0.0f;
  SetSeVolume(handle, volume);
  // The sound stays in the middle when there is no field or the point cannot be projected.
  float pan = 0.0f;
  if (COFieldProc* field = GetFieldProc()) {
    int32_t sx = 0, sy = 0;
    float w = 0.0f;
    if (field->WorldToScreen(x, y, z, &sx, &sy, &w)) {
      // An sx of 150 gives 0.5, and values past 300 either way are clamped later by the core. A
      // negative w swaps left and right.
      pan = static_cast<float>(sx) / 300.0f;
      if (w < 0.0f) pan = -pan;
    }
  }
  SetSePan(handle, pan);
}

void CMSoundMngImp::StopSe(int32_t handle) {
  Guard g(lock_);
  if (IsReady()) core_->StopSe(handle);
}
void CMSoundMngImp::SetSePan(int32_t handle, float pan) {
  Guard g(lock_);
  if (IsReady()) core_->SetSePan(handle, pan);
}
void CMSoundMngImp::SetSePitch(int32_t handle, float ratio) {
  Guard g(lock_);
  if (IsReady()) core_->SetSePitch(handle, ratio);
}
void CMSoundMngImp::SetSeVolume(int32_t handle, float v) {
  Guard g(lock_);
  if (IsReady()) core_->SetSeVolume(handle, Clamp01(v) * seSetting_);
}
bool CMSoundMngImp::IsSePlaying(int32_t handle) {
  Guard g(lock_);
  return IsReady() && core_->IsInstancePlaying(handle);
}

// Spares only the music instance, so an event voice stops too. Without music the index is -1,
// which matches no entry, and everything stops.
void CMSoundMngImp::StopAllSe() {
  Guard g(lock_);
  if (!IsReady()) return;
  const int32_t music = core_->FindMusicInstance();
  for (int32_t i = 0; i < CMSoundCore::kInstances; ++i)
    if (i != music) core_->StopInstance(i);
}

void CMSoundMngImp::SetListener(float x, float y, float z, float heading) {
  Guard g(lock_);
  listener_[0] = x, listener_[1] = y, listener_[2] = z;
  heading_ = heading;
}

void CMSoundMngImp::SetDistanceRange(int32_t pair, float range, float range2) {
  Guard g(lock_);
  if (pair >= 0 && pair <= 1) pairs_[pair] = {range, range2};
}

// Only pair 0 is given a range here; pair 1 keeps what it held.
void CMSoundMngImp::InitSe() {
  Guard g(lock_);
  SetListener(0.0f, 0.0f, 0.0f, 0.0f);
  SetDistanceRange(0, 40.0f, 40.0f);
}

// Music.

int32_t CMSoundMngImp::LoadMusic(int32_t index) {
  Guard g(lock_);
  if (index < 0 || index >= kMusicCount || GetMusicRecord(index).volume == 0.0f) return -1;
  for (int32_t s = 0; s < kMusicSlots; ++s)
    if (music_[s].index == index) return s;
  for (int32_t s = 0; s < kMusicSlots; ++s) {
    if (music_[s].index != kNoMusic) continue;
    if (!IsReady()) return -1;
    char path[128];
    std::snprintf(path, sizeof path, "sdata/%s/%s", GetMusicFolder(Language()), GetMusicRecord(index).file);
    const int32_t coreSlot = core_->LoadMusicBank(path);
    if (coreSlot < 0) return -1;
    music_[s] = {index, coreSlot};
    return s;
  }
  return -1;
}

// Takes no lock and does not check readiness, so the caller must have done both.
void CMSoundMngImp::UnloadMusicSlot(int32_t slot) {
  if (music_[slot].index == kNoMusic) return;
  core_->UnloadMusicBank(music_[slot].coreSlot);
  if (currentMusic_ == slot) currentMusic_ = -1;
  music_[slot] = {kNoMusic, -1};
}

// The current track stops whichever slot is named; -1 unloads all of them.
void CMSoundMngImp::UnloadMusic(int32_t slot) {
  Guard g(lock_);
  if (!IsReady()) return;
  StopMusic();
  if (slot == -1) {
    for (int32_t s = 0; s < kMusicSlots; ++s) UnloadMusicSlot(s);
  } else if (slot >= 0 && slot < kMusicSlots) {
    UnloadMusicSlot(slot);
  }
}

void CMSoundMngImp::PlayMusic(int32_t slot) {
  Guard g(lock_);
  if (!IsReady() || slot < 0 || slot >= kMusicSlots || music_[slot].index == kNoMusic) return;
  StopMusic();
  core_->PlayMusic(music_[slot].coreSlot);
  currentMusic_ = slot;
  if (TraceOn(TraceTopic::kSound)) TraceLine(TraceTopic::kSound, "music index=%d slot=%d", music_[slot].index, slot);
  // This must follow the setting of currentMusic_, because ApplyMusicVolume does nothing while no
  // track is current.
  SetMusicVolume(1.0f);
}

void CMSoundMngImp::StopMusic() {
  Guard g(lock_);
  // The fade is cancelled even when nothing plays, or it would carry on into the next track.
  StartMusicFade(-1, 0.0f);
  if (!IsReady() || currentMusic_ < 0) return;
  core_->StopMusic();
  currentMusic_ = -1;
}

// The value also becomes the starting point of the next fade.
void CMSoundMngImp::SetMusicVolume(float v) {
  Guard g(lock_);
  if (!IsReady()) return;
  fadeStart_ = Clamp01(v);
  ApplyMusicVolume(fadeStart_);
}

// The loudest track at full volume and setting gives 0.9, which the core sends as level 115. A
// track with half its record volume gets 0.45, level 57.
void CMSoundMngImp::ApplyMusicVolume(float v) {
  if (currentMusic_ < 0 || music_[currentMusic_].index == kNoMusic) return;
  const float record = GetMusicRecord(music_[currentMusic_].index).volume;
  core_->SetMusicVolume(music_[currentMusic_].coreSlot, Clamp01(v) * musicSetting_ * 0.9f * record / maxMusicVolume_);
}

// A negative length means no fade is running, which is how StopMusic cancels one.
void CMSoundMngImp::StartMusicFade(int32_t frames, float target) {
  Guard g(lock_);
  fadeLength_ = frames;
  fadeTarget_ = target;
  fadeCounter_ = 0;
}

bool CMSoundMngImp::IsMusicFading() {
  Guard g(lock_);
  return fadeLength_ >= 0;
}

const char* CMSoundMngImp::GetMusicLabel(int32_t index) {
  return index >= 0 && index < kMusicCount ? GetMusicRecord(index).label : nullptr;
}

// Event voices.

int32_t CMSoundMngImp::LoadEventBank(int32_t bank) {
  Guard g(lock_);
  UnloadEventBank();
  const char* name = GetEventBankName(bank);
  if (!name) return 0;
  const int32_t r = OpenEventStream(name);
  eventBank_ = bank;
  return r >= 0 ? 1 : 0;
}

int32_t CMSoundMngImp::OpenEventStream(const char* name) {
  Guard g(lock_);
  if (!IsReady() || !name) return -1;
  UnloadEventBank();
  char base[32];
  std::snprintf(base, sizeof base, "%s", name);
  // The name is cut at its first dot, so that the header and the body can each add their own
  // ending.
  if (char* dot = std::strchr(base, '.')) *dot = 0;
  const char* folder = GetSeFolder(Language(), VoiceLanguageFlag);
  char header[96], body[96];
  std::snprintf(header, sizeof header, "sdata/%s/%s.wfh", folder, base);
  std::snprintf(body, sizeof body, "fstream/%s/%s.wfb", folder, base);
  return core_->OpenStream(header, body);
}

int32_t CMSoundMngImp::GetEventBank() {
  Guard g(lock_);
  return eventBank_;
}

// StopEventVoice leaves a preloaded voice alone, but CloseStream then stops every sound of the
// bank, that one included.
void CMSoundMngImp::UnloadEventBank() {
  Guard g(lock_);
  if (!IsReady()) return;
  StopEventVoice();
  core_->CloseStream();
  eventBank_ = kNoEventBank;
}

// The current line does not change here, so the face goes on following the old line until
// PlayEventVoice.
int32_t CMSoundMngImp::PreloadEventVoice(int32_t line) {
  Guard g(lock_);
  return IsReady() ? core_->PreloadStream(line) : -1;
}

// The volume is set after the start because it is sent to the running stream instance. The
// counters then wait until UpdateEventVoice sees the stream playing, so a slow start does not put
// the face ahead of the voice.
void CMSoundMngImp::PlayEventVoice(int32_t line) {
  Guard g(lock_);
  if (!IsReady()) return;
  if (core_->StartStream(line) >= 0) SetEventVoiceVolume(1.0f);
  waiting_ = 1;
  currentLine_ = line;
  lipSyncCounter_ = -1;
  // A negative hold from a damaged list would never count down to 0 and
  // keep the line from ending.
  const EventLine* record = CurrentLine();
  holdCountdown_ = record && record->hold > 0 ? record->hold : 0;
}

bool CMSoundMngImp::GetEventStreamStatusBit5() {
  Guard g(lock_);
  return IsReady() && core_->GetStreamStatusBit5() != 0;
}

// A preloaded voice survives this call, so the old line can be ended without losing the next one.
void CMSoundMngImp::StopEventVoice() {
  Guard g(lock_);
  if (!IsReady()) return;
  lipSyncCounter_ = -1;
  holdCountdown_ = 0;
  core_->StopStreamIfNotPreloaded();
}

void CMSoundMngImp::SetEventVoiceVolume(float v) {
  Guard g(lock_);
  if (IsReady()) core_->SetStreamVolume(Clamp01(v) * voiceSetting_ * 0.95f);
}

// Must be called with the lock held and the core ready. The hold loses one step only on calls
// where the mouth value is 0, so it does not run down while the mouth is moving.
void CMSoundMngImp::UpdateEventVoice() {
  if (waiting_ && core_->IsStreamPlaying()) {
    lipSyncCounter_ = 0;
    waiting_ = 0;
  }
  if (lipSyncCounter_ >= 0) ++lipSyncCounter_;
  if (holdCountdown_ != 0 && !waiting_) {
    const int32_t mouth = UpdateLipSyncValue();
    if (mouth != 0)
      lastMouth_ = mouth;
    else
      --holdCountdown_;
  }
}

// Face data.

void CMSoundMngImp::LoadEventList() {
  Guard g(lock_);
  eventLists_.Clear();
  ReadList(GetEventListPath(Language(), VoiceLanguageFlag),
           [this](const char* text, int32_t size) { eventLists_.Parse(text, size); });
}

void CMSoundMngImp::LoadEventList2() {
  Guard g(lock_);
  if (eventLists_.IsEmpty()) return;
  ReadList("sdata/evelist2.txt", [this](const char* text, int32_t size) { eventLists_.ParseHolds(text, size); });
}

// Gives null when the lists have no entry for the bank and line, so each caller has to test it.
const EventLine* CMSoundMngImp::CurrentLine() const { return eventLists_.Find(eventBank_, currentLine_); }

int32_t CMSoundMngImp::GetEventLineSpeaker(int32_t line) {
  Guard g(lock_);
  const EventLine* record = eventLists_.Find(eventBank_, line);
  return record ? record->speaker : 0;
}

// The argument picks which curve of the line is read. All curves share one counter, so the first
// one found to have ended sets it to -1 and ends the others as well.
int32_t CMSoundMngImp::CurveValue(int32_t EventLine::*curve) {
  const EventLine* record = CurrentLine();
  if (lipSyncCounter_ < 0 || !record) return 0;
  bool ended = false;
  const int32_t value = eventLists_.ScanCurve(record->*curve, lipSyncCounter_, &ended);
  if (ended) lipSyncCounter_ = -1;
  return value;
}

int32_t CMSoundMngImp::UpdateLipSyncValue() {
  Guard g(lock_);
  const EventLine* record = CurrentLine();
  if (lipSyncCounter_ < 0 || !record) return 0;
  // The end step itself still counts: with mouthEnd 30, step 30 is read and step 31 ends the line.
  // A negative mouthEnd sets no limit.
  if (record->mouthEnd >= 0 && lipSyncCounter_ > record->mouthEnd) {
    lipSyncCounter_ = -1;
    return 0;
  }
  // A line without a mouth curve gives 0 but leaves the counter running for its other curves.
  if (record->mouth < 0) return 0;
  const int32_t value = CurveValue(&EventLine::mouth);
  if (value != 0) lastMouth_ = value;
  return value;
}

bool CMSoundMngImp::IsVoiceFrameMarked() {
  Guard g(lock_);
  const EventLine* record = CurrentLine();
  if (waiting_ || lipSyncCounter_ < 0 || !record) return false;
  return eventLists_.IsMarked(*record, lipSyncCounter_);
}

// Gives 5 until the stream is heard, then the mouth value from the curve. When that is 0, the last
// mouth value is kept for as long as the hold lasts. Reading does not advance the counter, but it
// can end it.
int32_t CMSoundMngImp::GetLipSyncValue() {
  Guard g(lock_);
  if (waiting_) return 5;
  if (const int32_t mouth = UpdateLipSyncValue()) return mouth;
  return holdCountdown_ != 0 ? lastMouth_ : 0;
}

// While waiting for the stream this gives a fixed 1, and GetVoiceCurve2 a fixed 3, in place of a
// curve value.
int32_t CMSoundMngImp::GetVoiceCurve0() {
  Guard g(lock_);
  return waiting_ ? 1 : CurveValue(&EventLine::expression);
}

int32_t CMSoundMngImp::GetVoiceCurve2() {
  Guard g(lock_);
  return waiting_ ? 3 : CurveValue(&EventLine::detail);
}

// The caller owns the new manager.
CMSoundMng* MakeSoundMng() { return new CMSoundMngImp; }

// Gives null when there is no manager or when the current one is of another type.
CMSoundMngImp* GetSoundMngImp() { return dynamic_cast<CMSoundMngImp*>(GetSoundMng()); }
