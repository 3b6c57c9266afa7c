// The load manager's queue and its step table, and the load tasks.
#include "graphics/CMLoadMng.h"

#include <cstdio>
#include <cstring>

#include "core/CMArchive.h"
#include "core/CMFileMng.h"
#include "core/CMHeapMng.h"
#include "core/Lzs.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "platform/Files.h"

namespace {

// Loads queued tasks one after another through a numbered step table, turning each named file into
// a package and, when wanted, a companion file into pictures. Run carries on from step_: a step
// that returns 1 leads to the next, one that returns 0 leaves the rest for a later call. Steps
// pass file name, sizes and read position to each other through the manager's fields, so they
// depend on the table's order. A task that finishes, fails or is destroyed leaves the queue
// through Unlink.
CMLoadMngImp* g_loadMng = nullptr;
CMLoadPictureHooks g_pictureHooks;

CMPictureList* LoadPictures(CMPackage* chain, int mode) {
  if (g_pictureHooks.load) return g_pictureHooks.load(chain, mode);
  auto* list = new CMPictureList;
  if (mode == 2)
    list->LoadPackageVramReset(chain);
  else if (mode == 1)
    list->LoadPackageVramAppend(chain);
  else
    list->LoadPackage(chain);
  return list;
}

// The load hook decides who made the list, so the hooks must not change while a task holds
// pictures. With a load hook but no release hook the pointer is only cleared.
void ReleasePictures(CMPictureList*& list) {
  if (!list) return;
  if (!g_pictureHooks.load)
    delete list;
  else if (g_pictureHooks.release)
    g_pictureHooks.release(list);
  list = nullptr;
}

// True only when the file is certainly not there, so that waiting for it
// would stall the queue for ever; a table not loaded yet is worth a retry.
bool FileIsAbsent(const char* name) {
  CMFileMngImp* files = GetFileMng();
  if (!files) return false;
  if (files->GetHandleKind() == kHandleKindHost) {
    const char* full = files->MakeFullPath(name);
    hostfs::Stat st;
    return !full || hostfs::Getstat(full, &st) == hostfs::kErrNoEntry;
  }
  CMArchiveToc* toc = files->GetArchiveToc();
  if (!toc || toc->GetEntryCount() == 0) return false;
  const char* relative = files->MakePath(name);
  return !relative || !toc->Find(relative);
}

}  // namespace

CMLoadMng* GetLoadMng() { return g_loadMng; }
void SetLoadPictureHooks(const CMLoadPictureHooks& hooks) { g_pictureHooks = hooks; }

// ---- tasks ----

CMLoadTaskImp::~CMLoadTaskImp() {
  // Unlinking closes the reader when this task is the current one; only then may Reset free the
  // buffer that a read could still be filling.
  if (owner_) owner_->Unlink(this);
  Reset();
}

bool CMLoadTaskImp::Enqueue(const char* name, CMLoadTaskImp* parent) {
  return g_loadMng && g_loadMng->Enqueue(this, name, parent);
}

// For tasks outside the queue only, since the steps still need the name, parent and data of a
// queued one. Options go back to their defaults, so set them after this call.
void CMLoadTaskImp::Reset() {
  delete package_;
  package_ = nullptr;
  ReleasePictures(pictures_);
  if (data_) GetHeapMng()->Free(data_);
  data_ = nullptr;
  done_ = 0;
  failed_ = 0;
  loadTextures_ = 1;
  loadToVram_ = 1;
  resetVram_ = 0;
  parent_ = nullptr;
  name_[0] = '\0';
}

// ---- manager ----

// The step table: 2 to 10 serve the texture companion, 13 to 18 the main file.
int CMLoadMngImp::RunStep(int step) {
  switch (step) {
    case 0: return StepHasTask();
    case 1: return StepMakeTextureName();
    case 2: case 13: return StepOpen();
    case 3: case 6: case 14: case 16: return StepWait();
    case 4: return StepUseLowMemory();
    case 5: case 15: return StepAllocateAndRead();
    case 7: case 17: return StepDecode();
    case 8: case 18: return StepMakePackage();
    case 9: return StepLoadPictures();
    case 10: return StepReleaseData();
    case 11: return StepUseHighMemory();
    case 12: return StepTakeName();
    default: return StepFinish();
  }
}

