// The save request (which files, names, buffers and titles) and the
// save-data dialog that hands them to the host's service and reads back what
// the player chose.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/CMFileMng.h"
#include "core/CMFileReader.h"
#include "core/CMSystemConfig.h"
#include "rules/CMMsgDialogMngImp.h"
#include "rules/CMSaveLayout.h"
#include "rules/CMSaveMngImp.h"

namespace {

// Carries one save or load from the game to the platform's save-data service and back. The request
// picks the names, buffers and texts, packs them into a record and starts the single dialog, which
// turns that record into a platform request. Service then has to be called step after step: each
// call lets the dialog poll the platform, and when that has closed, the dialog keeps the results,
// fills the load buffers and puts the request in state 2. The request and the dialog are both
// created on first use and shared through the pointers below.
CMSaveRequest* g_request = nullptr;
CMSaveDialog* g_dialog = nullptr;

const char* const kSaveNames[] = {"0", "1", "2", "3", "4", "patch"};
const char* const kIconFiles[4] = {"ICON0.PNG", "ICON1.PMF", "PIC1.PNG", "SND0.AT3"};
// Input limits for title, save-data title and detail, equal to the block's field sizes. The
// terminator takes one byte, so a 128-byte title keeps at most 127.
constexpr uint32_t kTextFields[3] = {128, 128, 1024};

int32_t Language() {
  CMSystemConfig* config = GetSystemConfig();
  return config ? config->GetLanguage() : 1;
}

// The game's check of a loaded file: a whole save of a known version.
bool VerifySave(const uint8_t* data, size_t size) {
  if (size != kSaveDataSize) return true;  // other sizes belong to their callers
  auto contents = std::make_unique<SaveFileContents>();
  std::string reason;
  // The decoded contents and the reason are dropped; only the yes or no goes back to the service.
  return DecodeSaveFile(data, static_cast<uint32_t>(size), contents.get(), &reason);
}

}  // namespace

// Codes that differ only in the operation's range share a result: 0x80110301, 0x80110341 and
// 0x80110381 all give 3. Platform success, 0, becomes 15, while a returned 0 stands for a code not
// listed here.
int32_t MapResult(uint32_t code) {
  switch (code) {
    case 0:
      return 15;
    case 1:
      return 4;
    case 2:
      return 12;
    case 0x80110300:
      return 13;
    case 0x80110301:
    case 0x80110341:
    case 0x80110381:
      return 3;
    case 0x80110302:
    case 0x80110342:
    case 0x80110382:
      return 5;
    case 0x80110305:
    case 0x80110345:
    case 0x80110385:
      return 7;
    case 0x80110306:
      return 8;
    case 0x80110307:
    case 0x80110347:
      return 2;
    case 0x80110308:
    case 0x80110348:
    case 0x80110388:
      return 9;
    case 0x8011030b:
    case 0x8011034b:
    case 0x8011038b:
      return 14;
    case 0x80110344:
    case 0x80110384:
      return 6;
    case 0x80110383:
      return 1;
    case 0x80110389:
      return 10;
    case 0x8011038a:
      return 11;
    default:
      return 0;
  }
}

// Languages 4 to 8 share one code, and a value outside 0 to 8 falls back to the first. The slot
// information builds its folder path from the same function, so a change here moves both.
const char* GetSaveGameName(int32_t language) {
  static const char* const kNames[] = {"QTJA52731", "QTUA52732", "QTAA52733", "QTKA52734"};
  if (language >= 0 && language <= 3) return kNames[language];
  if (language >= 4 && language <= 8) return "QTEA52735";
  return kNames[0];
}

int32_t GetSaveDialogLanguage() {
  // As the message dialogs, except that language 0 is passed on as it is.
  return Language() == 0 ? 0 : GetMsgDialogLanguage();
}

uint8_t* LoadSaveIconFile(const char* name, uint32_t* size) {
  static const char* const kFolders[] = {"mstick/jpn/", "mstick/usa/", "mstick/chi/", "mstick/kor/"};
  const int32_t lang = Language();
  const char* folder = lang >= 0 && lang <= 3 ? kFolders[lang] : lang <= 8 ? "mstick/eur/" : kFolders[0];
  char path[64];
  std::snprintf(path, sizeof path, "%s%s", folder, name);
  *size = 0;
  CMFileReader reader;
  // Remembered before the open, so that only a note this open caused is cleared and an earlier
  // missing file stays reported.
  const bool missingBefore = *GetMissingDiscFile() != '\0';
  if (!reader.Open(path)) {
    // The icon, picture and sound files are optional: a disc without one is
    // not broken.
    if (!missingBefore) ClearMissingDiscFile();
    return nullptr;
  }
  const uint32_t n = reader.GetSize();
  // An empty file counts as absent. Every null return leaves the size at 0, because it is set only
  // once the copy exists.
  if (n == 0 || !reader.ReadAll()) return nullptr;
  void* data = reader.WaitData();
  if (!data) return nullptr;
  auto* copy = new uint8_t[n];
  std::memcpy(copy, data, n);
  *size = n;
  return copy;
}

