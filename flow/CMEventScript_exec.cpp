// The event command set: the jump table over opcodes 30..279 and the
// commands for messages, maps, the scenario's state, characters, scene
// objects and trigger zones; the world commands are in
// CMEventScript_world.cpp.
#include <array>
#include <cstdio>

#include "core/CMMessageArg.h"
#include "core/CMWString.h"
#include "flow/CMEventMngImp.h"
#include "flow/CMEventSceneSet.h"
#include "flow/CMEventScript.h"
#include "flow/CMEventTask.h"
#include "flow/CMProcMng.h"
#include "flow/CMScriptTask.h"
#include "flow/COFieldGameProc.h"
#include "flow/COGameHostProc.h"
#include "flow/EventIdKind.h"
#include "iface/CMCameraMng.h"
#include "iface/CMEventFlags.h"
#include "iface/CMEventStatus.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSoundMng.h"
#include "iface/COFieldProc.h"
#include "iface/CTValObj.h"
#include "ui/CMMessage.h"
#include "ui/CMTelop.h"
#include "ui/CMTextResource.h"
#include "ui/CMWindowMessage.h"
#include "vtg/VtgMath.h"

namespace {

// Turns scenario opcodes 30 to 279 into calls on the field, the scene set and the player.
// ExecExtended picks a handler from a table indexed by opcode, and a handler serving several
// opcodes fetches its arguments by position and switches on the opcode again. Commands that take
// time leave a wait task behind, and answers go to n_[0]. Other state sits in the script's
// members, where the event manager and later commands read it. A command whose scene slot cannot
// be found is reported once through Ignore and dropped.
constexpr int32_t kTableSize = CMEventScript::kLastCommand - CMEventScript::kFirstCommand + 1;

COFieldGameProc* Game() { return COFieldGameProc::GetInstance(); }

}  // namespace

const CMEventScript::Command* CMEventScript::Commands() {
  static const std::array<Command, kTableSize> table = [] {
    std::array<Command, kTableSize> t{};
    // Opcodes that no range below claims stay on CmdLater, which reports them; CmdNothing passes
    // in silence.
    t.fill(&CMEventScript::CmdLater);
    auto set = [&t](int32_t first, int32_t last, Command c) {
      // Opcode 58 lands at index 28. Later calls overwrite earlier ones, which is why the
      // CmdNothing opcodes come last: 61, 94 and 232 lie inside ranges set before.
      for (int32_t op = first; op <= last; ++op) t[static_cast<size_t>(op - kFirstCommand)] = c;
    };
    set(58, 80, &CMEventScript::CmdCharacter);
    set(85, 89, &CMEventScript::CmdMessage);
    set(92, 92, &CMEventScript::CmdMessage);
    set(251, 252, &CMEventScript::CmdMessage);
    set(93, 104, &CMEventScript::CmdMap);
    set(217, 217, &CMEventScript::CmdMap);
    set(273, 273, &CMEventScript::CmdMap);
    set(277, 277, &CMEventScript::CmdMap);
    set(105, 117, &CMEventScript::CmdProxy);
    set(118, 132, &CMEventScript::CmdPlayer);
    set(133, 168, &CMEventScript::CmdObject);
    set(173, 174, &CMEventScript::CmdGimmick);
    set(175, 178, &CMEventScript::CmdZone);
    set(208, 208, &CMEventScript::CmdState);
    set(243, 247, &CMEventScript::CmdState);
    set(260, 263, &CMEventScript::CmdState);
    set(272, 272, &CMEventScript::CmdState);
    set(278, 279, &CMEventScript::CmdState);
    set(30, 30, &CMEventScript::CmdCamera);
    set(32, 32, &CMEventScript::CmdCamera);
    set(43, 57, &CMEventScript::CmdCamera);
    set(33, 42, &CMEventScript::CmdCameraPath);
    set(81, 84, &CMEventScript::CmdLight);
    set(169, 172, &CMEventScript::CmdLight);
    set(238, 242, &CMEventScript::CmdWall);
    set(253, 256, &CMEventScript::CmdWall);
    set(90, 91, &CMEventScript::CmdFacility);
    set(179, 181, &CMEventScript::CmdPackage);
    set(191, 204, &CMEventScript::CmdSound);
    set(214, 216, &CMEventScript::CmdEffect);
    set(231, 237, &CMEventScript::CmdEffect);
    set(248, 248, &CMEventScript::CmdEffect);
    set(218, 230, &CMEventScript::CmdScenery);
    set(264, 271, &CMEventScript::CmdNaviMap);
    // Not handled by either command set, and the common commands, which the
    // runner takes before this table.
    for (int32_t op : {61, 94, 182, 207, 209, 232, 249, 31, 205, 206, 250, 274, 275, 276})
      set(op, op, &CMEventScript::CmdNothing);
    set(183, 190, &CMEventScript::CmdNothing);
    set(210, 213, &CMEventScript::CmdNothing);
    set(257, 259, &CMEventScript::CmdNothing);
    return t;
  }();
  return table.data();
}

