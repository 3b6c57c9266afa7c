// The archive's table of contents: checked once at mount and searched by
// path for every disc file the game opens.
#include "core/CMArchive.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/CMFileMng.h"
#include "platform/Files.h"

namespace {

// Turns a raw archive image into a table of entries that can be searched by path. Load opens the
// archive and hands it to ReadToc, which checks the header alone, then the header with its
// entries, and passes the image to Assign. Assign runs CheckArchiveToc itself, so no table is
// installed unchecked. Sectors start out relative to the archive; Load then shifts them by the
// archive's own disc position unless told to skip that.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The component is `len` characters; a stored name holds at most 23.
bool NameIs(const ArchiveTocEntry& e, const char* comp, size_t len) {
  // The zero test at len rejects a longer stored name, so "DAT" does not match "DATA"; a shorter
  // one fails in the loop, where its terminator meets a real character.
  if (len >= sizeof e.name || e.name[len] != 0) return false;
  for (size_t i = 0; i < len; ++i) {
    if (Lower(e.name[i]) != Lower(comp[i])) return false;
  }
  return true;
}

}  // namespace

const char* ArchiveTocCheckText(ArchiveTocCheck c) {
  switch (c) {
    case ArchiveTocCheck::kOk: return "valid";
    case ArchiveTocCheck::kTooShort: return "file shorter than its table of contents";
    case ArchiveTocCheck::kTooManyEntries: return "more than 65535 entries";
    case ArchiveTocCheck::kBadRoot: return "root count larger than the entry count";
    case ArchiveTocCheck::kBadChildren: return "a directory's children lie past the last entry";
    case ArchiveTocCheck::kBadName: return "a name is not terminated within 24 bytes";
  }
  return "?";
}

ArchiveTocCheck CheckArchiveToc(const uint8_t* image, uint64_t size, uint16_t* entryCount, uint16_t* rootCount) {
  // Must come first: the header fields are read, and the header size subtracted below, on the
  // strength of it.
  if (size < kArchiveHeaderSize) return ArchiveTocCheck::kTooShort;
  uint32_t count = Get32(image + 12);
  uint16_t roots = Get16(image + 8);
  if (count > kArchiveMaxEntries) return ArchiveTocCheck::kTooManyEntries;
  if (size - kArchiveHeaderSize < uint64_t{count} * sizeof(ArchiveTocEntry)) return ArchiveTocCheck::kTooShort;
  if (roots > count) return ArchiveTocCheck::kBadRoot;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = image + kArchiveHeaderSize + i * sizeof(ArchiveTocEntry);
    if (!std::memchr(e, 0, 24)) return ArchiveTocCheck::kBadName;
    // Only directories have a child range; in a file entry the same four bytes are the size. A
    // range with first 10 and count 5 needs at least 15 entries.
    if (Get32(e + 24) == 0 && uint32_t{Get16(e + 28)} + Get16(e + 30) > count) return ArchiveTocCheck::kBadChildren;
  }
  if (entryCount) *entryCount = static_cast<uint16_t>(count);
  if (rootCount) *rootCount = roots;
  return ArchiveTocCheck::kOk;
}

CMArchiveToc::~CMArchiveToc() { Release(); }

void CMArchiveToc::Release() {
  delete[] entries_;
  entries_ = nullptr;
  entryCount_ = rootCount_ = 0;
}

// The new table is allocated before the old one is released, so a failed check or allocation
// leaves the current table in place.
bool CMArchiveToc::Assign(const uint8_t* image, uint64_t size) {
  uint16_t count = 0, roots = 0;
  if (CheckArchiveToc(image, size, &count, &roots) != ArchiveTocCheck::kOk) return false;
  auto* entries = new (std::nothrow) ArchiveTocEntry[count ? count : 1];
  if (!entries) return false;
  Release();
  std::memcpy(entries, image + kArchiveHeaderSize, count * sizeof(ArchiveTocEntry));
  entries_ = entries;
  entryCount_ = count;
  rootCount_ = roots;
  return true;
}

// Takes one path component per pass, starting with the root entries at index 0. For "a/b", a hit
// on directory a with first 4 and count 2 makes the next pass look for b in entries 4 and 5. The
// case of A to Z is ignored.
const ArchiveTocEntry* CMArchiveToc::Find(const char* path) const {
  if (!path || !entries_) return nullptr;
  char work[80];
  size_t len = strnlen(path, sizeof work);
  if (len == sizeof work) return nullptr;
  std::memcpy(work, path, len + 1);

  const char* rest = work;
  uint32_t first = 0, count = rootCount_;
  for (;;) {
    size_t compLen = std::strcspn(rest, "/\\");
    // An empty component names nothing; matching it against an empty stored
    // name would walk a directory cycle forever.
    if (compLen == 0) return nullptr;
    const ArchiveTocEntry* hit = nullptr;
    for (uint32_t i = first; i < first + count && i < entryCount_; ++i) {
      if (NameIs(entries_[i], rest, compLen)) {
        hit = &entries_[i];
        break;
      }
    }
    if (!hit) return nullptr;
    if (!hit->IsDir()) return hit;
    rest += compLen;
    // At the end of the path rest stays on the NUL, so a path that stops at a directory yields an
    // empty component next and returns null.
    if (*rest) ++rest;
    first = hit->dir.first;
    count = hit->dir.count;
  }
}

