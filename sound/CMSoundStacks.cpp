/*
 * Turns requests for music and sound banks into load, play and unload calls on a
 * CMSoundStackTarget. The two stacks share the level helpers, which call back into the stack's own
 * UnloadCurrent, so the helpers move the depth and the stack releases its entries. The bank list
 * takes images out of map packages, while the bank loader reads a file through its own reader, one
 * step per call of Step. Releases go to the same target as the loads and are skipped once the
 * manager is gone.
 */
#include "sound/CMSoundStacks.h"

#include <cstdio>

#include "core/CMFileHandle.h"
#include "core/CMFileMng.h"
#include "graphics/CMPackage.h"
#include "sound/CMSoundMngImp.h"
#include "sound/SoundTables.h"

namespace {

// Looks the manager up again on each call, so a stack may be built before the manager and may
// outlive it.
class GameTarget final : public CMSoundStackTarget {
 public:
  bool Exists() override { return GetSoundMngImp() != nullptr; }
  int32_t LoadMusic(int32_t index) override {
    CMSoundMngImp* m = GetSoundMngImp();
    return m ? m->LoadMusic(index) : -1;
  }
  void UnloadMusic(int32_t slot) override {
    if (CMSoundMngImp* m = GetSoundMngImp()) m->UnloadMusic(slot);
  }
  void PlayMusic(int32_t slot) override {
    if (CMSoundMngImp* m = GetSoundMngImp()) m->PlayMusic(slot);
  }
  void StopMusic() override {
    if (CMSoundMngImp* m = GetSoundMngImp()) m->StopMusic();
  }
  void StartMusicFade(int32_t frames, float target) override {
    if (CMSoundMngImp* m = GetSoundMngImp()) m->StartMusicFade(frames, target);
  }
  void LoadSeGroup(int32_t id) override {
    if (CMSoundMngImp* m = GetSoundMngImp()) m->LoadSeGroup(id);
  }
  void UnloadSeGroup(int32_t id) override {
    if (CMSoundMngImp* m = GetSoundMngImp()) m->UnloadSeGroup(id);
  }
  void LoadSeGroupFromMemory(int32_t id, const void* image, uint32_t size) override {
    if (CMSoundMngImp* m = GetSoundMngImp()) m->LoadSeGroupFromMemory(id, image, size);
  }
};

// The two stacks climb and fall alike; leaving a level unloads what it holds.
bool PushLevel(int32_t* depth, int32_t levels) {
  // Level 0 is in use from the start: with 4 levels, three pushes succeed (depth 1, 2, 3) and a
  // fourth returns false.
  if (*depth >= levels - 1) return false;
  ++*depth;
  return true;
}

template <class Stack>
void PopLevel(Stack* stack, int32_t* depth) {
  // Unloads before the depth moves, since UnloadCurrent acts on the depth. At depth 0 the level is
  // emptied and stays current.
  stack->UnloadCurrent();
  if (*depth > 0) --*depth;
}

// Unloads from the top down to the level (0 at the least), which becomes the depth.
template <class Stack>
void PopLevelsTo(Stack* stack, int32_t* depth, int32_t level) {
  if (level < 0) level = 0;
  // The target level is emptied too: from depth 2, level 1 unloads levels 2 and 1 and leaves depth
  // 1. A level above the depth unloads nothing and raises the depth.
  while (*depth >= level) {
    stack->UnloadCurrent();
    if (*depth == 0) break;
    --*depth;
  }
  *depth = level < Stack::kLevels ? level : Stack::kLevels - 1;
}

}  // namespace

CMSoundStackTarget* GetGameSoundStackTarget() {
  static GameTarget target;
  return &target;
}

CMBgmStackImp::CMBgmStackImp(CMSoundStackTarget* target) : target_(target) {}
CMBgmStackImp::~CMBgmStackImp() { PopTo(0); }

bool CMBgmStackImp::Push() { return PushLevel(&depth_, kLevels); }
void CMBgmStackImp::Pop() { PopLevel(this, &depth_); }

int32_t CMBgmStackImp::FindLevel(int32_t index) const {
  for (int32_t l = 0; l <= depth_; ++l)
    if (levels_[l].index == index) return l;
  return -1;
}