uint32_t CMEventScript::ExecExtended(int32_t opcode) {
  // The range check guards the table index. The result is 1 even for an opcode outside the table,
  // so the interpreter step ends either way.
  if (opcode >= kFirstCommand && opcode <= kLastCommand) (this->*Commands()[opcode - kFirstCommand])(opcode);
  return 1;
}

void CMEventScript::Ignore(int32_t op, const char* reason) {
  if (op < kFirstCommand || op > kLastCommand) return;
  // The mark is kept per opcode, not per reason: once 133 has been reported for a missing scene
  // set, a later bad slot goes unreported.
  uint8_t& reported = ignoredReported_[op - kFirstCommand];
  if (reported) return;
  reported = 1;
  std::fprintf(stderr, "event: opcode %d ignored: %s\n", op, reason);
}

int32_t CMEventScript::SceneSlot(int32_t op, int32_t count, const char* outOfRange) {
  if (!sceneSet_) {
    Ignore(op, "no scene set");
    return -1;
  }
  // Slots run from 0 to count - 1. Callers return on -1 before they touch the scene set, so the
  // null check above covers them too.
  const int32_t k = GetIntArg(0);
  if (k >= 0 && k < count) return k;
  Ignore(op, outOfRange);
  return -1;
}

void CMEventScript::CmdNothing(int32_t op) { (void)op; }

void CMEventScript::CmdLater(int32_t op) { Ignore(op, "not built yet"); }

void CMEventScript::CmdMessage(int32_t op) {
  switch (op) {
    case 85:
      // Sets the message position that 86 and 87 step through: after group 3, index 10, two 86
      // commands show 10 and 11.
      messageGroup = GetIntArg(0);
      messageIndex = GetIntArg(1);
      framed = GetIntArg(2) != 0;
      break;
    case 86:
      // The task is given the index before it moves on. 86 leaves a wait task behind, while 87
      // shows its text without one.
      SetWaitTask(new CMEventMessageTask(this, messageGroup, messageIndex));
      ++messageIndex;
      break;
    case 87:
      // The message is counted, and the index moves on, even when the text cannot be found.
      NoteMessage(messageGroup, messageIndex);
      if (CMTextResource* texts = GetTextResource()) {
        CMMessage* messages = texts->GetMessage();
        if (messages && messageGroup >= 0 && messageIndex >= 0)
          ShowMessage(messages->GetMessage(static_cast<uint32_t>(messageGroup), static_cast<uint32_t>(messageIndex)));
      }
      ++messageIndex;
      break;
    case 88:
      SetWaitTask(new CMEventMessageWaitTask(this));
      break;
    case 89:
    case 252:
      HideHud();
      break;
    default:  // 92, 251
      ShowHud();
      break;
  }
}

