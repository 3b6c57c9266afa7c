// The host's save-data and message dialogs. Saves live under the ms0: root,
// one folder per save ("PSP/SAVEDATA/<game name><save name>"), and are never
// torn: every file goes through a temporary, fsync and rename, the previous
// data stays as "DATA.BIN.prev" until the new one is complete, and a small
// host file records the CRC-32 and size of both generations.
//
// The dialogs follow the console's status machine: start, then status 1
// starting, 2 visible, 3 quit requested, 4 closing, 0 done; Update pumps the
// visible phase and ShutdownStart ends it. The disk work runs on a worker
// thread; the game thread only reads an atomic status and, once the
// operation is over, takes its outcome.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace savedata {

// Platform result codes (the dialog's result word).
inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultBack = 1;    // the player backed out
inline constexpr int32_t kResultCancel = 2;  // the player cancelled
inline constexpr uint32_t kErrLoadNoStick = 0x80110301;
inline constexpr uint32_t kErrDeleteNoStick = 0x80110341;
inline constexpr uint32_t kErrSaveNoStick = 0x80110381;
inline constexpr uint32_t kErrLoadAccess = 0x80110305;
inline constexpr uint32_t kErrLoadBroken = 0x80110306;
inline constexpr uint32_t kErrLoadNoData = 0x80110307;
inline constexpr uint32_t kErrLoadParam = 0x80110308;
inline constexpr uint32_t kErrDeleteAccess = 0x80110345;
inline constexpr uint32_t kErrDeleteNoData = 0x80110347;
inline constexpr uint32_t kErrDeleteParam = 0x80110348;
inline constexpr uint32_t kErrSaveNoSpace = 0x80110383;
inline constexpr uint32_t kErrSaveAccess = 0x80110385;
inline constexpr uint32_t kErrSaveParam = 0x80110388;

// Modes of the save-data dialog.
enum Mode : int32_t {
  kAutoLoad = 0,
  kAutoSave = 1,
  kLoad = 2,
  kSave = 3,
  kListLoad = 4,
  kListSave = 5,
  kDelete = 7,
};

inline constexpr const char* kDataName = "DATA.BIN";
inline constexpr const char* kPrevName = "DATA.BIN.prev";
inline constexpr const char* kHostName = "VOSKSAVE.TXT";
inline constexpr const char* kFileNames[4] = {"ICON0.PNG", "ICON1.PMF", "PIC1.PNG", "SND0.AT3"};
// Load buffers of the icon files keep these sizes and are never written past.
inline constexpr uint32_t kFileBufferSizes[4] = {51200, 83968, 71680, 104448};

struct SaveTexts {
  std::string title, savedataTitle, detail;
};

// One operation as the game asks for it.
struct Request {
  int32_t mode = kAutoLoad;
  std::string gameName;                // "QTUA52732"
  std::string saveName;                // the chosen save for the single modes
  std::vector<std::string> saveNames;  // offered by the list modes
  std::vector<uint8_t> data;           // saves: the bytes to write
  uint32_t dataSize = 0;               // loads: the caller's data size
  SaveTexts texts;
  int32_t parentalLevel = 0;
  std::vector<uint8_t> files[4];  // saves: ICON0, ICON1, PIC1, SND0 as opaque bytes
  // Loads: the game's own check of the data; null accepts any bytes.
  std::function<bool(const uint8_t*, size_t)> verify;
};

struct Outcome {
  int32_t result = 0;             // 0 or a platform code
  int32_t statusWord = 0;         // the abort status: 0 unless something outside cut the dialog short
  std::string saveName;           // the save the operation used
  std::vector<uint8_t> data;      // loads
  std::vector<uint8_t> files[4];  // loads: at most kFileBufferSizes bytes each
  SaveTexts texts;                // loads: the texts of the loaded generation
  bool previous = false;          // the previous generation was loaded
};

// The save folders' host file: both generations of DATA.BIN.
struct Generation {
  bool present = false;
  uint32_t crc = 0;
  uint32_t size = 0;
  SaveTexts texts;
};
struct HostFile {
  int64_t createdSec = 0;
  int32_t createdUsec = 0;
  int32_t parentalLevel = 0;
  Generation current, previous;
};
std::string FormatHostFile(const HostFile& file);
// False for anything that is not a well-formed host file.
bool ParseHostFile(const uint8_t* bytes, size_t size, HostFile* out);
uint32_t Crc32(const uint8_t* bytes, size_t size);

// A save name the player may choose: a digit string or letters, at most 20
// bytes, nothing that could leave the folder.
bool IsSafeName(const std::string& name);

// Summary of one existing save for the choosing screens.
struct SlotSummary {
  std::string saveName;
  SaveTexts texts;
  int64_t modifiedSec = 0;
};