namespace {

enum class ReadResult { kLoaded, kRetry, kBad };

// One attempt at reading the header and entries from an open archive.
ReadResult ReadToc(CMArchiveToc& toc, int fd, const char* path) {
  uint8_t header[kArchiveHeaderSize];
  int got = hostfs::Read(fd, header, sizeof header);
  if (got < 0) return ReadResult::kRetry;
  // Given just these 16 bytes, a header that announces entries comes back as too short, which is
  // the cue to read the table. One with no entries and no roots is already valid.
  ArchiveTocCheck check = CheckArchiveToc(header, static_cast<uint32_t>(got), nullptr, nullptr);
  bool assigned = false;
  if (got == static_cast<int>(sizeof header) && check == ArchiveTocCheck::kTooShort) {
    // The header is whole: the entries follow it.
    uint64_t tableBytes = kArchiveHeaderSize + uint64_t{Get32(header + 12)} * sizeof(ArchiveTocEntry);
    auto* image = new (std::nothrow) uint8_t[tableBytes];
    if (!image) return ReadResult::kRetry;
    std::memcpy(image, header, sizeof header);
    int body = hostfs::Read(fd, image + kArchiveHeaderSize, static_cast<uint32_t>(tableBytes - kArchiveHeaderSize));
    if (body >= 0) {
      // Counts the bytes actually read, so a table cut short is reported as damaged and not
      // retried.
      check = CheckArchiveToc(image, kArchiveHeaderSize + static_cast<uint64_t>(body), nullptr, nullptr);
      // The image has passed by now, so a false from Assign means memory ran out; -1 turns that
      // into a retry.
      if (check == ArchiveTocCheck::kOk && !(assigned = toc.Assign(image, tableBytes))) body = -1;
    }
    delete[] image;
    if (body < 0) return ReadResult::kRetry;
  }
  if (check == ArchiveTocCheck::kOk) return assigned || toc.Assign(header, sizeof header) ? ReadResult::kLoaded : ReadResult::kRetry;
  std::fprintf(stderr, "ERROR: archive %s is damaged: %s\n", path, ArchiveTocCheckText(check));
  return ReadResult::kBad;
}

}  // namespace

uint32_t CMArchiveTocPsp::Load(bool skipRebase) {
  const char* full = owner_->MakeFullPath(kArchiveName);
  if (!full) return 0;
  std::snprintf(archivePath_, sizeof archivePath_, "%s", full);
  // Read errors and a failing stat are the drive not being ready: try again,
  // with callbacks, so that the exit callback can still end the program.
  // A missing, unreadable or damaged archive cannot get better.
  for (bool first = true;; first = false) {
    if (!first) hostfs::UmdWaitDriveStatCB(hostfs::kDriveReady, 0);
    int fd = hostfs::Open(archivePath_, hostfs::kOpenRead, 0);
    if (fd == hostfs::kErrNoEntry) {
      std::fprintf(stderr, "ERROR: archive %s not found\n", archivePath_);
      return 0;
    }
    if (fd == hostfs::kErrAccess || fd == hostfs::kErrInvalid || fd == hostfs::kErrPastEnd) {
      std::fprintf(stderr, "ERROR: archive %s cannot be opened: %s\n", archivePath_, hostfs::ErrorText(fd));
      return 0;
    }
    if (fd < 0) continue;
    ReadResult r = ReadToc(*this, fd, archivePath_);
    hostfs::Close(fd);
    if (r == ReadResult::kBad) return 0;
    if (r == ReadResult::kLoaded && (skipRebase || Rebase())) return 1;
    // A table whose rebase failed is dropped, and the next pass reads it anew.
    Release();
  }
}

// Call once per loaded table: a second call would add the base again.
uint32_t CMArchiveTocPsp::Rebase() {
  hostfs::Stat st;
  if (hostfs::Getstat(archivePath_, &st) < 0) return 0;
  AddSectorBase(st.priv[0]);
  return 1;
}

void CMArchiveTocPsp::AddSectorBase(uint32_t base) {
  for (uint32_t i = 0; i < entryCount_; ++i) {
    // Shifting a directory's 0 would turn it into a file whose size is its child range.
    if (!entries_[i].IsDir()) entries_[i].sector += base;
  }
}