void CMEventScript::CmdMap(int32_t op) {
  COFieldGameProc* game = Game();
  // 101 only waits; the rest steer the field game process.
  if (op == 101) {
    SetWaitTask(new CMEventMapWaitTask(this));
    return;
  }
  if (op == 217) {
    // Needs the game host process only, so it is handled before the check for a field game
    // process.
    COGameHostProc* host = COGameHostProc::GetInstance();
    if (!host) return Ignore(op, "no game host process");
    host->SetMovie(GetIntArg(0));
    SetWaitTask(new CMEventHostWaitTask);
    return;
  }
  if (!game) return Ignore(op, "no field game process");
  switch (op) {
    case 93: {
      CMProcMng* mng = GetProcMng();
      if (!mng) return Ignore(op, "no process manager");
      const int32_t area = GetIntArg(0);
      // The old area has to be read before SetAreaId replaces it, because the caption is looked up
      // by the pair of old and new area.
      const int32_t old = mng->GetAreaId();
      mng->SetAreaId(area);
      if (CMMapData* data = game->GetMapData()) {
        if (CMMapLocation* location = data->GetLocation())
          location->SetTownIndex(static_cast<int16_t>(AreaRegion(area)));
        data->SetEventWord(0);
      }
      const int32_t caption = game->LookupPair(old, area);
      // No caption for this pair of areas means the loading mark is set instead.
      if (caption == 0) {
        mng->SetLoadingMark(1);
      } else if (mng->ShowCaption(caption)) {
        if (CMTelop* telop = mng->GetCaption()) telop->FadeIn(0);
      }
      break;
    }
    case 95:
    case 96:
      // The old map's package tasks, sound groups and talk window are dropped before the next map
      // is requested. 95 and 96 then wait for the map; 98 and 99 request it without a wait task.
      ResetForNewMap();
      if (op == 96) game->SetMapEntry(GetIntArg(1));
      game->RequestMap(GetIntArg(0));
      SetWaitTask(new CMEventMapWaitTask(this));
      break;
    case 97:
      game->SetFieldEventEntry(GetIntArg(0), GetIntArg(1), GetIntArg(2));
      break;
    case 98:
      // Unlike 99, this also clears bindFlag, so characters and objects placed afterwards get
      // their collision flag off until 260 turns it on.
      bindFlag = 0;
      ResetForNewMap();
      game->RequestMap(GetIntArg(0));
      break;
    case 99:
      ResetForNewMap();
      game->SetMapEntry(GetIntArg(1));
      game->RequestMap(GetIntArg(0));
      break;
    case 100:
      game->SetMapEntry(GetIntArg(0));
      break;
    case 102:
      game->LoadEventPack(GetStringArg(0));
      break;
    case 104:
      // Argument 0 passes true to SetPlayerControl and idles the proxy; other values pass false
      // and rebind it.
      game->SetPlayerControl(GetIntArg(0) == 0);
      if (sceneSet_) {
        if (GetIntArg(0) == 0)
          sceneSet_->player.SetPlayerIdle();
        else
          sceneSet_->player.RebindPlayer();
      }
      break;
    case 273:
      game->RequestExit();
      break;
    case 103:
      if (CMMapData* data = game->GetMapData()) data->SetEventWord(static_cast<int16_t>(GetIntArg(0)));
      break;
    default:  // 277: a pending map exit is dropped
      if (COFieldProc* field = game->GetField())
        field->SetResult(0);
      else
        Ignore(op, "no field");
      break;
  }
}

int32_t CMEventScript::AreaRegion(int32_t area) {
  // Areas outside the listed ranges give 6: 46 and 48 give 3, but 47 between them gives 6.
  if (area >= 0 && area <= 11) return 0;
  if (area >= 12 && area <= 23) return 1;
  if (area >= 24 && area <= 42) return 2;
  if ((area >= 43 && area <= 46) || area == 48 || area == 49 || (area >= 51 && area <= 57)) return 3;
  if (area == 68 || (area >= 70 && area <= 73)) return 4;
  return 6;
}

