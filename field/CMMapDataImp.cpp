/*
 * Queues the packs a field draws on and carries its state from one map to the next. The resident
 * pack is queued at construction, and the map and event packs are queued later with the resident
 * task passed along. Reservations work in three ordered steps that share one cursor: fill the
 * list, trim the stacks to the part that already matches, then push the rest. Saving writes the
 * positions and map numbers out, and loading raises flag 6 so that the next field puts its people
 * there.
 */
#include "field/CMMapDataImp.h"

#include <cstdio>
#include <cstring>

#include "core/CMBitStream.h"
#include "core/CMSystemConfig.h"
#include "flow/CMEventMng.h"
#include "flow/CMEventScript.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPictureList.h"
#include "iface/CTValObj.h"
#include "vtg/VtgMath.h"

namespace {

// Indexed by language number, in the same order as kSuffixes; a language added to one table needs
// its place in the other and in the range checks below.
const char* const kResidentPaths[9] = {
    "mapdata/joutyu01.lzs",     "mapdata/joutyu01_usa.lzs", "mapdata/joutyu01_chi.lzs",
    "mapdata/joutyu01_kor.lzs", "mapdata/joutyu01_bri.lzs", "mapdata/joutyu01_fra.lzs",
    "mapdata/joutyu01_ger.lzs", "mapdata/joutyu01_ita.lzs", "mapdata/joutyu01_spa.lzs",
};
const char* const kSuffixes[9] = {"", "_usa", "_chi", "_kor", "_bri", "_fra", "_ger", "_ita", "_spa"};

int Language() { return GetSystemConfig() ? GetSystemConfig()->GetLanguage() : 0; }

}  // namespace

CMMapDataImp::CMMapDataImp() {
  residentTask_.Enqueue(ResidentPath(Language()), nullptr);
  residentTask_.SetLoadToVram(0);  // the resident pictures stay in main memory
}

// The save binding is dropped only while it still points here. The resident task is reset last
// because the other two were queued with a pointer to it.
CMMapDataImp::~CMMapDataImp() {
  if (GetMapDataSave() == this) BindMapDataSave(nullptr);
  eventTask_.Reset();
  mapTask_.Reset();
  residentTask_.Reset();
}

const char* CMMapDataImp::ResidentPath(int language) {
  return language >= 0 && language <= 8 ? kResidentPaths[language] : kResidentPaths[0];
}

// Six maps have a pack per language: map 12 in language 2 gives "mapdata/m012_chi.lzs", while map
// 13 gives "mapdata/m013.lzs" in each language.
void CMMapDataImp::MapPackPath(int32_t mapNo, int language, char* out, uint32_t size) {
  const bool localised = mapNo == 12 || mapNo == 23 || mapNo == 36 || mapNo == 42 || mapNo == 48 || mapNo == 78;
  const char* suffix = localised && language >= 1 && language <= 8 ? kSuffixes[language] : "";
  std::snprintf(out, size, "mapdata/m%03d%s.lzs", static_cast<int>(mapNo), suffix);
}

CMPackage* CMMapDataImp::GetTaskPackage(int32_t i) {
  switch (i) {
    case 0:
      return residentTask_.GetPackage();
    case 1:
      return mapTask_.GetPackage();
    case 2:
      return eventTask_.GetPackage();
    default:
      return nullptr;
  }
}

// The field passes null for index 1 once it has taken over the map package, so the holder no
// longer refers to it. Other indices are ignored.
void CMMapDataImp::SetTaskPackage(int32_t i, CMPackage* package) {
  if (i == 0) residentTask_.SetPackage(package);
  if (i == 1) mapTask_.SetPackage(package);
  if (i == 2) eventTask_.SetPackage(package);
}

CMPictureList* CMMapDataImp::GetPictureChain() {
  CMPictureList* map = mapTask_.GetPictures();
  if (map) map->SetNext(residentTask_.GetPictures());
  if (CMPictureList* event = eventTask_.GetPictures()) {
    event->SetNext(map);
    return event;
  }
  return map;
}

