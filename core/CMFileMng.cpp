// The file manager: device paths, the handle pool, the open-handle list that
// is serviced once per frame, and the disc drive's activation.
#include "core/CMFileMng.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/CMFileHandle.h"
#include "platform/Files.h"
#include "platform/Threads.h"

namespace {

// Turns a file name into a device path or an archive table entry, opens one of three kinds of
// handle for it, and lists each opened handle so that Service can step the reads in open order.
// The mode given to CreateFileMng fixes both the path prefix and the handle kind. In the two
// archive modes Mount has to run before Open, because it loads the table that Open searches. One
// path buffer is shared by these lookups, so each new path overwrites the last.
CMFileMngImp* g_fileMng = nullptr;
char g_missingDiscFile[kFilePathSize] = "";
char g_badDiscFile[kFilePathSize + 96] = "";

constexpr uint16_t kOpenGrowth = 16;

// Asks for the drive's error state only while a disc is present and the drive is still
// initialising; once the ready or initialised bit is set it does nothing.
int OnUmdEvent(int /*count*/, uint32_t state, void* /*common*/) {
  bool settled = state & (hostfs::kDriveReady | hostfs::kDriveInitialised);
  if (!settled && (state & hostfs::kDriveInitialising) && (state & hostfs::kDrivePresent)) hostfs::UmdGetErrorStat();
  return 0;
}

uint32_t KindForMode(uint32_t mode) {
  switch (mode) {
    case kFileModeDisc: return kHandleKindUmd;
    case kFileModeHostArchive: return kHandleKindArchive;
    default: return kHandleKindHost;
  }
}

}  // namespace

const char* FileModePrefix(uint32_t mode) { return mode == kFileModeDisc ? "disc0:/PSP_GAME/USRDIR/" : "host0:../disc/psp/"; }

CMFileMngImp::CMFileMngImp(uint32_t mode) : mode_(mode), toc_(this) {
  // If this allocation fails the capacity is 0, so the first AddOpenHandle finds the list full and
  // allocates it then.
  openHandles_ = new (std::nothrow) CMFileHandle*[kFileHandleCount];
  openCapacity_ = openHandles_ ? kFileHandleCount : 0;
  handleKind_ = KindForMode(mode);
  // Every element can hold any handle class, so no kind can overrun it.
  pool_.Create(static_cast<uint32_t>(kMaxFileHandleSize), kFileHandleCount);
}

CMFileMngImp::~CMFileMngImp() {
  toc_.Release();
  // Only the storage goes here: handles still in the list are neither closed nor deleted.
  pool_.FreeStorage();
  delete[] openHandles_;
}

bool CMFileMngImp::IsHost() { return mode_ == kFileModeHostArchive || mode_ == kFileModeHostLoose; }

char* CMFileMngImp::PutName(const char* name) {
  // The sum must stay below 64 to leave room for the terminator. With the 23-character disc prefix
  // and an empty base path, a name of 40 characters fits (63) and one of 41 is refused (64).
  if (!name || baseLength_ + std::strlen(name) >= kFilePathSize) {
    // The precision limits the output to the base path, since the buffer may still hold an earlier
    // name behind it.
    std::fprintf(stderr, "ERROR: path too long: %.*s%s\n", static_cast<int>(baseLength_), path_, name ? name : "(null)");
    return nullptr;
  }
  std::snprintf(path_ + baseLength_, kFilePathSize - baseLength_, "%s", name);
  return path_;
}

// Skips the device prefix, leaving the base directory plus name, the form Open looks up in the
// table of contents.
char* CMFileMngImp::MakePath(const char* name) {
  char* p = PutName(name);
  return p ? p + prefixLength_ : nullptr;
}

char* CMFileMngImp::MakeFullPath(const char* name) { return PutName(name); }

char* CMFileMngImp::GetArchivePath() { return const_cast<char*>(toc_.GetArchivePath()); }

void CMFileMngImp::AddOpenHandle(CMFileHandle* handle) {
  // A full list grows by 16 entries, for example from 4 to 20, and the old array is released only
  // after its entries are copied.
  if (openCount_ == openCapacity_) {
    auto* grown = new (std::nothrow) CMFileHandle*[openCapacity_ + kOpenGrowth];
    if (!grown) {
      // Unlisted, the read would never be serviced: refuse the open instead.
      std::fprintf(stderr, "ERROR: no memory for the open-handle list\n");
      handle->Close();
      return;
    }
    std::copy(openHandles_, openHandles_ + openCount_, grown);
    delete[] openHandles_;
    openHandles_ = grown;
    openCapacity_ = static_cast<uint16_t>(openCapacity_ + kOpenGrowth);
  }
  openHandles_[openCount_++] = handle;
}