void CMEventScript::CmdPlayer(int32_t op) {
  CTPlayer* player = GetPlayer();
  // These commands need no player status, so they return before it is looked up; the ones after
  // this switch all need it.
  switch (op) {
    case 119:
      if (!sceneSet_) return Ignore(op, "no scene set");
      sceneSet_->player.ClearLookAt();
      return;
    case 129:
      if (!sceneSet_) return Ignore(op, "no scene set");
      sceneSet_->player.SetPlayerEventFlag(GetIntArg(0) != 0);
      return;
    case 130:
      if (!player) return Ignore(op, "no player");
      SetWaitTask(new CMEventFieldWaitTask(this, 120));
      return;
    case 132:
      // Answers 1 for a dead player or one in state 123 or 124; without a player the answer is 0.
      n_[0] = player && (player->IsDead() || player->GetState() == 123 || player->GetState() == 124) ? 1 : 0;
      return;
    case 131:
      if (!player) return Ignore(op, "no player");
      player->SetStatusFlag10(GetIntArg(0) == 0);
      return;
    default:
      break;
  }
  CMEventStatus* status = GetEventStatus();
  if (!status) return Ignore(op, "no player status");
  // The script's elements 0..4 name the status's level bytes in this order.
  static constexpr int32_t kElementByte[5] = {0, 2, 4, 3, 1};
  // Argument 0 is an element for 122 to 124 only; 125 and 126 read the same argument as a reward.
  const int32_t element = GetIntArg(0);
  switch (op) {
    case 118:
      status->NotifyEquipChanged();
      break;
    case 120:
      status->HealFully();
      break;
    case 121:
      n_[0] = static_cast<int16_t>(status->GetLevel());
      break;
    case 122:
      if (element < 0 || element > 4) return Ignore(op, "element out of range");
      n_[0] = static_cast<int16_t>(status->GetElementLevel(kElementByte[element]));
      break;
    case 123:
    case 124:
      if (element < 0 || element > 4) return Ignore(op, "element out of range");
      // An element that already has a level is left alone, so repeating the command does not teach
      // it again.
      if (status->GetElementLevel(kElementByte[element]) == 0) status->LearnElement(kElementByte[element]);
      break;
    case 125: {
      const int32_t reward = GetIntArg(0);
      // n_[0] tells whether GiveReward returned nonzero; the message and the sound follow in both
      // cases.
      n_[0] = status->GiveReward(reward, 1) != 0 ? 1 : 0;
      ShowItemMessage(0, reward);
      PlaySe77();
      break;
    }
    case 126:
      n_[0] = HoldsReward(status, GetIntArg(0)) ? 1 : 0;
      break;
    case 127: {
      status->ConfiscateTechnique();
      // Read after the confiscation; 0 means no technique is held, and no message is shown.
      // Technique t is named by item t + 75, so 5 gives item 80.
      const int32_t t = status->GetConfiscatedTechnique();
      if (t != 0) ShowItemMessage(1, t + 75);
      break;
    }
    default: {  // 128
      // Read before the technique is handed back, since the message needs its number; with nothing
      // confiscated the command does nothing.
      const int32_t t = status->GetConfiscatedTechnique();
      if (t == 0) break;
      ShowItemMessage(2, t + 75);
      PlaySe77();
      status->ReturnConfiscatedTechnique();
      break;
    }
  }
}

bool CMEventScript::HoldsReward(CMEventStatus* status, int32_t reward) {
  // Compared as ranges: the script's value can be any 32-bit number.
  if (reward >= 296 && reward <= 300) return status->GetChainLength(reward - 246) > 0;
  // Rewards 245 to 293 are chains 0 to 48, and 296 to 300 above are chains 50 to 54; 294 and 295
  // fall through to the pouch search.
  if (reward >= 245 && reward <= 293) return status->GetChainLength(reward - 245) > 0;
  // An empty pouch entry reads as item 0: nothing is held as reward 0.
  if (reward <= 0) return false;
  for (int32_t e = 0; e < 30; ++e)
    if (status->GetPouchItem(e) == reward) return true;
  return false;
}

// Template (8, line) with the item's name, read out by itself after 60 frames.
void CMEventScript::ShowItemMessage(int32_t line, int32_t item) {
  CMWString name;
  CMWString text;
  CMTextResource* texts = GetTextResource();
  // Without a message table the text stays empty, but the wait task is still set.
  if (CMMessage* messages = texts ? texts->GetMessage() : nullptr) {
    messages->GetItemText(&name, item, 1);
    static const uint16_t kEmpty[1] = {0};
    CMMessageArg arg;
    arg.Init();
    // A missing name is replaced by an empty string, so the argument is never given null.
    arg.SetText(name.GetText() ? name.GetText() : kEmpty);
    text.Format(messages->GetMessage(8, static_cast<uint32_t>(line)), &arg, 1);
  }
  SetWaitTask(new CMEventMessageTask(this, text.GetText()));
  if (CMWindowMessage* w = GetMessageWindow()) {
    w->SetVoiceMode(false);
    w->SetAutoAdvance(60);
  }
}

void CMEventScript::PlaySe77() {
  if (CMSoundMng* sound = GetSoundMng()) sound->PlaySe(77);
}