CMLoadMngImp::CMLoadMngImp() {
  head_.next_ = &end_;
  end_.prev_ = &head_;
  if (!g_loadMng) g_loadMng = this;
}

CMLoadMngImp::~CMLoadMngImp() {
  reader_.Close();
  while (CMLoadTaskImp* task = Current()) Unlink(task);
  if (g_loadMng == this) g_loadMng = nullptr;
}

CMLoadTaskImp* CMLoadMngImp::CreateTask(const char* name, CMLoadTaskImp* parent) {
  auto* task = new CMLoadTaskImp;
  if (!Enqueue(task, name, parent)) {
    delete task;
    return nullptr;
  }
  return task;
}

// parent is followed again when the package is made, so it must live that long; queued earlier
// than this task, it has finished by then.
bool CMLoadMngImp::Enqueue(CMLoadTaskImp* task, const char* name, CMLoadTaskImp* parent) {
  if (!task || task->owner_) return false;
  if (!name || std::strlen(name) >= kLoadTaskNameSize) {
    std::fprintf(stderr, "ERROR LOAD: a load task needs a name of at most 35 characters: %.40s\n", name ? name : "(null)");
    return false;
  }
  std::memcpy(task->name_, name, std::strlen(name) + 1);
  task->parent_ = parent;
  task->prev_ = tail_;
  task->next_ = tail_->next_;
  tail_->next_->prev_ = task;
  tail_->next_ = task;
  tail_ = task;
  task->owner_ = this;
  ++count_;
  return true;
}

// Taking out a waiting task leaves the running load alone. A buffer already allocated for the
// current task stays with it until Reset or its destructor.
void CMLoadMngImp::Unlink(CMLoadTaskImp* task) {
  if (!task || task->owner_ != this) return;
  if (task == Current() && step_ != 0) {
    // Its reader may still be filling the task's buffer.
    reader_.Close();
    step_ = 0;
    lowMemory_ = 0;
  }
  task->prev_->next_ = task->next_;
  task->next_->prev_ = task->prev_;
  if (tail_ == task) tail_ = task->prev_;
  task->prev_ = task->next_ = nullptr;
  task->owner_ = nullptr;
  --count_;
}

void CMLoadMngImp::Run() {
  while (RunStep(step_) != 0) ++step_;
}

// Returns 0 so that a step can end with it and Run stops; the next call starts the next task at
// step 0. A companion that fails ends the whole task before its main file is tried.
int CMLoadMngImp::Fail(const char* why) {
  CMLoadTaskImp* task = Current();
  std::fprintf(stderr, "ERROR LOAD %s: %s\n", fileName_, why);
  reader_.Close();
  if (task) {
    delete task->package_;
    task->package_ = nullptr;
    ReleasePictures(task->pictures_);
    if (task->data_) GetHeapMng()->Free(task->data_);
    task->data_ = nullptr;
    task->failed_ = 1;
    task->done_ = 1;
    Unlink(task);
  }
  step_ = 0;
  lowMemory_ = 0;
  return 0;
}

int CMLoadMngImp::StepHasTask() { return count_ > 0 ? 1 : 0; }

int CMLoadMngImp::StepMakeTextureName() {
  CMLoadTaskImp* task = Current();
  if (!task->loadTextures_) {
    // Run adds one, so the next step is 12, StepTakeName. Step 11 can be skipped because
    // lowMemory_ is already 0 here.
    step_ = 11;
    return 1;
  }
  const char* cut = std::strstr(task->name_, ".lzs");
  int stem = cut ? static_cast<int>(cut - task->name_) : static_cast<int>(std::strlen(task->name_));
  // The name is cut at the first .lzs: map01.lzs gives map01_tex.lzs, and so does map01. The
  // longest name, 35 characters, grows to 43 and still fits fileName_.
  std::snprintf(fileName_, sizeof fileName_, "%.*s_tex.lzs", stem, task->name_);
  return 1;
}