void CMFileMngImp::ForgetHandle(CMFileHandle* handle) {
  for (uint16_t i = 0; i < openCount_; ++i) {
    if (openHandles_[i] == handle) {
      // Closes the gap by shifting the later entries down, so open order survives: forgetting B in
      // A, B, C leaves A, C. A handle that is not listed changes nothing.
      std::copy(openHandles_ + i + 1, openHandles_ + openCount_, openHandles_ + i);
      --openCount_;
      return;
    }
  }
}

void CMFileMngImp::Service() {
  // Reads are served strictly in open order; a handle with no read started
  // is passed over so that it cannot hold up the ones behind it.
  uint16_t i = 0;
  while (i < openCount_) {
    CMFileHandle* h = openHandles_[i];
    if (h->GetStep() == 0 && !h->IsDone()) {
      ++i;
      continue;
    }
    h->RunStep();
    // An unfinished read ends the pass, so handles behind it wait. A finished one is removed,
    // which moves its successor to index i, so i must not advance.
    if (!h->IsDone()) return;
    ForgetHandle(h);
  }
}

// The base constructor has already set mode_, which SetBasePath needs to choose the prefix; this
// call makes the path buffer usable before the first Open.
CMFileMngPsp::CMFileMngPsp(uint32_t mode) : CMFileMngImp(mode) { SetBasePath(""); }

CMFileMngPsp::~CMFileMngPsp() {
  if (mode_ == kFileModeDisc && umdCallback_ >= 0) {
    hostfs::UmdUnRegisterCallback(umdCallback_);
    threads::DeleteCallback(umdCallback_);
    hostfs::UmdDeactivate(2, "disc0:");
  }
}

int32_t CMFileMngPsp::ActivateUmd() {
  umdCallback_ = threads::CreateCallback("vosk", OnUmdEvent, nullptr);
  if (umdCallback_ < 0) return umdCallback_;
  int r = hostfs::UmdRegisterCallback(umdCallback_);
  if (r < 0) return r;
  // With no disc in the drive this blocks until one is inserted, before activation is tried.
  if (!hostfs::UmdCheckMedium()) hostfs::UmdWaitDriveStat(hostfs::kDrivePresent);
  r = hostfs::UmdActivate(1, "disc0:");
  if (r < 0) {
    hostfs::UmdUnRegisterCallback(umdCallback_);
    threads::DeleteCallback(umdCallback_);
    // Back to -1, so the destructor does not unregister and delete the callback a second time.
    umdCallback_ = -1;
    return r;
  }
  hostfs::UmdWaitDriveStat(hostfs::kDriveReady);
  return 0;
}

uint32_t CMFileMngPsp::Mount() {
  if (mode_ == kFileModeDisc) ActivateUmd();
  // Loose files are opened by name, so this mode needs no table of contents.
  if (mode_ == kFileModeHostLoose) return kFileModeHostLoose;
  return toc_.Load(IsHost());
}

void CMFileMngPsp::SetBasePath(const char* dir) {
  int n = std::snprintf(path_, kFilePathSize, "%s", FileModePrefix(mode_));
  prefixLength_ = static_cast<uint32_t>(n);
  size_t len = std::strlen(dir);
  if (prefixLength_ + len >= kFilePathSize) {
    std::fprintf(stderr, "ERROR: base path too long: %s\n", dir);
    // A directory that is too long is dropped whole, leaving just the device prefix as the base
    // path.
    len = 0;
  }
  // Only the directory has its slashes turned into backslashes; names added later are copied as
  // they are. No separator is inserted either, so "data" followed by "a.bin" gives "dataa.bin".
  for (size_t i = 0; i < len; ++i) path_[prefixLength_ + i] = dir[i] == '/' ? '\\' : dir[i];
  baseLength_ = prefixLength_ + static_cast<uint32_t>(len);
  path_[baseLength_] = 0;
}