void CMEventScript::CmdState(int32_t op) {
  switch (op) {
    case 208:
      leaveField = 1;
      break;
    case 245:
      // There is one flag watch: a second 245 replaces the first, and label 0 switches it off.
      // CheckWatches polls it and clears the label when it fires.
      watchFlag = GetIntArg(0);
      watchFlagLabel = GetIntArg(1);
      break;
    case 247:
      SetEntry(0, static_cast<int16_t>(GetIntArg(0)));
      // The label is kept as well as set as entry 0, since CheckQueuedEvent holds it back until no
      // enemies are active and then sets entry 0 again.
      queuedLabel = GetIntArg(0);
      break;
    case 260:
      // The argument is inverted: 0 turns bindFlag on, and with it the collision flag of what 58,
      // 133 and 134 place next.
      bindFlag = GetIntArg(0) == 0;
      break;
    case 261:
      resultCount = 0;
      break;
    case 262:
      // From the 33rd entry on, results are dropped and not counted, which keeps resultCount
      // within the array.
      if (resultCount < kResultMax) {
        resultList[resultCount] = {static_cast<uint8_t>(GetIntArg(1) != 0), static_cast<uint32_t>(GetIntArg(0))};
        ++resultCount;
      }
      break;
    case 263:
      voiceMode = GetIntArg(0) != 0;
      break;
    case 272:
      // A label above 0 makes CanSkip true; Skip starts it as entry 6 and then resets it to 0.
      skipLabel = GetIntArg(0);
      break;
    case 278:
      SetWaitTask(new CMEventResumeTask);
      break;
    case 279:
      busy = GetIntArg(0) != 0;
      break;
    case 244:
      n_[0] = IsEventFlagSet(GetIntArg(0)) ? 1 : 0;
      break;
    case 246: {
      CMProcMng* mng = GetProcMng();
      CMSaveImage* image = mng ? mng->GetSaveImage() : nullptr;
      n_[0] = image ? image->GetClearCount() : 0;
      break;
    }
    default:  // 243
      SetEventFlagTo(GetIntArg(0), GetIntArg(1) != 0);
      break;
  }
}

void CMEventScript::CmdCharacter(int32_t op) {
  const int32_t k = SceneSlot(op, CMEventSceneSet::kCharacters, "character slot out of range");
  if (k < 0) return;
  CTEventCharacter& c = sceneSet_->characters[k];
  // Read for every opcode but used by 62 alone; commands with other argument layouts fetch their
  // own.
  const VtgVector v1{GetFloatArg(1), GetFloatArg(2), GetFloatArg(3), 1.0f};
  switch (op) {
    case 58: {
      COFieldGameProc* game = Game();
      if (!game) return Ignore(op, "no field game process");
      const VtgVector p{GetFloatArg(2), GetFloatArg(3), GetFloatArg(4), 1.0f};
      // The half turn is added here and in 63, so both take the same angles: 0 degrees becomes
      // 180, about 3.14.
      const float yaw = DegreesToYaw(GetFloatArg(5), 180.0f);
      CTObj* actor = game->CreateNpc(GetIntArg(1), &p, yaw);
      // A failed creation, or an object that is not a CTValObj, reaches BindActor as null.
      c.BindActor(GetIntArg(1), dynamic_cast<CTValObj*>(actor));
      c.SetCollisionFlag(bindFlag != 0);
      c.SetPosition(p);
      c.SetYaw(yaw);
      break;
    }
    case 59:
      c.Release();
      break;
    case 60:
      c.SetVisible(GetIntArg(1) != 0);
      break;
    case 62:
      c.WalkTo(v1, GetIntArg(4) / 2 != 0);
      break;
    case 63:
      c.SetYaw(DegreesToYaw(GetFloatArg(1), 180.0f));
      break;
    case 64:
      c.SetTalking(true);
      break;
    case 65:
      c.SetTalking(false);
      break;
    case 66:
    case 67:
    case 68:
    case 69:
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
      // 66 to 74 follow the order of SharedActorCmd, so 69 becomes 3, kShareGinBamboo. Reordering
      // the enumeration breaks this mapping.
      CmdActorShared(c, op - 66 + kShareMouth);
      break;
    case 76: {
      const int32_t other = GetIntArg(1);
      if (other < 0 || other >= CMEventSceneSet::kCharacters) return Ignore(op, "character slot out of range");
      c.LookAt(sceneSet_->characters[other].GetActorAnchor());
      break;
    }
    case 77:
      c.ClearLookAt();
      break;
    case 78:
    case 79:
    case 80:
      // 75 to 77 sit in between, so the motion commands need their own base: 78 becomes
      // kShareAction and 80 kShareMotionSpeed.
      CmdActorShared(c, op - 78 + kShareAction);
      break;
    default: {  // 75: the active camera's look-at point, where the field keeps its camera target
      CMCameraMng* cameras = CMCameraMng::Get();
      CTCamera* camera = cameras ? cameras->GetActiveCamera() : nullptr;
      if (!camera) return Ignore(op, "no camera manager");
      const VtgVector* target = camera->GetLookAt();
      // Arguments 1 to 3 are offsets from the camera's look-at point, so three zeros look at that
      // point itself.
      const VtgVector at{target->x + GetFloatArg(1), target->y + GetFloatArg(2), target->z + GetFloatArg(3), 1.0f};
      c.LookAt(&at);
      break;
    }
  }
}