CMPictureLink* CMMapDataImp::BuildPictureChain() {
  // The same order as GetPictureChain, as links the event system chains on.
  links_[2] = {residentTask_.GetPictures(), nullptr};
  links_[1] = {mapTask_.GetPictures(), &links_[2]};
  links_[0] = {eventTask_.GetPictures(), &links_[1]};
  // The links are members, so the returned pointer lasts as long as the holder, and the next call
  // rewrites them in place. Only an empty event link is skipped at the head.
  return links_[0].pictures ? &links_[0] : &links_[1];
}

int32_t CMMapDataImp::GetEventValue() { return 0; }

void CMMapDataImp::LoadMapPack(int32_t mapNo, int32_t entryNo) {
  fieldPosition_.mapNo = static_cast<uint16_t>(mapNo);
  fieldPosition_.entryNo = static_cast<uint16_t>(entryNo);
  char path[32];
  MapPackPath(mapNo, Language(), path, sizeof path);
  mapTask_.Enqueue(path, &residentTask_);
  eventPackName_[0] = 0;
  SetVramModeForMap(mapNo);
}

void CMMapDataImp::Release(CMLoadTaskImp* task) {
  // A pack still waiting in the queue goes too, so the next one can be queued.
  if (task->IsQueued())
    if (auto* mng = static_cast<CMLoadMngImp*>(GetLoadMng())) mng->Unlink(task);
  task->Reset();
}

// The old event pack is released before the name is checked, so a refused name leaves no event
// pack at all. With the nine characters of "eventpac/" in front, a name may have at most 54
// characters to fit packName.
bool CMMapDataImp::TryLoadEventPack(const char* name) {
  Release(&eventTask_);
  char packName[kEventPackNameSize];
  char taskName[kLoadTaskNameSize];
  const int n = std::snprintf(packName, sizeof packName, "eventpac/%s", name ? name : "");
  const int m = n >= 0 && n < int(sizeof packName) ? std::snprintf(taskName, sizeof taskName, "%s.lzs", packName) : -1;
  if (m < 0 || m >= int(sizeof taskName)) {
    // A script name that does not fit a task would be cut to another file.
    std::fprintf(stderr, "event pack name too long: %.40s\n", name ? name : "");
    eventPackName_[0] = 0;
    return false;
  }
  std::memcpy(eventPackName_, packName, sizeof packName);
  return eventTask_.Enqueue(taskName, &residentTask_);
}

void CMMapDataImp::ReleaseMapPacks() {
  Release(&eventTask_);
  Release(&mapTask_);
  CMGimMemMngPsp::Reset();
}

// Levels count separately for each kind: reserving music 5, bank 7 and music 9 gives levels 0, 0
// and 1. A repeated id adds nothing.
int32_t CMMapDataImp::AddReserve(uint8_t kind, int32_t id) {
  for (int i = 0; i < reserves_.count; ++i)
    if (reserves_.entries[i].kind == kind && reserves_.entries[i].id == id) return reserves_.count;
  if (reserves_.count >= CMReserveList::kCapacity) {
    std::fprintf(stderr, "reservation list full: %s %d refused\n", kind ? "bank" : "music", static_cast<int>(id));
    return 0;
  }
  uint8_t& level = kind ? reserves_.nextBankLevel : reserves_.nextMusicLevel;
  reserves_.entries[reserves_.count++] = {kind, level++, static_cast<int16_t>(id)};
  return reserves_.count;
}

// Keeps what the stacks already share with the list and cuts off the rest. With music 5, bank 7,
// music 9 reserved and stacks holding music 5, 8 and bank 7, the walk stops at 9 against 8: both
// stacks are cut to one level and the cursor stays at 2 for PushReserves.
void CMMapDataImp::TrimStacks(CMReserveStack* music, CMReserveStack* banks) {
  int32_t matched[2] = {0, 0};
  reserves_.cursor = 0;
  while (reserves_.cursor < reserves_.count) {
    const CMReserveEntry& e = reserves_.entries[reserves_.cursor];
    CMReserveStack* stack = e.kind ? banks : music;
    if (!stack || stack->GetAt(e.level) != e.id) break;
    matched[e.kind ? 1 : 0]++;
    reserves_.cursor++;
  }
  if (music) music->PopTo(matched[0]);
  if (banks) banks->PopTo(matched[1]);
}