// Answers the choices the dialogs would ask the player. Called on the game
// thread; an answer of kPending means "ask again next frame".
class Responder {
 public:
  static constexpr int kPending = -100;
  static constexpr int kCancel = -1;
  static constexpr int kBack = -2;
  virtual ~Responder() = default;
  // The index into `saves`, or kCancel / kBack / kPending.
  virtual int Pick(int32_t mode, const std::vector<SlotSummary>& saves) = 0;
  // Overwrite or delete `save`: 1 yes, 0 no, or kCancel / kBack / kPending.
  virtual int Confirm(int32_t mode, const std::string& saveName) = 0;
  // A message dialog's button: 1 yes, 2 no, 3 back, or kPending.
  virtual int Button(uint32_t options, const std::string& text) = 0;
};

// "pick:3,yes,no,cancel,back,ok": answers in order. Past the list a pick
// cancels, a confirm says no, a message dialog takes its preselected button
// (yes for a plain text, no for yes/no).
class ScriptedResponder final : public Responder {
 public:
  explicit ScriptedResponder(const std::string& answers);
  int Pick(int32_t mode, const std::vector<SlotSummary>& saves) override;
  int Confirm(int32_t mode, const std::string& saveName) override;
  int Button(uint32_t options, const std::string& text) override;
  bool Valid() const { return valid_; }

 private:
  std::string Next();
  std::vector<std::string> answers_;
  size_t next_ = 0;
  bool valid_ = true;
};

// The responder the dialogs ask (a scripted one without answers until set);
// not owned.
void SetResponder(Responder* responder);
Responder* GetResponder();

// The console language the dialogs report (1 English unless set).
void SetSystemLanguage(int32_t language);
int32_t GetSystemLanguage();

// Internal status after "closing" was reported once.
inline constexpr int kClosed = -4;
// One read of a dialog's status: 1 (starting) reads as 2 from then on, 4
// (closing) is reported once and then reads as 0.
int ReadDialogStatus(std::atomic<int>& status);

// The save-data dialog. One operation at a time.
class SaveDialog {
 public:
  SaveDialog();
  ~SaveDialog();  // cancels and waits for a running worker
  SaveDialog(const SaveDialog&) = delete;
  SaveDialog& operator=(const SaveDialog&) = delete;

  // 0, or < 0 while another operation runs or for a bad request.
  int InitStart(Request request);
  int GetStatus();
  int Update();
  int ShutdownStart();
  // After status 0: the outcome (moved out once).
  Outcome TakeOutcome();

  struct Job;  // one operation; its worker owns it while it runs

 private:
  void Pump();
  std::shared_ptr<Job> job_;
  std::atomic<int> status_{0};
};

// Lines the service prints ("loaded previous save of QTUA527323").
std::vector<std::string>& ServiceLog();

// Runs the operation synchronously on the calling thread (tools and tests),
// answering choices from the responder.
Outcome RunNow(Request request);

// Removes leftover temporaries, ".new" folders and trash folders under the
// save root; never touches a complete DATA.BIN or DATA.BIN.prev.
void Recover();

// The status of a save folder ("ms0:/PSP/SAVEDATA/QTUA527322"): false when it
// is missing. Times are local date-times with microseconds.
struct DateTime {
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  uint32_t microsecond = 0;
};
struct FolderStatus {
  uint32_t mode = 0, attributes = 0;
  uint64_t size = 0;
  DateTime created, accessed, modified;
};
bool GetFolderStatus(const std::string& msPath, FolderStatus* out);

// The message dialog: error-code mode 0 or text mode 1, options 1 (confirm)
// or 272 (yes/no, no preselected).
class MsgDialog {
 public:
  int InitStart(int32_t mode, uint32_t code, const std::string& text, uint32_t options);
  int GetStatus();
  int Update();
  int ShutdownStart();
  int32_t Button() const { return button_; }  // 1 yes, 2 no, 3 back, 0 none
  const std::string& Text() const { return text_; }
  uint32_t Code() const { return code_; }

 private:
  std::atomic<int> status_{0};
  std::string text_;
  uint32_t code_ = 0, options_ = 0;
  int32_t mode_ = 0;
  int32_t button_ = 0;
};

// The fault injection of VOSK_SAVE_FAILPOINT ("N:kill|enospc|eio|slow|hang"),
// read at the start of each operation; tests may set it directly for the
// next operation (step 0 turns it off). A hang holds the worker at its step
// until the failpoint changes or the operation is cancelled.
enum class Fault { kNone, kKill, kNoSpace, kIo, kSlow, kHang };
void SetFailpoint(int step, Fault fault);
// File-system steps the last operation made.
int LastStepCount();

}  // namespace savedata
