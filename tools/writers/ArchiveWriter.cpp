// Archive images: building one from files, listing one back, and building a
// disc image around a disc folder.
#include "tools/writers/ArchiveWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "core/ByteOrder.h"
#include "core/CMArchive.h"
#include "platform/AtomicFile.h"

namespace writers {
namespace {

namespace fs = std::filesystem;

// Ignores case, so "A.lzs" and "a.lzs" are one key in a Node's map and BuildArchive refuses the
// pair as duplicates. It also fixes the order in which siblings enter the table.
struct Less {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// One name in the tree. A leaf has file set, pointing into the caller's vector; a directory leaves
// it null and gets index, the table position of its first child, during the breadth-first pass.
struct Node {
  std::map<std::string, std::unique_ptr<Node>, Less> children;
  const ArchiveFile* file = nullptr;
  uint32_t index = 0;
};

// error may be null, as when BuildDiscImage reads the log.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

// Builds a tree from the paths, flattens it into table order, then writes the table and the data
// behind it. *out is assigned only at the end, so a refused input leaves it as it was.
bool BuildArchive(const std::vector<ArchiveFile>& files, std::vector<uint8_t>* out, std::string* error) {
  Node root;
  for (const auto& f : files) {
    Node* n = &root;
    size_t start = 0;
    for (;;) {
      size_t slash = f.path.find('/', start);
      std::string part = f.path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      // A leading, trailing or doubled '/' gives an empty part and stops here. The limit of 23
      // leaves a NUL in the 24 bytes that precede an entry's numbers.
      if (part.empty() || part.size() > 23) return Fail(error, "bad name in path '" + f.path + "' (1..23 characters per part)");
      if (n->file) return Fail(error, "'" + f.path + "' lies under a file");
      auto& child = n->children[part];
      if (!child) child = std::make_unique<Node>();
      n = child.get();
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    // Catches the clashes that line order hides from the test in the loop: with "a" before "a/b"
    // the loop refuses "a/b", with "a/b" first "a" already has children here.
    if (n->file || !n->children.empty()) return Fail(error, "duplicate path '" + f.path + "'");
    n->file = &f;
  }

  // Breadth first, so each directory's children are consecutive entries.
  std::vector<Node*> order;
  std::vector<std::pair<const std::string*, Node*>> entries;
  std::vector<Node*> queue{&root};
  for (size_t q = 0; q < queue.size(); ++q) {
    // The children are about to be appended, so the present size is the first one's position. With
    // a root of folder a (holding x) and file b, a and b take entries 0 and 1, and a gets index 2,
    // where x lands.
    queue[q]->index = static_cast<uint32_t>(entries.size());
    for (auto& [name, child] : queue[q]->children) {
      entries.push_back({&name, child.get()});
      if (!child->file) queue.push_back(child.get());
    }
  }
  // Also keeps every index and child count within the 16-bit fields written below.
  if (entries.size() > kArchiveMaxEntries) return Fail(error, "more than 65535 entries");

  uint32_t count = static_cast<uint32_t>(entries.size());
  uint64_t tableBytes = kArchiveHeaderSize + uint64_t{count} * sizeof(ArchiveTocEntry);
  // Rounds up to whole sectors: 2048 table bytes take one, 2049 take two. The result is the sector
  // of the first file's data.
  uint64_t sector = (tableBytes + kArchiveSectorSize - 1) / kArchiveSectorSize;
  std::vector<uint8_t> img(sector * kArchiveSectorSize, 0);
  WriteLe16(&img[8], static_cast<uint32_t>(root.children.size()));
  WriteLe32(&img[12], count);
  for (uint32_t i = 0; i < count; ++i) {
    // Taken afresh for each entry, because inserting file data can reallocate img. For the same
    // reason the entry's numbers are written before the insert.
    uint8_t* e = &img[kArchiveHeaderSize + i * sizeof(ArchiveTocEntry)];
    std::memcpy(e, entries[i].first->c_str(), entries[i].first->size());
    Node* n = entries[i].second;
    if (n->file) {
      const auto& data = n->file->data;
      if (sector > UINT32_MAX || data.size() > UINT32_MAX) return Fail(error, "archive larger than 32-bit sectors allow");
      WriteLe32(e + 24, static_cast<uint32_t>(sector));
      WriteLe32(e + 28, static_cast<uint32_t>(data.size()));
      img.insert(img.end(), data.begin(), data.end());
      // Zero-pads to the next boundary so the next file starts on a sector: 4096 bytes plus 3000
      // of data grow from 7096 to 8192, and sector becomes 4. An empty file adds nothing, so the
      // next file gets the same sector.
      img.resize((img.size() + kArchiveSectorSize - 1) / kArchiveSectorSize * kArchiveSectorSize, 0);
      sector = img.size() / kArchiveSectorSize;
    } else {
      // A directory's two 16-bit numbers share the word that holds a file's size; its sector word
      // stays zero.
      WriteLe16(e + 28, n->index);
      WriteLe16(e + 30, static_cast<uint32_t>(n->children.size()));
    }
  }
  *out = std::move(img);
  return true;
}

// Appends in whatever order the directory walk yields, which does not matter to BuildArchive since
// its maps sort the names. Files gathered before a failure stay in *files.
bool CollectFiles(const std::string& dir, std::vector<ArchiveFile>* files, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return Fail(error, "'" + dir + "' is not a directory");
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    ArchiveFile f;
    f.path = fs::relative(it->path(), dir).generic_string();
    if (!ReadWholeFile(it->path().string(), &f.data, error)) return false;
    files->push_back(std::move(f));
  }
  if (ec) return Fail(error, "cannot walk '" + dir + "': " + ec.message());
  return true;
}

// Uses its own stack instead of recursion and lists a directory before what it holds. Entries
// found before a failure stay in *out.
bool ListArchive(const std::vector<uint8_t>& image, std::vector<ArchiveListing>* out, std::string* error) {
  uint16_t count = 0, roots = 0;
  ArchiveTocCheck check = CheckArchiveToc(image.data(), image.size(), &count, &roots);
  if (check != ArchiveTocCheck::kOk) return Fail(error, std::string("not a valid archive: ") + ArchiveTocCheckText(check));
  const auto* entries = reinterpret_cast<const ArchiveTocEntry*>(image.data() + kArchiveHeaderSize);
  // Each entry is visited once, so a table whose directories share or
  // contain each other still ends.
  std::vector<bool> seen(count, false);
  // The part of a directory's children still to visit, next up to but excluding end. The prefix is
  // empty for the root and otherwise ends in '/'.
  struct Frame {
    std::string prefix;
    uint32_t next, end;
  };
  std::vector<Frame> stack{{"", 0, roots}};
  while (!stack.empty()) {
    if (stack.back().next >= stack.back().end) {
      stack.pop_back();
      continue;
    }
    // Advanced before a child frame is pushed, so the parent resumes at the next sibling once that
    // frame is popped.
    uint32_t i = stack.back().next++;
    if (seen[i]) continue;
    seen[i] = true;
    ArchiveTocEntry e;
    std::memcpy(&e, &entries[i], sizeof e);
    std::string path = stack.back().prefix + e.name;
    if (e.IsDir()) {
      out->push_back({path, true, 0, 0});
      stack.push_back({path + "/", e.dir.first, uint32_t{e.dir.first} + e.dir.count});
    } else {
      // Worked out in 64 bits: sector 0x200000 times 2048 is 2^32, which would wrap to 0 in 32
      // bits and pass.
      if (uint64_t{e.sector} * kArchiveSectorSize + e.size > image.size())
        return Fail(error, "'" + path + "' lies past the end of the archive");
      out->push_back({path, false, e.sector, e.size});
    }
  }
  return true;
}

// Kind and size are checked by path before the open, since opening a FIFO without a writer would
// block.
bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out, std::string* error) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec) return Fail(error, "cannot open '" + path + "': " + ec.message());
  if (!fs::is_regular_file(st)) return Fail(error, "'" + path + "' is not a regular file");
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return Fail(error, "cannot read '" + path + "': " + ec.message());
  if (size > maxBytes)
    return Fail(error, "'" + path + "' has " + std::to_string(size) + " bytes, more than the " +
                           std::to_string(maxBytes) + " it may have");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open '" + path + "'");
  // The size taken before opening bounds the read, whatever the file became.
  out->resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size));
  out->resize(static_cast<size_t>(in.gcount()));
  // A file that shrank sets only the eof and fail bits, so it counts as a success with the shorter
  // length gcount gave.
  if (in.bad()) return Fail(error, "cannot read '" + path + "'");
  return true;
}