void CMBgmStackImp::Load(int32_t index) {
  // Music held by a lower level is reused, not loaded a second time.
  if (FindLevel(index) >= 0) return;
  LoadAt(depth_, index);
}

void CMBgmStackImp::LoadAt(int32_t level, int32_t index) {
  if (level < 0 || level >= kLevels || levels_[level].index == index) return;
  // Released before the new load, so the level never holds two pieces. An index out of range
  // therefore just empties the level.
  UnloadAt(level);
  if (index < 0 || index >= kMusicCount) return;
  // Without a manager the level still records the index, as a failed load
  // does, so Play finds it and plays nothing instead of loading again.
  levels_[level] = {target_->LoadMusic(index), index};
}

void CMBgmStackImp::Play(int32_t index) {
  if (index < 0 || index >= kMusicCount) return;
  int32_t l = FindLevel(index);
  if (l < 0) {
    Load(index);
    l = FindLevel(index);
    if (l < 0) return;
  }
  // A negative slot is a recorded failed load: nothing starts, yet current_ still becomes the
  // index.
  if (levels_[l].slot >= 0) target_->PlayMusic(levels_[l].slot);
  current_ = index;
}

void CMBgmStackImp::FadeOut(int32_t frames) {
  target_->StartMusicFade(frames, 0.0f);
  // Cleared when the fade starts, not when it ends.
  current_ = 0;
}

void CMBgmStackImp::Stop() {
  target_->StopMusic();
  current_ = 0;
}

void CMBgmStackImp::UnloadCurrent() { UnloadAt(depth_); }

void CMBgmStackImp::UnloadAt(int32_t level) {
  if (level < 0 || level >= kLevels) return;
  // Without a slot or a manager no call is made, but the level is still cleared.
  if (levels_[level].slot >= 0 && target_->Exists()) target_->UnloadMusic(levels_[level].slot);
  levels_[level] = {};
}

void CMBgmStackImp::PopTo(int32_t level) { PopLevelsTo(this, &depth_, level); }

int32_t CMBgmStackImp::GetAt(int32_t level) const { return level >= 0 && level < kLevels ? levels_[level].index : -1; }
int32_t CMBgmStackImp::GetSlotAt(int32_t level) const {
  return level >= 0 && level < kLevels ? levels_[level].slot : -1;
}

CMSeBankStackImp::CMSeBankStackImp(CMSoundStackTarget* target) : target_(target) {}
CMSeBankStackImp::~CMSeBankStackImp() { PopTo(0); }

bool CMSeBankStackImp::Push() { return PushLevel(&depth_, kLevels); }
void CMSeBankStackImp::Pop() { PopLevel(this, &depth_); }

void CMSeBankStackImp::Load(int32_t id) { LoadAt(depth_, id); }

void CMSeBankStackImp::LoadAt(int32_t level, int32_t id) {
  // Compares with this level alone, so unlike music an id held by a lower level is requested
  // again.
  if (level < 0 || level >= kLevels || ids_[level] == id) return;
  UnloadAt(level);
  if (id < 0 || id >= kSeIdCount) return;
  target_->LoadSeGroup(id);
  ids_[level] = id;
}

void CMSeBankStackImp::UnloadCurrent() { UnloadAt(depth_); }

void CMSeBankStackImp::UnloadAt(int32_t level) {
  if (level < 0 || level >= kLevels || ids_[level] < 0) return;
  // The stack outlives the manager at shutdown: nothing to unload then.
  if (target_->Exists()) target_->UnloadSeGroup(ids_[level]);
  ids_[level] = -1;
}

void CMSeBankStackImp::PopTo(int32_t level) { PopLevelsTo(this, &depth_, level); }

int32_t CMSeBankStackImp::GetAt(int32_t level) const { return level >= 0 && level < kLevels ? ids_[level] : -1; }

void CMSeBankList::Init(CMPackage* packages) {
  packages_ = packages;
  count_ = 0;
}

