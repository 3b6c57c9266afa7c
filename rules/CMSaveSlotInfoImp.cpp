// The memory-stick watch and the slot information over the host's folder
// status.
#include "rules/CMSaveSlotInfoImp.h"

#include <cstdio>
#include <cstring>

#include "core/CMSystemConfig.h"
#include "rules/CMSaveMngImp.h"

namespace {

// Records memory-stick events and tells whether the last used save folder has changed. An event
// leaves 2 or 3 in the single watch, where it stays until a reader sets 1 again or another event
// replaces it. The slot information reads the folder's times in Exists, and IsUnchanged compares
// them with a fresh reading, so Exists has to succeed first.
CMMStickWatch* g_watch = nullptr;
std::string g_lastPath;

int Handler(int, uint32_t arg, void*) { return OnMStickEvent(nullptr, static_cast<int32_t>(arg)); }

bool SameDateTime(const savedata::DateTime& a, const savedata::DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second && a.microsecond == b.microsecond;
}

}  // namespace

CMMStickWatch::~CMMStickWatch() {
  // Stop clears the state, so the base destructor finds nothing left to stop.
  if (GetState()) Stop();
}

int CMMStickWatch::Start() {
  if (GetState()) return 0;  // the first callback stays
  callback_ = threads::CreateCallback("ChkInfoMStick", Handler, nullptr);
  // A failed creation leaves the state at 0, so Start can be tried again.
  if (callback_ <= 0) return 0;
  // The host has no stick driver to register with: events come from
  // OnMStickEvent.
  SetValue(1);
  SetState(1);
  return 1;
}

void CMMStickWatch::Stop() {
  SetValue(0);
  SetState(0);
  if (callback_ > 0) threads::DeleteCallback(callback_);
  callback_ = 0;
}

void CreateMStickWatch() {
  if (!g_watch) g_watch = new CMMStickWatch;
}
CMMStickWatch* GetMStickWatch() {
  CreateMStickWatch();
  return g_watch;
}
CMMStickWatch* FindMStickWatch() { return g_watch; }
void DestroyMStickWatch() {
  delete g_watch;
  g_watch = nullptr;
}

int OnMStickEvent(void*, int32_t event) {
  if (event == 1) GetMStickWatch()->SetValue(2);
  if (event == 2) GetMStickWatch()->SetValue(3);
  return 0;
}

CMSaveSlotInfoImp::CMSaveSlotInfoImp() : record_(new savedata::FolderStatus{}) {}
CMSaveSlotInfoImp::~CMSaveSlotInfoImp() { delete record_; }

bool CMSaveSlotInfoImp::Exists() {
  const int16_t slot = GetLastUsedSlot();
  if (slot < 0) return false;
  CMSystemConfig* config = GetSystemConfig();
  char path[64];
  // Language 1 and slot 3 give "ms0:/PSP/SAVEDATA/QTUA527323".
  std::snprintf(path, sizeof path, "%s/%s%s%d", "ms0:", "PSP/SAVEDATA/",
                GetSaveGameName(config ? config->GetLanguage() : 1), slot);
  g_lastPath = path;
  read_ = savedata::GetFolderStatus(path, record_);
  return read_;
}

bool CMSaveSlotInfoImp::IsUnchanged() {
  if (!read_) return false;
  // A second object takes the new reading, so the times kept in this one are not overwritten.
  CMSaveSlotInfoImp now;
  return now.Exists() && SameTimes(now) == 1;
}

int CMSaveSlotInfoImp::SameTimes(const CMSaveSlotInfoImp& other) const {
  return SameDateTime(record_->created, other.record_->created) &&
                 SameDateTime(record_->modified, other.record_->modified)
             ? 1
             : 0;
}

const std::string& CMSaveSlotInfoImp::LastAskedPath() { return g_lastPath; }

CMSaveSlotInfo* MakeSaveSlotInfo() { return new CMSaveSlotInfoImp; }