void CMEventScript::CmdProxy(int32_t op) {
  if (!sceneSet_) return Ignore(op, "no scene set");
  CTEventPlayer& p = sceneSet_->player;
  // The player has no slot argument, so its arguments start at 0; CmdActorShared, which reads from
  // 1, cannot serve here.
  const VtgVector v0{GetFloatArg(0), GetFloatArg(1), GetFloatArg(2), 1.0f};
  switch (op) {
    case 105:
      p.SetPosition(v0);
      break;
    case 106:
      p.WalkPlayerTo(v0, GetIntArg(3) != 0);
      break;
    case 107:
      p.SetYaw(DegreesToYaw(GetFloatArg(0), 180.0f));
      break;
    case 108:
      p.SetCollisionFlag(GetIntArg(0) != 0);
      break;
    case 109:
      p.SetVisible(GetIntArg(0) != 0);
      break;
    case 110:
      SetWaitTask(new CMWaitObjectDone(&p));
      break;
    case 111:
      p.PlayAction(GetIntArg(0));
      break;
    case 112:
      p.PlayMotionByName(GetStringArg(0), GetIntArg(1) != 0, GetIntArg(2) != 0);
      break;
    case 113:
      p.SetMotionSpeed(GetFloatArg(0));
      break;
    case 114:
      p.SetPartVariantA(static_cast<int8_t>(GetIntArg(0)));
      break;
    case 115:
      p.SetPartVariantB(static_cast<int8_t>(GetIntArg(0)));
      break;
    case 116:
      p.EquipSecondSwordChecked(GetIntArg(0), GetIntArg(1) != 0);
      break;
    default:
      p.EquipSwordChecked(GetIntArg(0), GetIntArg(1) != 0);
      break;  // 117
  }
}

// Arguments start at 1 because argument 0 is the slot the caller has already resolved. A value
// without a case of its own is taken as the motion speed, so callers must pass only values of the
// enumeration.
void CMEventScript::CmdActorShared(CTEventActor& a, int32_t shared) {
  switch (shared) {
    case kShareMouth:
      a.SetMouthFrame(GetIntArg(1));
      break;
    case kShareFace:
      a.SetFaceFrame(GetIntArg(1));
      break;
    case kShareEye:
      a.SetEyeFrame(GetIntArg(1));
      break;
    case kShareGinBamboo:
      a.ShowNodeGinBamboo(GetIntArg(1) != 0);
      break;
    case kShareBodyMegane:
      a.ShowNodeBodyMegane(GetIntArg(1) != 0);
      break;
    case kSharePartA:
      a.SetPartVariantA(static_cast<int8_t>(GetIntArg(1)));
      break;
    case kSharePartB:
      a.SetPartVariantB(static_cast<int8_t>(GetIntArg(1)));
      break;
    case kShareSecondSword:
      a.EquipSecondSword(GetIntArg(1), GetIntArg(2) != 0);
      break;
    case kShareSword:
      a.EquipSword(GetIntArg(1), GetIntArg(2) != 0);
      break;
    case kShareAction:
      a.PlayAction(GetIntArg(1));
      break;
    case kShareMotionByName:
      a.PlayMotionByName(GetStringArg(1), GetIntArg(2) != 0, GetIntArg(3) != 0);
      break;
    default:  // kShareMotionSpeed
      a.SetMotionSpeed(GetFloatArg(1));
      break;
  }
}

