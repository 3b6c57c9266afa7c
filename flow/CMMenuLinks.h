// What the menu processes (the data menu and process 6, the versus menu, the
// ad-hoc link test) ask of the subsystems above flow/ that build them: the
// menu manager and its pages, the
// sprite particles, the field and its map data holder, the save
// block, statuses and versus profile, and the ad-hoc link. The start-up binds
// the answers as those subsystems land; every hook left null keeps the
// recording stand-in of MenuLinksStandIn.cpp, except the menu manager's and
// the pages' (menuUpdate .. destroyAllPages, pageCreate .. menuDrawRoot,
// showTelop): the start-up binds the menu's own, and a program without a
// menu gets "no menu" answers (nothing opens, no flag is set).
#pragma once

#include <cstdint>

class CMPictureList;
class CTStatusView;
struct CMTexNameEntry;
struct VtgCameraDesc;
struct VtgContext;
struct VtgMatrix;
struct VtgPacket;
struct VtgVector;

// The menu flag word.
enum CMMenuFlag : uint32_t {
  kMenuFlagLeaveToTitle = 1,
  kMenuFlagPage18 = 2,
  kMenuFlagVersusSetup = 4,
  kMenuFlagReturnToGroup10 = 8,
  kMenuFlagVersusRunning = 16,
  kMenuFlagHost = 32,
  kMenuFlagExchange = 64,
};

// The versus set-up pages' stage table: {name message in group 99, area id,
// a third value}.
struct CMVersusStage {
  int32_t nameIndex, areaId, third;
};
inline constexpr int32_t kVersusStageCount = 5;
inline constexpr CMVersusStage kVersusStageTable[kVersusStageCount] = {
    {1, 77, 73}, {2, 78, 74}, {3, 79, 75}, {4, 80, 76}, {5, 81, 77}};

// The ad-hoc link's counters and records as its test process prints them.
struct CMAdhocDebugView {
  bool active = false;
  int32_t counters[7] = {};             // num c, g; Dno p, c, g; pause; wait
  int32_t local[3] = {}, peer[3] = {};  // the first three words of each record
  struct Record {
    int32_t word;
    uint16_t keys[2];
  } table[20] = {};
};

struct CMMenuLinks {
  // Menu manager (program-wide state) and pages; the button guide it fills is
  // the toolkit's registered one (ui/CMWindowButtonGuide.h).
  bool (*menuUpdate)() = nullptr;  // true while a group is open
  void (*menuDraw)(VtgPacket* packet, int32_t layer) = nullptr;
  void (*drawMenuModel)(VtgContext* context, float key) = nullptr;
  void (*drawMenuModel2)(VtgContext* context, float key) = nullptr;  // the second model pass
  void (*menuRequestGroup)(int32_t group) = nullptr;
  void (*menuClose)() = nullptr;
  void (*menuSetFlags)(uint32_t bits) = nullptr;
  void (*menuClearFlags)(uint32_t bits) = nullptr;
  bool (*menuTestFlags)(uint32_t bits) = nullptr;
  int32_t (*menuCurrentGroup)() = nullptr;
  void (*menuSetPageStatus)(CTStatusView* status) = nullptr;
  CTStatusView* (*menuGetPageStatus)() = nullptr;
  int32_t (*menuSetNetNotice)(int32_t code, int32_t frames) = nullptr;
  void (*destroyAllPages)() = nullptr;

  // The menus' sprite particle manager; while the particles are not bound
  // there is none.
  void (*createSpriteParticleMng)(const CMTexNameEntry* names, int32_t count, CMPictureList* pictures,
                                  const VtgVector* lookDir, const VtgVector* eye) =
      [](const CMTexNameEntry*, int32_t, CMPictureList*, const VtgVector*, const VtgVector*) {};
  void (*destroySpriteParticleMng)() = [] {};
  void (*clearSpriteBinding)() = [] {};
  void (*particleDrawLayer)(VtgPacket* packet, int32_t layer) = nullptr;  // nothing without a manager

