// vosktool ms: the game's save-data service outside the game, over a memory
// stick folder: save, load, list, delete and recover.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/SaveData.h"
#include "rules/CMSaveLayout.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"

namespace {

// The data of one save; the game's own is 2816 bytes.
constexpr uint64_t kMaxSaveBytes = uint64_t{1} << 20;

const char kHelp[] =
    "usage: vosktool ms save DIR SLOT FILE\n"
    "       vosktool ms load DIR SLOT OUT\n"
    "       vosktool ms list DIR\n"
    "       vosktool ms delete DIR SLOT\n"
    "       vosktool ms recover DIR\n"
    "DIR is the memory stick folder (ms0:); SLOT a save name 0..4. The saves\n"
    "belong to the game name QTUA52732. load prints 'loaded current' or\n"
    "'loaded previous'; a failed operation prints 'result 0x...' and exits 1.\n"
    "VOSK_SAVE_FAILPOINT=N:kill|enospc|eio|slow|hang faults the N-th file step.\n";

// The folder of a save is this name followed by the slot, so slot 2 lies in QTUA527322.
constexpr const char* kGame = "QTUA52732";

// Exactly one digit from 0 to 4, the range that list goes through, so no other text can become
// part of a folder name.
bool ValidSlot(const std::string& s) { return s.size() == 1 && s[0] >= '0' && s[0] <= '4'; }

// The cast prints a negative result as eight hex digits: -1 shows as 0xffffffff.
int Failed(int32_t result) {
  std::printf("result 0x%08x\n", static_cast<uint32_t>(result));
  return 1;
}

// Handed to the load request as its check. The decoded contents and the reason are thrown away;
// what counts is whether the data decodes.
bool VerifySave(const uint8_t* data, size_t size) {
  auto contents = std::make_unique<SaveFileContents>();
  std::string reason;
  return DecodeSaveFile(data, static_cast<uint32_t>(size), contents.get(), &reason);
}

// Sets the memory stick root before any save-data call. recover and list take no slot, so they are
// dealt with before the slot is tested. The other operations fill in the one Request and pass it
// to RunNow, where a result of 0 means success.
int Run(const std::vector<std::string>& a) {
  if (vosktool::PrintedHelp(a, kHelp)) return 0;
  if (a.size() < 2) return vosktool::UsageError(kHelp);
  const std::string& op = a[0];
  hostfs::SetMsRoot(a[1]);
  savedata::Request r;
  r.gameName = kGame;
  if (op == "recover" && a.size() == 2) {
    savedata::Recover();
    return 0;
  }
  if (op == "list" && a.size() == 2) {
    // Recovery comes first, so the folders are listed in the state it leaves them in.
    savedata::Recover();
    for (int slot = 0; slot <= 4; ++slot) {
      savedata::FolderStatus st;
      const std::string name = std::to_string(slot);
      // A slot whose status cannot be read is skipped, and the exit code is still 0.
      if (!savedata::GetFolderStatus("ms0:/PSP/SAVEDATA/" + std::string(kGame) + name, &st)) continue;
      std::printf("%s %04u-%02u-%02u %02u:%02u:%02u.%06u\n", name.c_str(), st.modified.year, st.modified.month,
                  st.modified.day, st.modified.hour, st.modified.minute, st.modified.second, st.modified.microsecond);
    }
    return 0;
  }
  if (a.size() < 3 || !ValidSlot(a[2])) return vosktool::UsageError(kHelp);
  const std::string slot = a[2];
  if (op == "save" && a.size() == 4) {
    std::string err;
    if (!writers::ReadRegularFile(a[3], kMaxSaveBytes, &r.data, &err)) return vosktool::Fail("ms", err);
    r.mode = savedata::kAutoSave;
    r.saveName = slot;
    r.texts = {"vosk", "Save " + slot, ""};
    r.parentalLevel = 5;
    const savedata::Outcome o = savedata::RunNow(r);
    return o.result == 0 ? 0 : Failed(o.result);
  }
  if (op == "load" && a.size() == 4) {
    r.mode = savedata::kAutoLoad;
    r.saveName = slot;
    r.dataSize = kSaveDataSize;
    r.verify = VerifySave;
    const savedata::Outcome o = savedata::RunNow(r);
    if (o.result != 0) return Failed(o.result);
    std::string error;
    // OUT is written only after the load has succeeded, so a failed load leaves an older OUT as it
    // was.
    if (!hostfs::WriteFileAtomic(a[3], o.data, &error)) return vosktool::Fail("ms", error);
    std::printf("loaded %s\n", o.previous ? "previous" : "current");
    return 0;
  }
  if (op == "delete" && a.size() == 3) {
    r.mode = savedata::kDelete;
    r.saveNames = {slot};
    // Answers the deletion's questions by script: pick the slot, then yes. The responder is a
    // local object, so it has to be unset again after RunNow, or the service would keep a pointer
    // to an object that is gone.
    savedata::ScriptedResponder yes("pick:" + slot + ",yes");
    savedata::SetResponder(&yes);
    const savedata::Outcome o = savedata::RunNow(r);
    savedata::SetResponder(nullptr);
    return o.result == 0 ? 0 : Failed(o.result);
  }
  return vosktool::UsageError(kHelp);
}

VOSKTOOL_COMMAND("ms", "save, load, list, delete and recover saves in a memory stick folder", Run);

}  // namespace