void CMEventScript::CmdObject(int32_t op) {
  const int32_t k = SceneSlot(op, CMEventSceneSet::kActors, "scene object out of range");
  if (k < 0) return;
  CTEventActor& o = sceneSet_->actors[k];
  const VtgVector v1{GetFloatArg(1), GetFloatArg(2), GetFloatArg(3), 1.0f};
  switch (op) {
    case 133:
    case 134: {
      COFieldGameProc* game = Game();
      if (!game) return Ignore(op, "no field game process");
      const int32_t kind = GetIntArg(1);
      const VtgVector p{GetFloatArg(2), GetFloatArg(3), GetFloatArg(4), 1.0f};
      // Converted without the half turn and wrapping that 142 gets from DegreesToYaw: 90 here is
      // about 1.571.
      const float yaw = GetFloatArg(5) * 3.14159265358979f * 2.0f / 360.0f;
      COFieldProc* field = game->GetField();
      // An object the map has placed itself is taken over before anything is created, so the scene
      // does not add a second one.
      if (CTValObj* adopted = AdoptFieldObject(game, kind)) {
        o.BindActor(kind, adopted);
      } else if (op == 133) {
        // With 133, a kind 1 that was not taken over only loads character pack 2 and binds
        // nothing; 136 and 137 become stage models instead of actors.
        if (kind == 1) {
          if (field) field->LoadCharacterPack(2);
        } else if (kind == 136 || kind == 137) {
          o.BindModel(kind, game->CreateStageModel(kind, &p));
        } else {
          o.BindActor(kind, dynamic_cast<CTValObj*>(game->CreateNpc(kind, &p, yaw)));
        }
      } else {
        // Kinds 69 to 116 skip the pack load; the others ask for theirs before the member is
        // created.
        if ((kind < 69 || kind > 116) && field) field->LoadCharacterPack(static_cast<int32_t>(EventIdToKind(kind)));
        o.BindActor(kind, dynamic_cast<CTValObj*>(game->CreatePartyMember(kind, &p, yaw)));
      }
      o.SetCollisionFlag(bindFlag != 0);
      o.SetPosition(p);
      o.SetAltMotionFlag(1);
      o.SetYaw(yaw);
      // Applies at progress 44 alone; n_[10] is the value SetProgress stores.
      if (op == 134 && kind == 12 && n_[10] == 44) o.LoadSoundGroups();
      break;
    }
    case 135:
      o.Release();
      break;
    case 136:
      o.SetVisible(GetIntArg(1) != 0);
      break;
    case 137:
      o.SetPosition(v1);
      break;
    case 138:
      o.WalkTo(v1, GetIntArg(4) != 0);
      break;
    case 139:
      o.StartAction6(GetFloatArg(1));
      break;
    case 140:
      o.SetPathParams(GetIntArg(1) != 0, GetIntArg(2) != 0);
      break;
    case 141:
      o.AddPathPoint(GetFloatArg(1), GetFloatArg(2), GetFloatArg(3));
      break;
    case 142:
      o.SetYaw(DegreesToYaw(GetFloatArg(1), 180.0f));
      break;
    case 143:
      o.SetCollisionFlag(GetIntArg(1) != 0);
      break;
    case 144:
    case 145:
    case 146:
    case 147:
    case 148:
    case 149:
    case 150:
    case 151:
    case 152:
      CmdActorShared(o, op - 144 + kShareMouth);
      break;
    case 153:
      if (GetIntArg(1) == 0)
        o.ClearSwordPropFlag();
      else
        o.SpawnSwordProp();
      break;
    case 154:
      o.LookAt(&v1);
      break;
    case 155: {
      const int32_t other = GetIntArg(1);
      if (other < 0 || other >= CMEventSceneSet::kActors) return Ignore(op, "scene object out of range");
      o.LookAt(sceneSet_->actors[other].GetActorAnchor());
      break;
    }
    case 156:
      o.ClearLookAt();
      break;
    case 157:
      SetWaitTask(new CMWaitObjectDone(&o));
      break;
    case 158:
      // TalkToObject jumps to this label when it is given the object's id.
      o.SetLabel(static_cast<uint32_t>(GetIntArg(1)));
      break;
    case 159:
    case 160:
    case 161:
      CmdActorShared(o, op - 159 + kShareAction);
      break;
    case 162:
      o.SetAltMotionFlag(GetIntArg(1) != 0);
      o.SetIdle();
      break;
    case 163:
      // Sets the object following and marks the scene busy; 164 reverses this. Objects in the
      // first eight slots are also watched, so CheckWatches notices their death.
      o.LoadSoundGroups();
      o.SetAltMotionFlag(0);
      o.SetFollowFlag(1);
      o.SetIdle();
      // Only eight watched-actor slots exist.
      if (k < 8 && owner_) owner_->SetWatchedActor(k, o.GetActor());
      busy = 1;
      break;
    case 164:
      o.UnloadSoundGroups();
      o.SetAltMotionFlag(1);
      o.SetFollowFlag(0);
      o.ForceIdle();
      sceneSet_->player.SetPlayerEventFlag(false);
      // Taken off the watch, so CheckWatches no longer reports a later death.
      if (k < 8 && owner_) owner_->SetWatchedActor(k, nullptr);
      busy = 0;
      break;
    case 165:
      o.SetMode(GetIntArg(1));
      break;
    case 166:
      o.LoadSoundGroups();
      break;
    case 167:
      o.MakeMortal();
      break;
    default:
      o.ThrowItem();
      break;  // 168
  }
}

