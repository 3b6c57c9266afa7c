// The event commands for the world around a scene: the camera, sound groups
// and event voices, effects, the field's lights and walls, packages, the
// navigation map window and map points, and the town facilities.
//
// Every index a script gives is checked against its table, and a command
// whose service is missing does nothing: both are reported once per opcode.
#include <cmath>

#include "core/CMHeapMng.h"
#include "core/CMSystemConfig.h"
#include "flow/CMEventSceneSet.h"
#include "flow/CMEventScript.h"
#include "flow/CMEventTask.h"
#include "flow/COFieldGameProc.h"
#include "flow/COFieldPlay.h"
#include "graphics/CMLoadMng.h"
#include "iface/CMCameraMng.h"
#include "iface/CMEffectMng.h"
#include "iface/CMEventFlags.h"
#include "iface/CMSoundMng.h"
#include "iface/COFieldProc.h"
#include "iface/CTValObj.h"
#include "ui/CMWindowNaviMap.h"
#include "vtg/VtgMath.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi * 2.0f / 360.0f;
// CmdWall sets this bit in a new wall's record when argument 5 of command 253 is zero.
constexpr uint32_t kWallKept = 0x20000000u;

COFieldGameProc* Game() { return COFieldGameProc::GetInstance(); }

COFieldProc* Field() {
  COFieldGameProc* game = Game();
  return game ? game->GetField() : nullptr;
}

}  // namespace

// The first switch takes the commands that need no camera manager, or that have work to do before
// its absence is reported. The second switch runs with a manager at hand. Both points are read for
// every opcode, though just 46 to 48 use them.
void CMEventScript::CmdCamera(int32_t op) {
  CMCameraMng* cameras = CMCameraMng::Get();
  const VtgVector eye{GetFloatArg(0), GetFloatArg(1), GetFloatArg(2), 1.0f};
  const VtgVector look{GetFloatArg(3), GetFloatArg(4), GetFloatArg(5), 1.0f};
  switch (op) {
    case 30: {
      CMEffectMng* effects = CMEffectMng::Get();
      if (!effects) return Ignore(op, "no effect manager");
      effects->SetFieldMode(GetIntArg(0), GetFloatArg(1), GetFloatArg(2));
      return;
    }
    case 44:
    case 45: {
      COFieldProc* field = Field();
      if (!field) return Ignore(op, "no field");
      if (op == 44)
        field->SetSecondProjectionScale(GetFloatArg(0));
      else
        field->SetMainProjectionScale(GetFloatArg(0));
      return;
    }
    case 56:
      // The fader and the projection go on without a camera manager.
      DimScreen();
      if (COFieldProc* field = Field()) field->SetSecondProjectionScale(1.0f);
      if (!cameras) return Ignore(op, "no camera manager");
      cameras->SetMode(4);
      cameras->SetUseKeyCamera(1);
      return;
    case 57:
      UndimScreen();
      // The characters are released before the manager check, so this part of the command takes
      // effect without a camera manager too.
      if (sceneSet_)
        for (CTEventCharacter& c : sceneSet_->characters) c.Release();
      if (!cameras) return Ignore(op, "no camera manager");
      cameras->SetMode(1);
      cameras->SetUseKeyCamera(0);
      return;
    default:
      break;
  }
  if (!cameras) return Ignore(op, "no camera manager");
  switch (op) {
    case 32:
      cameras->SetMode(GetIntArg(0));
      break;
    case 43: {
      CTCamera* camera = cameras->GetActiveCamera();
      CTPlayer* player = GetPlayer();
      if (!camera || !player) return Ignore(op, camera ? "no player" : "no active camera");
      camera->SetEye(*player->GetPosition());
      camera->RequestSnap();
      break;
    }
    case 46:
      // Commands 46 and 47 share the first argument 0. 46 passes zeros for the two values that 47
      // reads from script arguments 6 and 7, while 48 passes 1 as the first argument.
      cameras->AddKeyPoint(0, 0, 0, eye, look);
      break;
    case 47:
      cameras->AddKeyPoint(0, GetIntArg(6), GetIntArg(7) != 0, eye, look);
      break;
    case 48:
      cameras->AddKeyPoint(1, 0, 0, eye, look);
      break;
    case 49:
      cameras->SetKeyPointSpeed(GetIntArg(0), GetFloatArg(1));
      break;
    case 50:
      cameras->SetKeyPointRadius(GetIntArg(0), GetFloatArg(1));
      break;
    case 51:
      cameras->SetCurrentAB(GetFloatArg(0));
      break;
    case 52:
      cameras->SetCurrentA(GetFloatArg(0));
      break;
    case 53:
      cameras->SetCurrentB(GetFloatArg(0));
      break;
    case 54:
      // The script gives degrees, but the manager gets their sine: 30 becomes 0.5. Command 55
      // instead passes the angle itself in radians, so 180 becomes about 3.14.
      cameras->SetCurrentC(std::sin(GetFloatArg(0) * kDegrees));
      break;
    default:  // 55
      cameras->SetCurrentD(GetFloatArg(0) * kDegrees);
      break;
  }
}

