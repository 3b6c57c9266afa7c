// Writers for the archive "REZOZIZ.ODO" (a directory tree becomes the table
// of contents, each directory's children consecutive, files on 2048-byte
// sectors) and for disc images built with xorriso.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct ArchiveFile {
  std::string path;  // '/'-separated, e.g. "mapdata/char/a.lzs"
  std::vector<uint8_t> data;
};

// False with a message for an empty or duplicate path, a component longer
// than 23 characters or more than 65535 entries.
bool BuildArchive(const std::vector<ArchiveFile>& files, std::vector<uint8_t>* out, std::string* error);
// Every regular file under dir, by its path relative to dir.
bool CollectFiles(const std::string& dir, std::vector<ArchiveFile>* files, std::string* error);

// One file of an archive image, as listed from its table of contents.
struct ArchiveListing {
  std::string path;
  bool isDir = false;
  uint32_t sector = 0;
  uint32_t size = 0;
};
// Walks a checked table depth-first; false with a message for a damaged
// image or a file whose bytes lie past the image's end.
bool ListArchive(const std::vector<uint8_t>& image, std::vector<ArchiveListing>* out, std::string* error);

// Every input file of the tools goes through these: a regular file of at
// most maxBytes (the format's own limit where it has one); a device, FIFO or
// folder is refused with a message rather than read without end.
inline constexpr uint64_t kMaxInputBytes = uint64_t{1} << 30;
bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out, std::string* error);
bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string* out, std::string* error);
inline bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  return ReadRegularFile(path, kMaxInputBytes, out, error);
}
inline bool ReadWholeFile(const std::string& path, std::string* out, std::string* error) {
  return ReadRegularFile(path, kMaxInputBytes, out, error);
}
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data, std::string* error);

// Builds an ISO 9660 image (Rock Ridge names) of discDir, the folder that
// holds PSP_GAME/, by running xorriso.
bool BuildDiscImage(const std::string& discDir, const std::string& isoPath, std::string* error);

}  // namespace writers