int CMLoadMngImp::StepOpen() {
  if (!reader_.Open(fileName_)) return FileIsAbsent(fileName_) ? Fail("no such file") : 0;
  fileSize_ = bufferSize_ = reader_.GetSize();
  decompressedSize_ = 0;
  if (std::strstr(fileName_, ".lzs")) {
    // The read fills decompressedSize_ in the background, so the value must not be used before
    // StepWait has passed.
    if (fileSize_ < 4 || !reader_.Read(&decompressedSize_, 4)) return Fail("too short for an LZS file");
  } else {
    ++step_;  // nothing to wait for
  }
  return 1;
}

int CMLoadMngImp::StepWait() { return reader_.IsReadDone() ? 1 : 0; }

int CMLoadMngImp::StepUseLowMemory() {
  lowMemory_ = 1;
  return 1;
}

int CMLoadMngImp::StepAllocateAndRead() {
  CMLoadTaskImp* task = Current();
  reader_.Close();
  // Opening again goes back to the start of the file, whose first four bytes were already read.
  // Nothing is allocated yet, so a refused open can simply be tried again on the next Run.
  if (!reader_.Open(fileName_)) return 0;
  if (decompressedSize_) {
    bufferSize_ = LzsInPlaceBufferSize(decompressedSize_, fileSize_);
    if (bufferSize_ == 0) return Fail("compressed file does not fit its decoding buffer");
  }
  auto* buffer = static_cast<uint8_t*>(GetHeapMng()->Alloc(bufferSize_ ? bufferSize_ : 1, 16, lowMemory_ ? 1 : 0));
  if (!buffer) return Fail("out of memory");
  task->data_ = buffer;
  // Packed data sits at the end of the buffer so that decoding can fill it from the front: a
  // 400-byte file in a 1100-byte buffer starts at 700.
  readPosition_ = decompressedSize_ ? buffer + (bufferSize_ - fileSize_) : buffer;
  if (!reader_.Read(readPosition_, fileSize_)) return Fail("read failed");
  return 1;
}

int CMLoadMngImp::StepDecode() {
  reader_.Close();
  if (decompressedSize_) {
    CMLoadTaskImp* task = Current();
    if (LzsDecode(readPosition_, fileSize_, task->data_, bufferSize_) == kLzsError) return Fail("bad LZS data");
  }
  return 1;
}

int CMLoadMngImp::StepMakePackage() {
  CMLoadTaskImp* task = Current();
  delete task->package_;
  CMPackage* parent = task->parent_ ? task->parent_->GetPackage() : nullptr;
  uint32_t size = decompressedSize_ ? decompressedSize_ : fileSize_;
  // The package only wraps data_ without owning it, so the buffer must outlive the package and is
  // freed by the task's own code.
  task->package_ = new CMPackage(task->data_, size, parent, 1);
  return 1;
}

int CMLoadMngImp::StepLoadPictures() {
  CMLoadTaskImp* task = Current();
  ReleasePictures(task->pictures_);
  int mode = task->resetVram_ ? 2 : (task->loadToVram_ ? 1 : 0);
  task->pictures_ = LoadPictures(task->package_, mode);
  return 1;
}

int CMLoadMngImp::StepReleaseData() {
  CMLoadTaskImp* task = Current();
  delete task->package_;
  task->package_ = nullptr;
  GetHeapMng()->Free(task->data_);
  task->data_ = nullptr;
  return 1;
}

int CMLoadMngImp::StepUseHighMemory() {
  lowMemory_ = 0;
  return 1;
}

int CMLoadMngImp::StepTakeName() {
  std::snprintf(fileName_, sizeof fileName_, "%s", Current()->name_);
  return 1;
}

// Returning 0 ends this Run even when more tasks wait, so one call finishes at most one task. The
// package and data stay with the task.
int CMLoadMngImp::StepFinish() {
  CMLoadTaskImp* task = Current();
  task->done_ = 1;
  Unlink(task);
  step_ = 0;
  return 0;
}
