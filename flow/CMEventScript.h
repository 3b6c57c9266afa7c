// The event script: the scenario's interpreter (the common commands of the
// runner plus the event command set), with the state scripted scenes share:
// the scene set, the talk window and voice face, the watches that start
// events from the field, the package loads and the result list.
#pragma once

#include <cstdint>

#include "flow/CMEventTalkWindow.h"
#include "flow/CMScriptRunner.h"
#include "iface/COFieldProc.h"

struct VtgPacket;
class CMBitReader;
class CMBitWriter;
class CMEventMngImp;
class CMEventSceneSet;
class CMEventStatus;
class CMFacilityScreen;
class COFieldGameProc;
class CMLoadTaskImp;
class CTEventActor;
class CTEventZone;
class CTObj;
class CTValObj;

class CMEventScript : public CMScriptRunner {
 public:
  static constexpr int kPackageTasks = 8;
  static constexpr int kFacilityScreens = 6;
  static constexpr int kSeGroups = 4;
  static constexpr int kResultMax = 32;
  static constexpr int32_t kNoVoiceBank = 107;
  static constexpr int32_t kNoSeGroup = 807;

  struct Result {
    uint8_t kind;
    uint32_t value;
  };

  explicit CMEventScript(CMEventMngImp* owner);
  ~CMEventScript() override;

  // The event command set over opcodes 30..279 (flow/CMEventScript_exec.cpp);
  // every opcode ends the interpreter step.
  uint32_t ExecExtended(int32_t opcode) override;
  static constexpr int32_t kFirstCommand = 30;
  static constexpr int32_t kLastCommand = 279;
  // The runner's loop with a bound: a text that loops without ever blocking
  // gives up the step after kRunLines lines (reported once), a few
  // milliseconds, where a scene's step passes a few dozen.
  uint8_t Run(int32_t value) override;
  static constexpr int64_t kRunLines = 20000;
  // A step has been cut at kRunLines since the script was made.
  bool RanOutOfLines() const { return loopReported_; }

  // Runs the script, the talk window, the scene set and the voice face; the
  // exit code. An entry that runs off the end of the text counts as ended.
  uint8_t Update();
  void Draw(VtgPacket* packet);
  void ShrinkSceneObjects();

  void StartSubEntry(int32_t value);
  void StartScenario(int32_t value);
  void StartAreaEntry(int32_t value);
  void SetProgress(int32_t value) { n_[10] = static_cast<int16_t>(value); }
  int32_t GetProgress() const { return n_[10]; }
  bool TalkToObject(int32_t id);
  bool TouchCharacter(int32_t code, bool flag);
  bool CheckTriggers(bool confirmPressed);

  void CreateSceneSet();  // a second call keeps the first set
  void DeleteSceneSet();
  CMEventSceneSet* GetSceneSet() const { return sceneSet_; }
  // Deletes zone i for the new one and forgets it as the last touched zone.
  bool ReplaceZone(int32_t i, CTEventZone* zone);
  void ResetForNewMap();
  void UnloadSeGroup(int32_t i);
  void ShowHud();
  void HideHud();
  void DimScreen();
  void UndimScreen();
  bool FieldExists() const;
  void UnbindDeadActor(const CTValObj* actor);
  static float DegreesToYaw(float degrees, float offset);
  static int32_t AreaRegion(int32_t area);  // the town index of an area
  bool IsPackageTaskDone(int32_t i) const;
  void LinkEventPictures();
  void RefreshEventPictures();
  int32_t GetChapter() const;
  int32_t GetTownIndex() const;
  CTObj* FindFieldObjectByEventId(int32_t id) const;

  // The talk window and the voice.
  void ShowTalkWindow();
  void HideTalkWindow();
  CMWindowMessage* GetMessageWindow() const;
  void ShowMessage(const uint16_t* text);
  void PlayNextVoice();
  CMEventTalkWindow* GetTalkWindow() const { return talkWindow_; }
  CMEventVoiceFace& GetVoiceFace() { return voiceFace_; }

  // The saved variables: n (120 bytes), b (256), then c (512) from version 7.
  void ClearEventVariables();
  void LoadVariables(uint32_t version, CMBitReader* reader);
  void SaveVariables(CMBitWriter* writer) const;