void CMEventScript::CmdCameraPath(int32_t op) {
  // The code below uses sceneSet_ without a test of its own, so it relies on SceneSlot giving a
  // negative slot when there is no scene set.
  const int32_t k = SceneSlot(op, CMEventSceneSet::kCameras, "camera path out of range");
  if (k < 0) return;
  if (!CMCameraMng::Get()) return Ignore(op, "no camera manager");
  CTEventCamera& camera = sceneSet_->cameras[k];
  const VtgVector p{GetFloatArg(1), GetFloatArg(2), GetFloatArg(3), 1.0f};
  const VtgVector target{GetFloatArg(4), GetFloatArg(5), GetFloatArg(6), 1.0f};
  // Commands 41 and 42 use argument 1 for the slot to follow, so their vector starts one argument
  // later than p does.
  const VtgVector offset{GetFloatArg(2), GetFloatArg(3), GetFloatArg(4), 1.0f};
  switch (op) {
    case 33:
      camera.SetPosition(p);
      break;
    case 34:
      // The script's duration is halved by integer division: 60 becomes 30, 61 also becomes 30,
      // and 1 becomes 0. The other timed moves here do the same.
      camera.MoveTo(p, GetIntArg(4) / 2);
      break;
    case 35:
      camera.MoveAround(p, target, GetIntArg(8) != 0, GetIntArg(7) / 2);
      break;
    case 36:
      camera.Dolly(GetFloatArg(1), GetIntArg(2) / 2);
      break;
    case 37:
      camera.SetEyePosition(p);
      break;
    case 38:
      camera.MoveEyeTo(p, GetIntArg(4) / 2);
      break;
    case 39:
      camera.MoveEyeAround(p, target, GetIntArg(8) != 0, GetIntArg(7) / 2);
      break;
    case 40:
      // The camera gets the address of an object inside the scene set, not a copy. Commands 41 and
      // 42 do the same with a character or an actor.
      camera.FollowWithEye(&sceneSet_->player, p);
      break;
    case 41: {
      const int32_t slot = GetIntArg(1);
      // SceneSlot has checked the camera's index alone; this second index needs its own check
      // before it reaches the array.
      if (slot < 0 || slot >= CMEventSceneSet::kCharacters) return Ignore(op, "character slot out of range");
      camera.FollowWithEye(&sceneSet_->characters[slot], offset);
      break;
    }
    default: {  // 42
      const int32_t object = GetIntArg(1);
      if (object < 0 || object >= CMEventSceneSet::kActors) return Ignore(op, "scene object out of range");
      camera.FollowWithEye(&sceneSet_->actors[object], offset);
      break;
    }
  }
}