// Starts where TrimStacks left the cursor, so entries that matched are not loaded again. The
// cursor ends at the count, which makes a second call do nothing.
void CMMapDataImp::PushReserves(CMReserveStack* music, CMReserveStack* banks) {
  for (; reserves_.cursor < reserves_.count; reserves_.cursor++) {
    const CMReserveEntry& e = reserves_.entries[reserves_.cursor];
    CMReserveStack* stack = e.kind ? banks : music;
    if (!stack) continue;
    stack->Load(e.id);
    stack->Push();
  }
}

bool CMMapDataImp::IsLoadIdle() { return !GetLoadMng() || GetLoadMng()->IsIdle(); }

void CMMapDataImp::SaveState(CMBitWriter* writer) {
  // A save made on a field stores where the player and the companion stand.
  if (CTPlayer* player = GetPlayer()) {
    const VtgVector* at = player->GetPosition();
    savedPlayerPosition_[0] = at->x, savedPlayerPosition_[1] = at->y, savedPlayerPosition_[2] = at->z;
  }
  CMEventMng* events = GetEventMng();
  if (CMEventScript* script = events ? events->GetScript() : nullptr) {
    // The search goes on after a hit, so if several of these are present the last one in this
    // order is stored.
    for (int32_t id : {1, 9, 12, 3, 8})
      if (CTObj* companion = script->FindFieldObjectByEventId(id)) {
        const VtgVector* at = companion->GetPosition();
        savedCompanionPosition_[0] = at->x, savedCompanionPosition_[1] = at->y, savedCompanionPosition_[2] = at->z;
      }
  }
  CMMapDataSaveFields f;
  for (int i = 0; i < 3; ++i) f.player[i] = savedPlayerPosition_[i], f.companion[i] = savedCompanionPosition_[i];
  f.mapNo = static_cast<uint8_t>(fieldPosition_.mapNo);
  f.entryNo = static_cast<uint8_t>(fieldPosition_.entryNo);
  f.spare = static_cast<uint8_t>(fieldPosition_.spare);
  f.phase = static_cast<uint8_t>(fieldPosition_.phase & 3);
  WriteMapDataFields(writer, f);
}

// The record is filled with the current values first, so a field the reader leaves alone keeps
// what it had. Before version 9 only the positions are taken over, not the map numbers.
void CMMapDataImp::LoadState(uint32_t version, CMBitReader* reader) {
  CMMapDataSaveFields f;
  for (int i = 0; i < 3; ++i) f.player[i] = savedPlayerPosition_[i], f.companion[i] = savedCompanionPosition_[i];
  f.mapNo = static_cast<uint8_t>(fieldPosition_.mapNo);
  f.entryNo = static_cast<uint8_t>(fieldPosition_.entryNo);
  f.spare = static_cast<uint8_t>(fieldPosition_.spare);
  f.phase = static_cast<uint8_t>(fieldPosition_.phase);
  ReadMapDataFields(version, reader, &f);
  for (int i = 0; i < 3; ++i) savedPlayerPosition_[i] = f.player[i], savedCompanionPosition_[i] = f.companion[i];
  if (version >= 9) {
    fieldPosition_.mapNo = f.mapNo;
    fieldPosition_.entryNo = f.entryNo;
    fieldPosition_.spare = f.spare;
    fieldPosition_.phase = f.phase;
  }
  // Tells the next field's constructor to move the player and companion to the saved positions; it
  // clears the flag afterwards.
  SetFlag6(1);
}

uint32_t CMMapDataImp::VramModeForMap(int32_t mapNo) {
  static const int32_t kMode2[] = {0, 1, 6, 13, 15, 18, 22, 26, 47, 48, 49, 51, 73, 74, 75, 76, 77};
  for (int32_t m : kMode2)
    if (m == mapNo) return 2;
  return mapNo == 56 ? 1 : 0;
}

void CMMapDataImp::SetVramModeForMap(int32_t mapNo) { CMGimMemMngPsp::SetVramMode(VramModeForMap(mapNo)); }