bool ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string* out, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(path, maxBytes, &bytes, error)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
  return hostfs::WriteFileAtomic(path, data, error);
}

bool BuildDiscImage(const std::string& discDir, const std::string& isoPath, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(fs::path(discDir) / "PSP_GAME", ec)) return Fail(error, "'" + discDir + "' holds no PSP_GAME folder");
  // Quotes a path for the shell that std::system runs. A quote inside closes the string, is
  // escaped and reopens it: it's becomes 'it'\''s'.
  auto quote = [](const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  // xorriso writes a temporary beside the image, which replaces the image
  // only once it is whole.
  std::string temp;
  if (!hostfs::TemporaryBeside(isoPath, &temp, error)) return false;
  std::string log = temp + ".log";
  std::string cmd = "xorriso -as mkisofs -quiet -R -iso-level 3 -V VOSK -o " + quote(temp) + " " + quote(discDir) +
                    " >" + quote(log) + " 2>&1";
  int rc = std::system(cmd.c_str());
  std::vector<uint8_t> text;
  // A log that cannot be read only costs the message its detail. The log is removed before rc is
  // looked at, so both outcomes clear it away.
  ReadWholeFile(log, &text, nullptr);
  fs::remove(log, ec);
  if (rc != 0) {
    fs::remove(temp, ec);
    return Fail(error, "xorriso failed: " + std::string(text.begin(), text.end()));
  }
  return hostfs::PublishTemporary(temp, isoPath, error);
}

}  // namespace writers