void CMEventScript::CmdSound(int32_t op) {
  // These commands go to the field game process and return before the sound manager is looked up,
  // so they work without one.
  if (op >= 194 && op <= 200) {
    COFieldGameProc* game = Game();
    if (!game) return Ignore(op, "no field game process");
    switch (op) {
      case 194:
        game->ClearReservations();
        break;
      case 195:
        game->ResetReservations();
        break;
      case 196:
        game->ResetMusicMode(1);
        break;
      case 197:
        game->SetMusic(1, GetIntArg(0));
        break;
      case 198:
        game->SetMusic(2, GetIntArg(0));
        break;
      case 199:
        game->ReserveSe(GetIntArg(0));
        break;
      default:  // 200
        game->RequestPlayerElementSe();
        break;
    }
    return;
  }
  // The slot is checked ahead of the switch because 191 writes to seGroups with it and 192 passes
  // it on to UnloadSeGroup.
  if ((op == 191 || op == 192) && (GetIntArg(0) < 0 || GetIntArg(0) >= kSeGroups))
    return Ignore(op, "SE-group slot out of range");
  CMSoundMng* sound = GetSoundMng();
  if (!sound) return Ignore(op, "no sound manager");
  switch (op) {
    case 191: {
      seGroups[GetIntArg(0)] = GetIntArg(1);
      // The group stays for the scene: from the heap's low end.
      CMHeapMng* heap = GetHeapMng();
      // The direction is changed just for this load and then put back, so later allocations go
      // where they went before. Without a heap manager the group is still loaded.
      const uint32_t direction = heap ? heap->direction.load() : 0;
      if (heap) heap->direction = 1;
      sound->LoadSeGroup(GetIntArg(1));
      if (heap) heap->direction = direction;
      break;
    }
    case 192:
      UnloadSeGroup(GetIntArg(0));
      break;
    case 193:
      // Any nonzero argument brings back the volume from the system settings, and zero mutes. The
      // stored setting is not changed, which is what makes the return possible.
      sound->SetSeVolumeSetting(GetIntArg(0) != 0 ? GetSystemConfig()->GetSeVol() : 0.0f);
      break;
    case 201:
      // The old bank is unloaded before the new one is loaded, and voiceLine goes back to 0 so
      // that PlayNextVoice starts at the new bank's first line.
      voiceBank = GetIntArg(0);
      sound->UnloadEventBank();
      sound->LoadEventBank(voiceBank);
      voiceLine = 0;
      break;
    case 202:
      sound->UnloadEventBank();
      // With this value PlayNextVoice returns at once: it plays nothing and does not advance
      // voiceLine.
      voiceBank = kNoVoiceBank;
      break;
    case 203:
      // 203 goes on with the current line, while 204 first sets voiceLine from the script. Both
      // make the script wait on the voice task.
      SetWaitTask(new CMEventVoiceTask(this, voiceLine));
      break;
    default:  // 204
      voiceLine = GetIntArg(0);
      SetWaitTask(new CMEventVoiceTask(this, voiceLine));
      break;
  }
}

void CMEventScript::CmdEffect(int32_t op) {
  CMEffectMng* effects = CMEffectMng::Get();
  switch (op) {
    case 214:
      // The command is accepted without doing or reporting anything.
      return;
    case 215:
      if (!effects) return Ignore(op, "no effect manager");
      effects->SetRecord(GetChapter(), n_[10], 1);
      return;
    case 216:
      // The music mode is reset before the manager check, so it happens even when the record
      // cannot be changed.
      if (COFieldGameProc* game = Game()) game->ResetMusicMode(0);
      if (!effects) return Ignore(op, "no effect manager");
      effects->SetRecord(GetChapter(), n_[10], 0);
      return;
    case 237:
      if (!effects) return Ignore(op, "no effect manager");
      effects->CreateKind291();
      return;
    case 248:
      if (!effects) return Ignore(op, "no effect manager");
      effects->StopSpellEffects();
      return;
    default:
      break;
  }
  // 231..236: the scene set's effect holders.
  const int32_t k = SceneSlot(op, CMEventSceneSet::kEffects, "effect holder out of range");
  if (k < 0) return;
  if (!effects) return Ignore(op, "no effect manager");
  CTEventEffect& holder = sceneSet_->effects[k];
  // Commands 234 and 235 take their point from arguments 1 to 3. 231 has an integer in argument 1,
  // so it builds its own vector from argument 2 on.
  const VtgVector p{GetFloatArg(1), GetFloatArg(2), GetFloatArg(3), 1.0f};
  switch (op) {
    case 231:
      holder.Start(GetIntArg(1), VtgVector{GetFloatArg(2), GetFloatArg(3), GetFloatArg(4), 1.0f});
      break;
    case 233:
      holder.SetBend(GetFloatArg(1));
      break;
    case 234:
      holder.StartGlow(p, VtgVector{GetFloatArg(4), GetFloatArg(5), GetFloatArg(6), 1.0f}, GetFloatArg(7));
      break;
    case 235:
      holder.MoveTo(p, GetIntArg(4) / 2);
      break;
    default:  // 236
      holder.Stop();
      break;
  }
}

