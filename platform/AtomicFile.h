// Files written whole or not at all. The bytes go to a temporary name in the
// target's folder, are flushed to the disk and then renamed over the target,
// so a full disk or a crash leaves the old file (or none), never half a file.
// A character device or FIFO in the target's place is written straight
// through instead (a full device fails with its error), and a symbolic link
// given as the path is followed: its target is replaced, never the link.
// Every file the programs write goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostfs {

inline constexpr unsigned kNewFileMode = 0644;
inline constexpr unsigned kNewFolderMode = 0755;

class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // an uncommitted file is abandoned

  // Starts the file `name` inside the open folder `dirFd`, which it takes
  // over (closed at the end, also on failure). `shown` names the file in
  // messages.
  bool Begin(int dirFd, const std::string& name, const std::string& shown);
  // Starts `path`, its links followed, making its missing folders first.
  bool Begin(const std::string& path);
  bool Write(const void* data, size_t size);
  // At a byte offset of the file, for callers that seek.
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  // Flushes and renames over the target; on failure the temporary is gone
  // and the target untouched.
  bool Commit();
  void Abort();
  bool Failed() const { return failed_; }
  // "cannot write 'path': reason" after a failure.
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& what, int err);
  bool BeginThrough(bool fifo);

  bool Put(uint64_t offset, bool positioned, const void* data, size_t size);

  int dirFd_ = -1;
  bool ownsDir_ = false;
  int fd_ = -1;
  std::string name_, temp_, shown_, error_;
  bool failed_ = false;
  bool through_ = false;  // a device or FIFO, written in place
  uint64_t throughPos_ = 0;
};

// The whole file in one call; false with the message in *error.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string* error);
inline bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
  return WriteFileAtomic(path, data.data(), data.size(), error);
}

// Files of this process that could not be written, and the last reason;
// a program ends with a non-zero exit when any was lost.
int WriteFailures();
std::string LastWriteError();
// Counts a file lost before it reached the writer (a folder that cannot be
// made, a refused path).
void NoteWriteFailure(const std::string& text);

// For a file another program writes: a temporary name beside `target`
// (its folders made), and the step that flushes it and renames it over
// `target`, or removes it on failure. False with a message.
bool TemporaryBeside(const std::string& target, std::string* temp, std::string* error);
bool PublishTemporary(const std::string& temp, const std::string& target, std::string* error);

// `path` with the symbolic links of its last part followed (as it stands
// when they cannot be).
std::string FollowedPath(const std::string& path);

// Makes `dir` and its missing parents (mode 0755); false with a message.
bool MakeFolders(const std::string& dir, std::string* error);

// Test hook for a full disk: after `bytes` more bytes have gone through the
// writers of this process, every write fails with "no space left on device".
// Negative turns it off. The environment variable VOSK_WRITE_FAIL_AFTER sets
// it at start-up, so tests can fill the disk of the programs themselves.
void SetWriteFailAfter(int64_t bytes);

}  // namespace hostfs
