// The file manager: the one way the game reaches files. It builds device
// paths, opens handles from a pool of four and advances their reads once per
// frame, on the game disc by raw sectors through the archive's table.
#pragma once

#include <cstdint>
#include <string>

#include "core/CMArchive.h"
#include "core/CMMemPool.h"

class CMFileHandle;

enum CMFileMode : uint32_t {
  kFileModeDisc = 1,       // game disc: raw sectors through the table of contents
  kFileModeHostArchive = 3,  // development host holding the archive file
  kFileModeHostLoose = 4,    // development host holding the loose files
};

enum CMFileHandleKind : uint32_t {
  kHandleKindUmd = 0,
  kHandleKindArchive = 1,
  kHandleKindHost = 2,
};

inline constexpr uint32_t kFilePathSize = 64;
inline constexpr uint32_t kFileHandleCount = 4;

class CMFileMng {
 public:
  virtual ~CMFileMng() = default;
  // Modes 1 and 3: 1 with the table of contents loaded, 0 when the archive is
  // missing or invalid (reported). Mode 4: 4.
  virtual uint32_t Mount() = 0;
  virtual bool IsHost() = 0;
  virtual void SetBasePath(const char* dir) = 0;
  // Both point into the shared path buffer, valid until the next request;
  // null when the path does not fit the 64-byte buffer (reported).
  virtual char* MakePath(const char* name) = 0;
  virtual char* MakeFullPath(const char* name) = 0;
  // Null when the pool is exhausted; otherwise a handle the caller tests with
  // IsOpen and deletes when it did not open.
  virtual CMFileHandle* Open(const char* name) = 0;
  virtual void ForgetHandle(CMFileHandle* handle) = 0;
  virtual void Service() = 0;
  virtual char* GetArchivePath() = 0;
  virtual CMArchiveTocPsp* GetArchiveToc() = 0;
};

class CMFileMngImp : public CMFileMng {
 public:
  ~CMFileMngImp() override;
  bool IsHost() override;
  char* MakePath(const char* name) override;
  char* MakeFullPath(const char* name) override;
  void ForgetHandle(CMFileHandle* handle) override;
  void Service() override;
  char* GetArchivePath() override;

  void* AllocFileHandle() { return pool_.Take(); }
  void FreeFileHandle(void* p) { pool_.Give(p); }

  uint32_t GetMode() const { return mode_; }
  uint32_t GetHandleKind() const { return handleKind_; }
  uint16_t GetOpenCount() const { return openCount_; }
  CMFileHandle* GetOpenHandle(uint16_t i) const { return i < openCount_ ? openHandles_[i] : nullptr; }

 protected:
  explicit CMFileMngImp(uint32_t mode);
  // Appends behind the base path; null when it does not fit.
  char* PutName(const char* name);
  void AddOpenHandle(CMFileHandle* handle);

  uint32_t mode_;
  uint32_t handleKind_ = 0;
  uint32_t prefixLength_ = 0;
  uint32_t baseLength_ = 0;
  char path_[kFilePathSize] = {};
  uint16_t openCount_ = 0;
  uint16_t openCapacity_ = 0;
  CMFileHandle** openHandles_ = nullptr;
  CMFixedPool pool_;
  int32_t umdCallback_ = -1;
  CMArchiveTocPsp toc_;
};

class CMFileMngPsp final : public CMFileMngImp {
 public:
  explicit CMFileMngPsp(uint32_t mode);
  ~CMFileMngPsp() override;
  uint32_t Mount() override;
  void SetBasePath(const char* dir) override;
  CMFileHandle* Open(const char* name) override;
  CMArchiveTocPsp* GetArchiveToc() override { return &toc_; }

 private:
  int32_t ActivateUmd();
};

// The device prefix of a mode ("disc0:/PSP_GAME/USRDIR/", "host0:../disc/psp/").
const char* FileModePrefix(uint32_t mode);

// Points the host devices at the program's folders (empty: the defaults,
// "./host" and the memory stick under the user's data folder) and, when a
// disc is given, checks that it opens and holds the archive; false with a
// message otherwise, and the program stops.
bool SetUpFileDevices(const std::string& disc, const std::string& host, const std::string& ms);

CMFileMngImp* CreateFileMng(uint32_t mode);
CMFileMngImp* GetFileMng();
void DestroyFileMng();

// The first path an open looked for in the archive and did not find (empty:
// none yet), so the program can end a run on a broken disc instead of
// waiting for a file that will never come.
const char* GetMissingDiscFile();
void ClearMissingDiscFile();
// The first disc file that is there but cannot be read (its data lies past
// the end of the disc, it is unreadable): "name: reason", empty when none.
// Asking again would never bring it, so the program ends the run on it too.
void NoteBadDiscFile(const char* name, int result);
const char* GetBadDiscFile();