void CMEventScript::CmdScenery(int32_t op) {
  CMEffectMng* effects = CMEffectMng::Get();
  // A missing effect manager and a missing scenery effect both end up as null here, so one check
  // covers the two cases.
  DUV_Irizeraduz* scenery = effects ? effects->GetSceneryEffect() : nullptr;
  if (!scenery) return Ignore(op, "no scenery effect");
  const int32_t a0 = GetIntArg(0);
  switch (op) {
    case 218:
    case 219:
    case 220:
      // The opcode itself selects the mode: 218 gives 1, 219 gives 2 and 220 gives 3.
      scenery->SetModeByte(static_cast<uint8_t>(op - 217));
      break;
    case 221:
      // The argument is inverted: a script's 0 passes true and any other value false. Commands 223
      // and 224 follow the same rule.
      scenery->SetFlagByte(a0 == 0);
      break;
    case 222:
      scenery->SetWord(a0);
      break;
    case 223:
      scenery->SetModelsFlag(a0 == 0);
      break;
    case 224:
      scenery->IsolatePart2(a0 == 0);
      break;
    case 225:
      scenery->SetModeByte(a0 == 0 ? 4 : 5);
      break;
    case 226:
      scenery->RestorePalette();
      break;
    case 227:
      scenery->SetModeByte(6);
      break;
    case 228:
      scenery->SetModeByte(7);
      break;
    case 229:
      scenery->SetModeByte(9);
      break;
    default:  // 230
      if (a0 == 0) {
        scenery->SetSecondMode(13);
      } else {
        // The overlay model is created on first need, before the second mode is set to 10. Later
        // calls find it and do not create another.
        if (!scenery->HasOverlayModel()) scenery->CreateOverlayModel();
        scenery->SetSecondMode(10);
      }
      break;
  }
}

void CMEventScript::CmdLight(int32_t op) {
  COFieldProc* field = Field();
  if (!field) return Ignore(op, "no field");
  // Opcodes from 169 on address the A lights and the lower ones the B lights. Subtracting 88 maps
  // 169 to 81 and 172 to 84, so one switch serves both sets.
  const bool setA = op >= 169;
  const VtgVector rgb{GetFloatArg(0), GetFloatArg(1), GetFloatArg(2), 1.0f};
  const VtgVector rgba{GetFloatArg(0), GetFloatArg(1), GetFloatArg(2), GetFloatArg(3)};
  switch (setA ? op - 88 : op) {
    case 81:
      setA ? field->SelectLightA(GetIntArg(0)) : field->SelectLightB(GetIntArg(0));
      // This command returns early because its selection has to last; the break cases go on to
      // select light 1 again.
      return;
    case 82:
      setA ? field->SetLightColorA(1, rgb) : field->SetLightColorB(1, rgb);
      break;
    case 83:
      setA ? field->SetLightColor2A(1, rgba) : field->SetLightColor2B(1, rgba);
      break;
    default:  // 84
      setA ? field->SetActiveLightColorA(rgba) : field->SetActiveLightColorB(rgba);
      break;
  }
  setA ? field->SelectLightA(1) : field->SelectLightB(1);
}

// The record is not deleted: its lowest bit is cleared and the slot forgets it. The slot is taken
// by reference so that the caller's pointer becomes null, which makes a second release do nothing.
void CMEventScript::ReleaseWall(uint32_t*& slot) {
  if (!slot) return;
  *slot &= ~1u;
  slot = nullptr;
}