int32_t ParseChosenSaveName(const char* name, size_t size) {
  // Only the five slot names give a slot; "patch", longer digit strings and
  // anything else leave it alone.
  if (!name || size < 1) return -1;
  if (name[0] < '0' || name[0] > '4') return -1;
  // "3" gives 3, while "12" fails on its second character. With a size of 1 there is no second
  // byte to look at.
  if (size >= 2 && name[1] != '\0') return -1;
  return name[0] - '0';
}

size_t CopyUtf8Cut(char* out, size_t capacity, const char* text, size_t maxIn) {
  if (capacity == 0) return 0;
  // The length search stops at maxIn, so a text without a terminator is not read past that limit;
  // null counts as empty.
  size_t n = text ? strnlen(text, maxIn) : 0;
  // Worked case: capacity 4 and "ab" plus a three-byte character give n = 5, cut to 3. Byte 3 is a
  // continuation byte, so n drops to 2, where the character begins, and "ab" remains.
  if (n > capacity - 1) {
    n = capacity - 1;
    // Back off continuation bytes so no character is cut in two.
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  }
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
  return n;
}

// --- the dialog ------------------------------------------------------------

int CMSaveDialog::Start(const CMSaveRecord& record) {
  // A running dialog still needs its record when it finishes, so the record must not be replaced
  // before then.
  if (running_) return 0;
  // Only the pointers are copied. A load writes through them in Update, so the caller's buffers
  // must live until the dialog has finished.
  record_ = record;
  block_ = CMSaveDialogBlock{};
  block_.language = GetSaveDialogLanguage();
  const int32_t lang = Language();
  block_.buttonAssign = lang == 1 || (lang >= 4 && lang <= 8) ? 1 : 0;
  const int32_t priorities[4] = {25, 27, 26, 24};
  std::memcpy(block_.priorities, priorities, sizeof priorities);
  block_.mode = record.mode;

  savedata::Request r;
  r.mode = record.mode;
  r.gameName = record.gameName ? record.gameName : "";
  // Modes 1, 3 and 5 write and modes 0, 2 and 4 read; 4 and 5 let the player choose from a list.
  // Mode 7 is neither and skips both branches below.
  const bool save = record.mode == 1 || record.mode == 3 || record.mode == 5;
  const bool list = record.mode == 4 || record.mode == 5;
  if (list) {
    // The list offers just the slots "0" to "4", the names ParseChosenSaveName can turn back into
    // a number.
    for (int i = 0; i < 5; ++i) {
      std::snprintf(block_.saveNames[i], sizeof block_.saveNames[i], "%d", i);
      r.saveNames.push_back(block_.saveNames[i]);
    }
  } else if (record.mode != 7) {
    r.saveName = record.saveName ? record.saveName : "";
  }
  if (save) {
    // The bytes are copied now: later changes to the image cannot reach
    // the file.
    if (record.data) r.data.assign(record.data, record.data + record.size);
    CopyUtf8Cut(block_.title, sizeof block_.title, record.texts[0], kTextFields[0]);
    CopyUtf8Cut(block_.savedataTitle, sizeof block_.savedataTitle, record.texts[1], kTextFields[1]);
    CopyUtf8Cut(block_.detail, sizeof block_.detail, record.texts[2], kTextFields[2]);
    r.texts = {block_.title, block_.savedataTitle, block_.detail};
    block_.parentalLevel = lang == 1 ? 5 : 1;
    r.parentalLevel = block_.parentalLevel;
    for (int i = 0; i < 4; ++i)
      if (record.files[i] && record.fileSizes[i])
        r.files[i].assign(record.files[i], record.files[i] + record.fileSizes[i]);
  } else if (record.mode != 7) {
    r.dataSize = record.size;
    r.verify = VerifySave;
  }
  // A refusal leaves running_ at 0, so another Start can be tried at once.
  if (platform_.InitStart(std::move(r)) != 0) return 0;
  running_ = 1;
  return 1;
}

void CMSaveDialog::Update() {
  if (!running_) return;
  // Status 2 needs an update each step and 3 has to be answered with a shutdown. The outcome is
  // taken only at 0, after the closing is over.
  switch (platform_.GetStatus()) {
    case 2:
      platform_.Update();
      return;
    case 3:
      platform_.ShutdownStart();
      return;
    case 0:
      break;
    default:
      return;  // starting or closing
  }
  running_ = 0;
  savedata::Outcome o = platform_.TakeOutcome();
  result_ = o.result;
  statusWord_ = o.statusWord;
  const bool load = record_.mode == 0 || record_.mode == 2 || record_.mode == 4;
  // The caller's buffers change here, on the game thread, and only when the
  // load succeeded.
  if (load && o.result == 0) {
    if (record_.data && o.data.size() <= record_.size) std::memcpy(record_.data, o.data.data(), o.data.size());
    // Three files, not four: the request provides no load buffer for SND0. Each copy is clipped to
    // the smaller of file and buffer.
    for (int i = 0; i < 3; ++i) {
      const size_t n = o.files[i].size() < record_.fileSizes[i] ? o.files[i].size() : record_.fileSizes[i];
      if (record_.files[i] && n) std::memcpy(record_.files[i], o.files[i].data(), n);
    }
  }
  if (CMSaveRequest* request = GetSaveRequest()) {
    // Set after the buffers are filled, so whoever sees state 2 can already read the loaded data.
    request->SetState(2);
    if (load && o.result == 0) {
      // The added 1 counts the terminator: "3" arrives with size 2, and its second byte is the
      // expected zero.
      const int32_t slot = ParseChosenSaveName(o.saveName.c_str(), o.saveName.size() + 1);
      if (slot >= 0) request->SetSlot(static_cast<int16_t>(slot));
    }
  }
}