int32_t CMSeBankList::AddFromPackage(int32_t id) {
  for (int32_t i = 0; i < count_; ++i)
    if (ids_[i] == id) return 0;
  if (count_ >= kCapacity) {
    // Neither Init nor UnloadAll resets reportedFull_, so the message appears once in the list's
    // life.
    if (!reportedFull_) std::fprintf(stderr, "SE bank list: full at %d ids, SE id %d not loaded\n", kCapacity, id);
    reportedFull_ = true;
    return 0;
  }
  // Listed before the lookup, so an id without a bank is not searched for again, and UnloadAll
  // still asks for its unload.
  ids_[count_++] = id;
  const char* file = CMSoundMngImp::GetSeGroupFile(id);
  if (!file || !*file || !packages_) return 1;
  void* image = CMPackage::FindData(packages_, file);
  const uint32_t size = CMPackage::FindSize(packages_, file);
  if (image && size > 0) target_->LoadSeGroupFromMemory(id, image, size);
  return 1;
}

void CMSeBankList::UnloadAll() {
  if (target_->Exists())
    for (int32_t i = 0; i < count_; ++i) target_->UnloadSeGroup(ids_[i]);
  count_ = 0;
}

CMSeBankLoader::CMSeBankLoader(CMSoundStackTarget* target) : target_(target) {}

CMSeBankLoader::~CMSeBankLoader() {
  // The group is unloaded before buffer_ goes away with the object.
  Unload();
  reader_.Close();
}

// A step that returns true hands over to the next one, false keeps it for the next call. Switch
// idles while nothing new is requested, and WaitRead holds until the reader is done. A Request
// made during a load changes requested_ alone, so the running load finishes first and Switch then
// picks up the newer id.
void CMSeBankLoader::Step() {
  static constexpr bool (CMSeBankLoader::*kSteps[])() = {&CMSeBankLoader::Switch, &CMSeBankLoader::StartRead,
                                                         &CMSeBankLoader::WaitRead, &CMSeBankLoader::Register};
  // Copied out of the table first: gcc's bounds check of the index inside a
  // member-pointer call reads a clobbered index.
  const auto step = kSteps[step_];
  if ((this->*step)()) ++step_;
}

// Leaves requested_ as it is: unless that is kNone, the next Switch starts loading the group
// again.
void CMSeBankLoader::Unload() {
  if (current_ < kNone && target_->Exists()) target_->UnloadSeGroup(current_);
  current_ = kNone;
}

bool CMSeBankLoader::Switch() {
  if (current_ == requested_) return false;
  // The old group goes before StartRead fills buffer_ with the next file.
  Unload();
  current_ = requested_;
  return true;
}

// Returns true on failure too: size_ stays 0, Register registers nothing, and since current_
// equals requested_ the file is not tried again by itself.
bool CMSeBankLoader::StartRead() {
  size_ = 0;
  char path[128];
  if (CMSoundMngImp::GetSeGroupPath(current_, path, sizeof path)) {
    // A group the disc does not hold registers nothing; the disc is not
    // broken for it.
    const bool missingBefore = *GetMissingDiscFile() != '\0';
    // A missing-file name recorded before this open is kept; one that this open added is cleared.
    if (!reader_.Open(path)) {
      if (!missingBefore) ClearMissingDiscFile();
    } else if (reader_.GetSize() == 0 || reader_.GetSize() > kBufferSize) {
      std::fprintf(stderr, "SE bank %s: %u bytes do not fit the loader's %u\n", path, reader_.GetSize(), kBufferSize);
      reader_.Close();
    } else if (reader_.Read(buffer_, reader_.GetSize())) {
      size_ = reader_.GetSize();
    } else {
      reader_.Close();
    }
  }
  return true;
}

bool CMSeBankLoader::WaitRead() { return reader_.IsReadDone(); }

bool CMSeBankLoader::Register() {
  const bool read = size_ > 0 && reader_.GetHandle() && reader_.GetHandle()->IsDone();
  // An Unload during the read has set current_ to kNone, and the bytes are then dropped.
  if (read && current_ < kNone) target_->LoadSeGroupFromMemory(current_, buffer_, size_);
  reader_.Close();
  size_ = 0;
  step_ = 0;
  // False, because Step would otherwise raise the step_ just reset.
  return false;
}