void CMEventScript::CmdWall(int32_t op) {
  if (op >= 238 && op <= 242) {
    COFieldGameProc* game = Game();
    CMMapData* data = game ? game->GetMapData() : nullptr;
    uint32_t* flags = data ? data->GetFlags() : nullptr;
    if (!flags) return Ignore(op, "no map data flags");
    static const int8_t kBits[5] = {0, 4, 2, 8, 3};
    // The table turns the opcode into a bit number, and the order is not ascending. Command 241,
    // for example, has index 3 and bit 8, so its mask is 0x100.
    const uint32_t bit = 1u << kBits[op - 238];
    *flags = GetIntArg(0) != 0 ? *flags | bit : *flags & ~bit;
    return;
  }
  if (!sceneSet_) return Ignore(op, "no scene set");
  if (op == 253 || op == 254) {
    const int32_t k = GetIntArg(0);
    if (k < 0 || k >= CMEventSceneSet::kWalls) return Ignore(op, "wall slot out of range");
    // Releasing needs just the slot, so it is done before the field is looked up.
    if (op == 254) return ReleaseWall(sceneSet_->walls[k]);
    COFieldProc* field = Field();
    if (!field) return Ignore(op, "no field");
    float d = -kPi / 2.0f - DegreesToYaw(GetFloatArg(4), 0.0f);
    // One turn is added or taken off to bring the angle into the range above -pi and up to pi. For
    // example, -5pi/4 becomes 3pi/4, and exactly -pi becomes pi.
    if (d <= -kPi)
      d += 2.0f * kPi;
    else if (d > kPi)
      d -= 2.0f * kPi;
    // The slot's old wall is released before the pointer is overwritten, since the slot is what
    // this command has to reach it by. It comes after the field check, so a failed command leaves
    // the old wall in place.
    ReleaseWall(sceneSet_->walls[k]);
    const VtgVector point{GetFloatArg(1), GetFloatArg(2), GetFloatArg(3), 1.0f};
    uint32_t* record = field->CreateWall(point, VtgVector{std::sin(d), 0.0f, std::cos(d), 1.0f}, 0);
    sceneSet_->walls[k] = record;
    // CreateWall may give null. The slot then simply stays empty, and the flag must not be
    // written.
    if (record && GetIntArg(5) == 0) *record |= kWallKept;
    return;
  }
  if (op == 256) {
    // The loop variable is a reference to the slot, so ReleaseWall clears the array entry and not
    // a copy.
    for (uint32_t*& slot : sceneSet_->fences) ReleaseWall(slot);
    return;
  }
  // 255: the square with the two points as opposite corners. The last fence's
  // records are not released first: a second fence without 256 leaves the
  // first standing.
  COFieldProc* field = Field();
  if (!field) return Ignore(op, "no field");
  const VtgVector c0{GetFloatArg(0), GetFloatArg(1), GetFloatArg(2), 1.0f};
  const VtgVector c1{GetFloatArg(3), GetFloatArg(4), GetFloatArg(5), 1.0f};
  const VtgVector centre{(c0.x + c1.x) * 0.5f, (c0.y + c1.y) * 0.5f, (c0.z + c1.z) * 0.5f, 1.0f};
  // dx and dz run from the centre to the first corner. A quarter turn of this half diagonal gives
  // the other two corners. With c0 at x 0, z 0 and c1 at x 4, z 4, both are -2, and the corners
  // come out at (0, 4) and (4, 0). Those two take the mean height, while c0 and c1 keep their own.
  const float dx = c0.x - centre.x;
  const float dz = c0.z - centre.z;
  const VtgVector corners[4] = {
      c0, {centre.x + dz, centre.y, centre.z - dx, 1.0f}, c1, {centre.x - dz, centre.y, centre.z + dx, 1.0f}};
  for (int i = 0; i < CMEventSceneSet::kFences; ++i) {
    const VtgVector& a = corners[i];
    // The remainder closes the square: the last edge runs from corner 3 back to corner 0.
    const VtgVector& b = corners[(i + 1) % 4];
    // edge x (0, -1, 0)
    const VtgVector normal{b.z - a.z, 0.0f, -(b.x - a.x), 1.0f};
    sceneSet_->fences[i] = field->CreateWall(a, normal, 0);
  }
}