CMSaveDialog* GetSaveDialog() {
  if (!g_dialog) g_dialog = new CMSaveDialog;
  return g_dialog;
}

void DestroySaveDialog() {
  delete g_dialog;
  g_dialog = nullptr;
}

// --- the request -----------------------------------------------------------

CMSaveRequest::~CMSaveRequest() {
  DestroySaveDialog();  // stops its worker first
  // The dialog's record may point into these buffers, so they go only after the dialog is gone.
  for (int i = 0; i < 4; ++i) {
    delete[] loadBuffers_[i];
    delete[] saveFiles_[i];
  }
}

int CMSaveRequest::Start(int32_t mode, int32_t nameIndex, uint8_t* data, uint32_t size, const char* texts) {
  // Only state 1 blocks a start; a finished request in state 2 can be started again without a
  // reset.
  if (state_ == 1) return 0;
  mode_ = mode;
  CMSaveRecord record;
  record.data = data;
  record.size = size;
  record.gameName = GetSaveGameName(Language());
  // Index 5 is "patch" and anything out of range becomes "0". The dialog ignores this name in
  // modes 4, 5 and 7.
  record.saveName = kSaveNames[nameIndex >= 0 && nameIndex <= 5 ? nameIndex : 0];
  if (mode == 1 || mode == 2 || mode == 4) {
    // The request's numbers differ from the platform's in two places: 1 goes out as 0 here, and 6
    // as 1 in the save branch.
    record.mode = mode == 1 ? 0 : mode;
    for (int i = 0; i < 3; ++i) {
      const int f = i == 0 ? 0 : i == 1 ? 1 : 2;
      // Allocated on the first load and reused by later ones until the request is destroyed.
      if (!loadBuffers_[f]) loadBuffers_[f] = new uint8_t[savedata::kFileBufferSizes[f]]();
      record.files[f] = loadBuffers_[f];
      record.fileSizes[f] = savedata::kFileBufferSizes[f];
    }
  } else if (mode == 3 || mode == 5 || mode == 6) {
    record.mode = mode == 6 ? 1 : mode;
    for (int i = 0; i < 3; ++i) {
      // Emptied first, so a save without texts does not show those of the save before. The source
      // texts lie 256 bytes apart, the third at byte 512.
      texts_[i][0] = '\0';
      if (texts) CopyUtf8Cut(texts_[i], sizeof texts_[i], texts + i * CMSaveMngImp::kTextSize, CMSaveMngImp::kTextSize);
      record.texts[i] = texts_[i];
    }
    for (int i = 0; i < 4; ++i) {
      // Read again for every save, since the language picks the folder. The previous files can go
      // because the dialog copied their bytes when it started.
      delete[] saveFiles_[i];
      saveFiles_[i] = LoadSaveIconFile(kIconFiles[i], &saveSizes_[i]);
      record.files[i] = saveFiles_[i];
      record.fileSizes[i] = saveSizes_[i];
    }
  } else if (mode == 7) {
    record.mode = 7;
  } else {
    return 0;
  }
  const int started = GetSaveDialog()->Start(record);
  if (started) state_ = 1;
  return started;
}

void CMSaveRequest::Service() {
  // Uses the pointer directly, so that polling does not create a dialog.
  if (g_dialog) g_dialog->Update();
}

int32_t CMSaveRequest::GetRawResult() { return g_dialog ? g_dialog->GetResult() : 0; }
// Without a dialog the raw value is 0, which maps to 15, and an older result stays until the next
// dialog ends. Read this only once the state is 2.
int32_t CMSaveRequest::GetResult() { return MapResult(static_cast<uint32_t>(GetRawResult())); }
int32_t CMSaveRequest::GetResult2() {
  return MapResult(static_cast<uint32_t>(g_dialog ? g_dialog->GetStatusWord() : 0));
}

CMSaveRequest* CreateSaveRequest() {
  if (!g_request) g_request = new CMSaveRequest;
  return g_request;
}
CMSaveRequest* GetSaveRequest() { return g_request; }
void DestroySaveRequest() {
  CMSaveRequest* r = g_request;
  // Cleared before the delete, so GetSaveRequest returns null while the destructor runs.
  g_request = nullptr;
  delete r;
}
