// Host file devices: "disc0:" over an ISO 9660 image or an extracted disc
// folder, "host0:" and "ms0:" over host folders, "file:" for any host path,
// and the disc drive services.
// Results follow the console's rule: >= 0 succeeds, < 0 is an error code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostfs {

inline constexpr int kErrNoEntry = -2;     // no such file or device
inline constexpr int kErrIo = -5;          // read failed
inline constexpr int kErrBadFd = -9;       // descriptor not open
inline constexpr int kErrNoSpace = -12;    // descriptor table full
inline constexpr int kErrAccess = -13;     // permission denied, or the path would leave its device folder
inline constexpr int kErrInvalid = -22;    // bad path or argument, or not a regular file
inline constexpr int kErrPastEnd = -34;    // the file lies past the end of its disc image or archive

inline constexpr int kOpenRead = 1;
inline constexpr int kOpenWrite = 2;       // host0:, ms0: and file: only
inline constexpr int kOpenCreate = 0x200;
inline constexpr int kOpenTruncate = 0x400;
inline constexpr int kSeekSet = 0;
inline constexpr int kSeekCur = 1;
inline constexpr int kSeekEnd = 2;

// Drive state bits.
inline constexpr int kDriveNotPresent = 0x01;
inline constexpr int kDrivePresent = 0x02;
inline constexpr int kDriveChanging = 0x04;
inline constexpr int kDriveInitialising = 0x08;
inline constexpr int kDriveInitialised = 0x10;
inline constexpr int kDriveReady = 0x20;

struct Stat {
  int64_t size = 0;
  bool isDir = false;
  // Device-private words: on a disc image [0] is the file's start sector.
  uint32_t priv[6] = {};
};

// A short text for an error result ("permission denied", ...).
const char* ErrorText(int result);

// Device set-up (before the game opens files). SetDisc takes an ISO image or
// a folder holding PSP_GAME/; false with one message naming the path and the
// reason when the host cannot open or read it (or, for a folder, its archive).
bool SetDisc(const std::string& path);
void ClearDisc();
bool DiscIsImage();
void SetHostRoot(const std::string& dir);
void SetMsRoot(const std::string& dir);
// "$XDG_DATA_HOME/vosk/ms0" (or ~/.local/share/vosk/ms0).
std::string DefaultMsRoot();
// The ms0: folder in use (the set one, else the default).
std::string MsRoot();
// No folder was set (or an empty one): the default is in use.
bool MsRootIsDefault();
// Makes the default ms0: folder when it is missing (new folders 0700, as the
// XDG base-directory rules ask), saying where saves go; false with one
// message when it cannot. A set folder is never made: missing, it is a
// memory stick taken out.
bool MakeDefaultMsRoot();

// Synchronous file access. Paths are "device:path"; on host0: the prefix
// "../disc/psp/" names the disc root. "file:" takes an ordinary host path
// (absolute, or relative to the current folder) as it is, for files the user
// names on the command line; writing there makes no folders.
int Open(const char* path, int flags, int mode);
int Read(int fd, void* dst, uint32_t size);
int Write(int fd, const void* src, uint32_t size);  // all bytes or an error
int64_t Lseek(int fd, int64_t offset, int whence);
int Close(int fd);
int Getstat(const char* path, Stat* out);

// Asynchronous access; without faults every operation completes at once.
// PollAsync: 0 done (result stored), 1 still running, < 0 error.
int OpenAsync(const char* path, int flags, int mode);
int ReadAsync(int fd, void* dst, uint32_t size);
int PollAsync(int fd, int64_t* result);
int WaitAsync(int fd, int64_t* result);
int CloseAsync(int fd);

// Disc drive. The drive always holds a ready disc.
int UmdCheckMedium();  // 1 with a disc
int UmdActivate(int mode, const char* device);
int UmdDeactivate(int mode, const char* device);
int UmdGetDriveStat();
int UmdWaitDriveStat(int stat);
int UmdWaitDriveStatCB(int stat, uint32_t timeout);
int UmdRegisterCallback(int32_t callbackId);
int UmdUnRegisterCallback(int32_t callbackId);
int UmdGetErrorStat();

// Test hook: faults the drive shows to the asynchronous calls, used up in
// order, and a log of what was asked of it. A read past the end of the disc
// image completes with kErrPastEnd, not with the bytes that were there.
struct DriveFaults {
  int failOpens = 0;       // OpenAsync returns kErrIo
  int failReads = 0;       // ReadAsync returns kErrIo
  int zeroTransfers = 0;   // a read completes with 0 bytes
  int errorTransfers = 0;  // a read completes with kErrIo
  int shortTransfers = 0;  // a read completes with half the bytes asked
  int pendingPolls = 0;    // PollAsync answers "still running"
  int notReadyPolls = 0;   // UmdGetDriveStat lacks the ready bit
};
struct DriveLog {
  std::vector<uint32_t> readSizes;  // bytes asked by each accepted ReadAsync
  int rejectedReads = 0;
  int rejectedOpens = 0;
};
void SetDriveFaults(const DriveFaults& faults);
// The log grows with every read, so it is kept only while a test turns it on.
void SetDriveLog(bool on);
DriveLog TakeDriveLog();  // returns and clears the log

// Device control on "mscmhc0:", the memory-stick slot, with a 4-byte output
// word: kMsInserted answers 1 while a stick is in, kMsState 4 while it is
// ready. The stick is in and ready while the ms0: folder exists. Any other
// device or request, or an output shorter than 4 bytes, is kErrInvalid.
inline constexpr uint32_t kDevctlMsInserted = 0x02025806;
inline constexpr uint32_t kDevctlMsState = 0x02025801;
inline constexpr uint32_t kMsStateReady = 4;
int Devctl(const char* device, uint32_t request, void* out, uint32_t outSize);

// How the slot answers: by the folder, absent (--no-memory-stick), or, for
// tests, in but never ready, or every request failing with kErrIo.
enum class MemoryStick { kByFolder, kAbsent, kNotReady, kFailing };
void SetMemoryStick(MemoryStick mode);
MemoryStick GetMemoryStick();
int TakeDevctlCount();  // requests made since the last call

}  // namespace hostfs