  CMEventMngImp* GetOwner() const { return owner_; }
  CTEventZone* GetLastTouchTrigger() const { return lastTouchTrigger_; }
  // Counts the message texts shown (tools follow the talk window by it).
  uint32_t GetMessageSerial() const { return messageSerial_; }
  void NoteMessage(int32_t group, int32_t index);
  // n0, where commands and their tasks answer.
  void SetAnswer(int32_t value) { n_[0] = static_cast<int16_t>(value); }

  // The state the event commands set and the manager reads.
  uint8_t talkShown = 0;
  uint8_t framed = 1;
  uint8_t busy = 0;
  uint8_t bindFlag = 0;
  uint8_t voiceMode = 0;
  uint8_t leaveField = 0;
  int32_t messageGroup = 0;
  int32_t messageIndex = 0;
  int32_t voiceBank = kNoVoiceBank;
  int32_t voiceLine = 0;
  int32_t seGroups[kSeGroups] = {kNoSeGroup, kNoSeGroup, kNoSeGroup, kNoSeGroup};
  CMFacilityScreen* facilityScreens[kFacilityScreens] = {};
  CTEventActor* speaker = nullptr;
  CMLoadTaskImp* packageTasks[kPackageTasks] = {};  // owned
  int32_t watchFlag = 0;
  int32_t watchFlagLabel = 0;
  int32_t queuedLabel = 0;
  int32_t skipLabel = 0;
  uint32_t resultCount = 0;  // at most kResultMax entries are kept
  Result resultList[kResultMax] = {};
  int32_t lastMessageGroup = -1;
  int32_t lastMessageIndex = -1;

 private:
  void DeletePackageTasks();

  // The command families; each takes its opcode.
  using Command = void (CMEventScript::*)(int32_t op);
  static const Command* Commands();  // indexed by opcode - kFirstCommand
  void CmdNothing(int32_t op);
  void CmdLater(int32_t op);
  void CmdMessage(int32_t op);
  void CmdMap(int32_t op);
  void CmdPlayer(int32_t op);
  void CmdState(int32_t op);
  void CmdCharacter(int32_t op);
  void CmdProxy(int32_t op);
  void CmdObject(int32_t op);
  // What characters and scene objects are told alike, counted from the
  // face's mouth frame (character command 66); the motions follow the swords.
  enum SharedActorCmd : int32_t {
    kShareMouth,
    kShareFace,
    kShareEye,
    kShareGinBamboo,
    kShareBodyMegane,
    kSharePartA,
    kSharePartB,
    kShareSecondSword,
    kShareSword,
    kShareAction,
    kShareMotionByName,
    kShareMotionSpeed
  };
  void CmdActorShared(CTEventActor& a, int32_t shared);
  void CmdGimmick(int32_t op);
  void CmdZone(int32_t op);
  // The world commands (flow/CMEventScript_world.cpp).
  void CmdCamera(int32_t op);
  void CmdCameraPath(int32_t op);
  void CmdSound(int32_t op);
  void CmdEffect(int32_t op);
  void CmdScenery(int32_t op);
  void CmdLight(int32_t op);
  void CmdWall(int32_t op);
  void CmdPackage(int32_t op);
  void CmdNaviMap(int32_t op);
  void CmdFacility(int32_t op);
  void ReleaseWall(uint32_t*& slot);
  // The player-status commands' helpers.
  static bool HoldsReward(CMEventStatus* status, int32_t reward);
  void ShowItemMessage(int32_t line, int32_t item);
  void PlaySe77();
  // The HUD and the navigation map shown or hidden for the scene.
  void SetHudShown(bool shown);
  CTValObj* AdoptFieldObject(COFieldGameProc* game, int32_t kind) const;
  // One "ignored" line per opcode, the first time.
  void Ignore(int32_t op, const char* reason);
  // A scene-set command's slot (its first argument), or -1 once the command
  // is ignored for want of a scene set or for a slot past `count`.
  int32_t SceneSlot(int32_t op, int32_t count, const char* outOfRange);
  uint8_t ignoredReported_[kLastCommand - kFirstCommand + 1] = {};

  CMEventMngImp* owner_;
  CMEventVoiceFace voiceFace_;
  CTEventZone* lastTouchTrigger_ = nullptr;
  CMEventSceneSet* sceneSet_ = nullptr;
  CMEventTalkWindow* talkWindow_ = nullptr;
  CMPictureLink pictureLinks_[kPackageTasks];
  uint32_t messageSerial_ = 0;
  bool endReported_ = false;
  bool loopReported_ = false;
};