  // The field and its map data holder, as opaque handles.
  void* (*newMapHolder)() = nullptr;  // starts loading the resident pack
  void (*deleteMapHolder)(void* holder) = nullptr;
  void (*loadMapPack)(void* holder, int32_t map, int32_t entry) = nullptr;
  bool (*isLoadIdle)(void* holder) = nullptr;
  void (*prepareField)(void* holder) = nullptr;
  void* (*newField)(int32_t kind, void* holder) = nullptr;
  void (*deleteField)(void* field) = nullptr;
  // The current field's camera description and view matrix; false without a
  // field.
  bool (*fieldCamera)(const VtgCameraDesc** desc, const VtgMatrix** view) = nullptr;

  // Save block, statuses and the versus profile.
  void (*createSaveBlock)() = nullptr;
  void (*freeSaveBlock)() = nullptr;
  void (*storeStatusToSaveBlock)() = nullptr;
  void (*restoreStatusFromSaveBlock)(int32_t force) = nullptr;
  // Byte 38 of the versus profile as stored, -1 without a profile.
  int32_t (*versusProfileStage)() = nullptr;
  int32_t (*setTradeSaveFlag)() = nullptr;
  bool (*checkChainSlotsUsable)() = nullptr;
  int16_t (*lastSaveSlot)() = nullptr;  // -1 while none was used
  CTStatusView* (*newStatus)(uint32_t type, int32_t variant) = nullptr;
  void (*deleteStatus)(CTStatusView* status) = nullptr;
  void (*prepareVersus)(CTStatusView* status, int32_t mode) = nullptr;
  // Cached; with recheck 1 a cached "no stick" asks the slot again.
  bool (*isMemoryStickInserted)(int32_t recheck) = nullptr;
  // The stick watch the save screens start goes with them.
  void (*destroyMStickWatch)() = nullptr;

  // The ad-hoc link.
  void (*adhocStart)() = nullptr;
  bool (*adhocIsConnected)() = nullptr;
  bool (*adhocIsFresh)() = nullptr;  // a valid record from the peer was taken
  void (*adhocDisconnect)() = nullptr;
  void (*adhocDebugView)(CMAdhocDebugView* out) = nullptr;
  void (*adhocResetRecords)() = [] {};  // the exchanged records and the match words
  void (*adhocStartExchange)() = nullptr;  // message numbering from 1 for a match
  bool (*adhocIsHost)() = nullptr;         // this console created the group

  // What the field asks in versus play and of the menu root: page 41 (the
  // network notice page) made, stepped, shown or hidden and deleted; the
  // notice code last set and whether one is showing; the caption; the link's
  // end and the wireless switch.
  void (*pageCreate)(int32_t id) = nullptr;
  void (*pageUpdateById)(int32_t id) = nullptr;
  void (*pageShowById)(int32_t id, int32_t show, int32_t arg) = nullptr;
  void (*pageDestroyById)(int32_t id) = nullptr;
  void (*menuDrawRoot)(VtgPacket* packet, int32_t layer) = nullptr;
  int32_t (*netNoticeCode)() = nullptr;
  bool (*isNetNoticeShowing)() = nullptr;
  void (*showTelop)(int32_t id, int32_t frames) = nullptr;
  bool (*adhocIsTerminated)() = nullptr;  // true without a session
  bool (*adhocIsWlanSwitchOff)() = nullptr;

  // The world map's sprite layer (its own packet and camera), from the draw
  // of the process that hosts the menu; nothing without a world map.
  void (*drawWorldMap)(VtgContext* context) = nullptr;

  // Every packet of the menus' draws; tests record the sort keys here.
  VtgPacket* (*newPacket)(VtgContext* context, float key) = nullptr;
};

// Binds the links; null hooks keep the stand-in answer where there is one.
void BindMenuLinks(const CMMenuLinks& links);
// The bound links with every hook filled in.
const CMMenuLinks& GetMenuLinks();
// The stand-in answers alone.
CMMenuLinks MenuLinksStandIn();
