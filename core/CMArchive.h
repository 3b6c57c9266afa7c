// The archive "REZOZIZ.ODO": its table of contents maps '/'-separated paths
// to the start sector and byte size of every file inside it.
#pragma once

#include <cstdint>

class CMFileMng;

inline constexpr const char* kArchiveName = "REZOZIZ.ODO";
inline constexpr uint32_t kArchiveHeaderSize = 16;
inline constexpr uint32_t kArchiveSectorSize = 2048;
inline constexpr uint32_t kArchiveMaxEntries = 65535;

// One 32-byte entry, laid out exactly as in the file (little-endian host).
struct ArchiveTocEntry {
  char name[24];    // one path component, NUL-terminated
  uint32_t sector;  // start sector; 0 marks a directory
  union {
    uint32_t size;  // file: byte size
    struct {
      uint16_t first;  // directory: index of the first child
      uint16_t count;  // directory: number of consecutive children
    } dir;
  };
  bool IsDir() const { return sector == 0; }
};
static_assert(sizeof(ArchiveTocEntry) == 32);

// Result of checking a table of contents image.
enum class ArchiveTocCheck : uint8_t { kOk, kTooShort, kTooManyEntries, kBadRoot, kBadChildren, kBadName };
const char* ArchiveTocCheckText(ArchiveTocCheck c);

// Checks the header and entries of an archive image of `size` bytes (at least
// the header and the entries must be present); outputs the counts when valid.
ArchiveTocCheck CheckArchiveToc(const uint8_t* image, uint64_t size, uint16_t* entryCount, uint16_t* rootCount);

class CMArchiveToc {
 public:
  virtual ~CMArchiveToc();
  // 1 when the table is loaded. The archive is retried while reading fails;
  // a missing archive or an invalid table gives 0 with a message.
  virtual uint32_t Load(bool skipRebase) = 0;
  // Makes the file sectors absolute disc sectors; 0 on failure.
  virtual uint32_t Rebase() = 0;

  // The entry of a file, or null (directories, unknown names, paths of 80
  // characters or more).
  const ArchiveTocEntry* Find(const char* path) const;

  // Takes a copy of a table image that has passed CheckArchiveToc (tests,
  // tools); false when it does not pass.
  bool Assign(const uint8_t* image, uint64_t size);
  void Release();

  uint16_t GetEntryCount() const { return entryCount_; }
  uint16_t GetRootCount() const { return rootCount_; }
  const ArchiveTocEntry* GetEntries() const { return entries_; }
  const char* GetArchivePath() const { return archivePath_; }

 protected:
  explicit CMArchiveToc(CMFileMng* owner) : owner_(owner) {}

  CMFileMng* owner_;
  uint16_t entryCount_ = 0;
  uint16_t rootCount_ = 0;
  ArchiveTocEntry* entries_ = nullptr;
  char archivePath_[64] = {};
};

class CMArchiveTocPsp final : public CMArchiveToc {
 public:
  explicit CMArchiveTocPsp(CMFileMng* owner) : CMArchiveToc(owner) {}
  uint32_t Load(bool skipRebase) override;
  uint32_t Rebase() override;
  // Adds `base` to every file entry's sector (directories stay 0).
  void AddSectorBase(uint32_t base);
};