CMFileHandle* CMFileMngPsp::Open(const char* name) {
  CMFileHandle* handle = nullptr;
  bool open = false;
  if (handleKind_ == kHandleKindHost) {
    auto* h = new CMFileHandleHost;
    if (h) open = h->Open(name);
    handle = h;
  } else {
    const char* rel = MakePath(name);
    const ArchiveTocEntry* entry = rel ? toc_.Find(rel) : nullptr;
    // Keeps the first miss only, until it is cleared. A name too long for the path buffer also
    // counts as a miss, because rel is then null.
    if (!entry && !g_missingDiscFile[0] && name)
      std::snprintf(g_missingDiscFile, sizeof g_missingDiscFile, "%s", *name ? name : "(empty path)");
    if (handleKind_ == kHandleKindUmd) {
      auto* h = new CMFileHandleUmd;
      if (h) open = h->Open(entry);
      // The entry exists but the handle did not open, so the file is recorded as unreadable rather
      // than missing.
      if (h && entry && !open) NoteBadDiscFile(name, h->GetError());
      handle = h;
    } else {
      auto* h = new CMFileHandleArchive;
      if (h) open = h->Open(entry);
      handle = h;
    }
  }
  if (open) AddOpenHandle(handle);
  if (!handle || !handle->IsOpen()) std::fprintf(stderr, "ERROR FILE OPEN %s\n", name ? name : "(null)");
  if (!handle) std::fprintf(stderr, "ERROR: all %u file handles are in use\n", kFileHandleCount);
  return handle;
}

bool SetUpFileDevices(const std::string& disc, const std::string& host, const std::string& ms) {
  hostfs::SetHostRoot(host.empty() ? "./host" : host);
  hostfs::SetMsRoot(ms);  // empty: the default, made by the first save
  if (disc.empty()) return true;
  if (!hostfs::SetDisc(disc)) return false;
  const char* kind = hostfs::DiscIsImage() ? "image" : "folder";
  std::string archive = std::string(FileModePrefix(kFileModeDisc)) + kArchiveName;
  hostfs::Stat st;
  if (hostfs::Getstat(archive.c_str(), &st) < 0 || st.isDir) {
    std::fprintf(stderr, "vosk: disc %s %s has no PSP_GAME/USRDIR/%s\n", kind, disc.c_str(), kArchiveName);
    return false;
  }
  // The header read goes the way the game's will, so a disc whose archive
  // cannot be read stops here rather than in an endless retry.
  int fd = hostfs::Open(archive.c_str(), hostfs::kOpenRead, 0);
  uint8_t header[kArchiveHeaderSize];
  // A failed open passes its negative code on as the read result, so both failures share the
  // report below.
  int got = fd >= 0 ? hostfs::Read(fd, header, sizeof header) : fd;
  if (fd >= 0) hostfs::Close(fd);
  if (got < 0) {
    std::fprintf(stderr, "vosk: disc %s %s: cannot read PSP_GAME/USRDIR/%s: %s\n", kind, disc.c_str(), kArchiveName,
                 hostfs::ErrorText(got));
    return false;
  }
  return true;
}

CMFileMngImp* CreateFileMng(uint32_t mode) {
  // Checked before the old manager is destroyed, so an unknown mode leaves the current one in
  // place.
  if (mode != kFileModeDisc && mode != kFileModeHostArchive && mode != kFileModeHostLoose) return nullptr;
  DestroyFileMng();
  g_fileMng = new (std::nothrow) CMFileMngPsp(mode);
  return g_fileMng;
}

CMFileMngImp* GetFileMng() { return g_fileMng; }

const char* GetMissingDiscFile() { return g_missingDiscFile; }
// Clears the unreadable-file record as well as the missing one.
void ClearMissingDiscFile() {
  g_missingDiscFile[0] = 0;
  g_badDiscFile[0] = 0;
}

void NoteBadDiscFile(const char* name, int result) {
  // The first failure is kept; later ones are ignored until ClearMissingDiscFile.
  if (g_badDiscFile[0]) return;
  std::snprintf(g_badDiscFile, sizeof g_badDiscFile, "%s: %s", name && *name ? name : "(empty path)",
                hostfs::ErrorText(result));
}

const char* GetBadDiscFile() { return g_badDiscFile; }

void DestroyFileMng() {
  delete g_fileMng;
  g_fileMng = nullptr;
}