void CMEventScript::CmdPackage(int32_t op) {
  const int32_t k = GetIntArg(0);
  if (k < 0 || k >= kPackageTasks) return Ignore(op, "package slot out of range");
  switch (op) {
    case 179: {
      CMLoadMng* loads = GetLoadMng();
      if (!loads) return Ignore(op, "no load manager");
      COFieldGameProc* game = Game();
      // The cast gives null both without map data and for map data of another type. The package
      // task is then created without a resident task.
      auto* holder = dynamic_cast<CMMapDataHolder*>(game ? game->GetMapData() : nullptr);
      // The slot owns its task, so the old one is deleted before the pointer is replaced. An empty
      // slot is no problem, as deleting null does nothing.
      delete packageTasks[k];
      packageTasks[k] = loads->CreateTask(GetStringArg(1), holder ? holder->GetResidentTask() : nullptr);
      break;
    }
    case 180:
      // Motion blends are cancelled while the package task still exists. The pictures are linked
      // again after the slot has been emptied, so LinkEventPictures no longer finds the deleted
      // task there.
      if (sceneSet_) sceneSet_->CancelMotionBlends();
      delete packageTasks[k];
      packageTasks[k] = nullptr;
      LinkEventPictures();
      break;
    default:  // 181
      // The texture choice reaches the package task before the wait task is created. An empty slot
      // skips this step but still gets a wait task.
      if (packageTasks[k]) packageTasks[k]->SetLoadTextures(GetIntArg(1) != 0);
      SetWaitTask(new CMEventPackageTask(this, k, GetIntArg(1) != 0));
      break;
  }
}

void CMEventScript::CmdNaviMap(int32_t op) {
  // Map point commands come first because they do not need the navigation map window.
  if (op == 270) return EventMarkMapPointKnown(GetIntArg(0));
  if (op == 271) return EventSetMapPointValue(GetIntArg(0), GetIntArg(1));
  COFieldProc* field = Field();
  CMWindow* window = field ? field->GetNaviMapWindow() : nullptr;
  if (!window) return Ignore(op, "no navigation map window");
  if (op == 269) {
    // Hiding works in any case, but showing needs option A. With the option off, a request to show
    // leaves the window's state unchanged.
    if (GetIntArg(0) == 0)
      window->SetVisible(false);
    else if (GetSystemConfig()->GetOptionA())
      window->SetVisible(true);
    return;
  }
  // The field hands out the base window type, while the commands below need the members of the
  // navigation map, so another kind of window is reported as missing.
  auto* map = dynamic_cast<CMWindowNaviMap*>(window);
  if (!map) return Ignore(op, "no navigation map window");
  // Script integers are narrowed to 16 bits here, so values for 266 and 267 should lie between
  // -32768 and 32767 to arrive unchanged.
  auto h = [this](int i) { return static_cast<int16_t>(GetIntArg(i)); };
  switch (op) {
    case 264:
      map->SetAngleA(GetFloatArg(0) * kDegrees);
      break;
    case 265:
      map->SetAngleB(GetFloatArg(0) * kDegrees);
      break;
    case 266:
      map->SetMarker(h(0), h(1), h(2), h(3));
      break;
    case 267:
      map->SetValues(h(0), h(1));
      break;
    default:  // 268
      map->SetFloatMarker(GetFloatArg(0), GetFloatArg(1), GetFloatArg(2), GetFloatArg(3));
      break;
  }
}

void CMEventScript::CmdFacility(int32_t op) {
  const int32_t town = GetTownIndex();
  const int32_t a0 = GetIntArg(0);
  // Command 91 passes its argument on to the option shop task. The other route to that task is
  // argument 5, which is replaced by 3. All remaining values go to the shop task, whose
  // constructor takes the town last, not second.
  if (op == 91 || a0 == 5)
    SetWaitTask(new CMEventOptionShopTask(this, town, op == 91 ? a0 : 3));
  else
    SetWaitTask(new CMEventShopTask(this, a0, town));
}