// A map may place the scene's characters itself: its map data flags say
// which kinds a scene takes over instead of creating them.
CTValObj* CMEventScript::AdoptFieldObject(COFieldGameProc* game, int32_t kind) const {
  static constexpr struct {
    int32_t kind;
    uint32_t bit;
  } kAdoptable[] = {{1, 1u << 0}, {9, 1u << 1}, {20, 1u << 2}, {3, 1u << 3}, {12, 1u << 4}};
  CMMapData* data = game->GetMapData();
  const uint32_t* flags = data ? data->GetFlags() : nullptr;
  if (!flags) return nullptr;
  for (const auto& a : kAdoptable) {
    // Each kind has its own bit: kind 20 is taken over only when bit 2, value 4, is set.
    if (a.kind != kind || !(*flags & a.bit)) continue;
    auto* actor = dynamic_cast<CTValObj*>(FindFieldObjectByEventId(kind));
    // Flagged but not found in the field: null sends the caller on to its own creation path.
    if (!actor) return nullptr;
    if (kind == 12)
      if (CTStatusView* status = actor->GetStatus()) status->Init(status->GetType(), 1);
    return actor;
  }
  return nullptr;
}

void CMEventScript::CmdGimmick(int32_t op) {
  COFieldGameProc* game = Game();
  if (!game) return Ignore(op, "no field game process");
  // 173 takes its position as integers and 174 as floats; the kind in argument 1 and the angle in
  // argument 5 are read alike.
  const VtgVector p = op == 173 ? VtgVector{static_cast<float>(GetIntArg(2)), static_cast<float>(GetIntArg(3)),
                                            static_cast<float>(GetIntArg(4)), 1.0f}
                                : VtgVector{GetFloatArg(2), GetFloatArg(3), GetFloatArg(4), 1.0f};
  game->CreateGimmick(GetIntArg(1), &p, GetFloatArg(5) * 3.14159265358979f * 2.0f / 360.0f);
}

void CMEventScript::CmdZone(int32_t op) {
  const int32_t k = SceneSlot(op, CMEventSceneSet::kZones, "zone out of range");
  if (k < 0) return;
  auto f = [this](int i) { return static_cast<float>(GetIntArg(i)); };
  switch (op) {
    case 175: {
      auto* zone = new CTEventZoneCapsule;
      // Arguments 1 to 3 are the start, 4 to 6 the end and 7 the radius. Both ends are lowered by
      // the radius, so height 10 with radius 4 is stored as 6.
      const float r = f(7);
      zone->SetPosition(VtgVector{f(1), f(2) - r, f(3), r});
      zone->SetEnd(VtgVector{f(4), f(5) - r, f(6), 1.0f});
      zone->SetRadius(r);
      // The slot takes ownership. SceneSlot has already checked k and the set, so the call cannot
      // fail and leave the zone without an owner.
      ReplaceZone(k, zone);
      break;
    }
    case 176: {
      auto* zone = new CTEventZoneSphere;
      const float r = f(4);
      zone->SetPosition(VtgVector{f(1), f(2) - r, f(3), r});
      zone->SetRadius(r);
      ReplaceZone(k, zone);
      break;
    }
    default: {  // 177 touch, 178 confirm
      CTEventZone* zone = sceneSet_->zones[k];
      if (!zone) return Ignore(op, "no zone there");
      zone->SetNeedsConfirm(op == 178);
      // The label belongs to the zone object, so 175 or 176 must come before this command:
      // replacing the zone discards it. Setting it again also rearms a touch zone whose label
      // CheckTriggers has reset to 0.
      zone->SetLabel(static_cast<uint32_t>(GetIntArg(1)));
      break;
    }
  }
}
