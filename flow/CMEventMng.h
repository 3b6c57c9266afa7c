// The event manager: the program-wide owner of the scenario script
// "dvdtest/event.sc1" and of its variables, as the field, the hosts, the save
// code and the menus reach it. The implementation stays in flow/.
#pragma once

#include <cstdint>

struct VtgPacket;
class CMBitReader;
class CMBitWriter;
class CMEventScript;

// One entry of the result list CollectList copies out.
struct CMEventListEntry {
  uint8_t kind;
  uint8_t pad[3];
  uint32_t value;
};
static_assert(sizeof(CMEventListEntry) == 8);

class CMEventMng {
 public:
  virtual ~CMEventMng() = default;
  virtual void SyncPlayerPosition() = 0;
  // 0 while the event runs, non-zero once it has ended.
  virtual uint8_t Update() = 0;
  virtual void ShrinkSceneObjects() = 0;
  virtual void Draw(VtgPacket* packet) = 0;
  virtual void DrawExtra(VtgPacket* packet) = 0;
  // The field's object pass while the field stands still; nothing to draw.
  virtual void DrawHook(VtgPacket* packet) = 0;
  virtual void StartSubEntry(int32_t value) = 0;
  virtual void StartScenario(int32_t value) = 0;
  virtual void StartAreaEntry(int32_t value) = 0;
  virtual void JumpToLabel(int32_t label) = 0;
  virtual CMEventScript* GetScript() = 0;
  virtual bool TalkToObject(int32_t id) = 0;
  virtual bool TouchCharacter(int32_t code, bool flag) = 0;
  virtual bool CheckTriggers(bool confirmPressed) = 0;
  virtual bool CheckWatches() = 0;
  virtual bool StartTriggered() = 0;
  virtual bool CheckQueuedEvent() = 0;
  virtual bool StartQueued() = 0;
  virtual bool CanSkip() = 0;
  virtual bool Skip() = 0;
  virtual uint8_t IsBusy() = 0;
  virtual uint8_t ShouldLeaveField() = 0;
  virtual void ClearVariables() = 0;
  virtual int32_t GetProgress() = 0;
  virtual void SetProgress(int32_t value) = 0;
  // Runs entry 4 and copies its result list (at most 32 entries) to out;
  // the list's count as the entry left it.
  virtual int32_t CollectList(CMEventListEntry* out) = 0;
  virtual void LoadState(uint32_t version, CMBitReader* reader) = 0;
  virtual void SaveState(CMBitWriter* writer) = 0;

  // Reads "dvdtest/event.sc1" and runs its top; a second Create keeps the first.
  static void Create();
  // The same over a text the caller has (copied; tools and tests).
  static void CreateFromText(const char* text, uint32_t size);
  // Takes over a manager a test made (owned); a second one is deleted.
  static void Adopt(CMEventMng* mng);
  static void Destroy();
  static bool Exists();
};
CMEventMng* GetEventMng();  // null while no event manager exists

// The event variables n, b and c in the save image.
inline constexpr uint32_t kEventVariableBytes = 888;
