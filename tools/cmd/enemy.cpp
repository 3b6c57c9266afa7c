// vosktool enemy spawns: runs a map's spawn points offline over a spawn
// table, with the player walking a path and enemies that live to the end;
// vosktool enemy table: writes a spawn table from its text.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "enemies/CTSpawnPoint.h"
#include "enemies/EnemyState.h"
#include "iface/CMEnemyWorld.h"
#include "iface/DefeatFlags.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/SpawnTableWriter.h"

namespace {

// Runs spawn points frame by frame without the rest of the game, and separately converts a text
// table to its binary form. Spawns loads a table and a player path, binds a World and a Recorder
// to the enemy code's global hooks, and updates the point list once a frame. World answers
// questions about the player and the live enemies; Recorder prints each enemy asked for and adds
// its kind to World, which changes later counts. Finished points and new defeat flags are found by
// comparing the state before and after each update.
const char kHelp[] =
    "usage: vosktool enemy spawns TABLE.bin [--phase P] --path PATH [--frames N]\n"
    "Runs the spawn points of TABLE.bin's records of phase P (0..3, default 0; chests\n"
    "in every phase) once a frame, the player moving along PATH: lines \"F X Y Z YAW\",\n"
    "straight between the given frames, held before the first and after the last.\n"
    "Enemies live until the run ends; N frames (default: the path's last frame + 1).\n"
    "Prints, frames from 0 and points numbered by their record:\n"
    "  spawn F POINT KIND X Y Z   an enemy made (KIND in hex, 0xNN)\n"
    "  finish F POINT             a point finished\n"
    "  flag F N                   defeat flag N set\n"
    "  log F TEXT                 a log line of the enemies\n"
    "usage: vosktool enemy table TEXT OUT.bin\n"
    "Writes the 6160-byte spawn table of TEXT: a record a line of key=value words\n"
    "(x y z radius yaw lifetime limit phase flags delay live defeat once kind nibble\n"
    "word offset second range gate variant level; hex as 0x23; # comments).\n";

// One line of the path file. ReadPath guarantees that frames are not negative and strictly rise,
// and At relies on that.
struct Key {
  int32_t frame;
  float x, y, z, yaw;
};

// What the spawn points see of the field. Kinds are added by Recorder and nothing removes them, so
// the live counts can only grow during a run and a limit on live enemies, once reached, stays
// reached.
struct World final : CMEnemyWorld {
  VtgVector player{0, 0, 0, 0};
  std::vector<uint8_t> kinds;  // of the enemies made
  const VtgVector* PlayerPosition() override { return &player; }
  // The angle from p to the player, turned by a quarter circle. A player straight along -z gives
  // 0, along +x gives about -1.571. The result is not wrapped and can run from about -4.71 to
  // 1.57.
  float PlayerFacingYawFrom(const VtgVector& p) override {
    return -1.5707964f - std::atan2(player.z - p.z, player.x - p.x);
  }
  // Mode 0 counts all, modes 1 and 2 count a range of kinds, and mode 3 counts one exact kind;
  // kind is ignored in the others, and an unknown mode gives 0. With kinds 0x16, 0x4B, 0x4B the
  // modes give 3, 2, 1, and 2 when mode 3 asks for 0x4B.
  int32_t CountLiveEnemies(int32_t mode, int32_t kind) override {
    int32_t n = 0;
    for (uint8_t k : kinds) {
      if (mode == 0) ++n;
      if (mode == 1) n += k >= 0x4B && k <= 0x61;
      if (mode == 2) n += k >= 0x16 && k <= 0x4A;
      if (mode == 3) n += k == kind;
    }
    return n;
  }
  void MakeChest(const VtgVector&, float, uint16_t, uint16_t) override {}
  void MakeBarrier(const VtgVector&, const VtgVector&, uint16_t) override {}
  CMPackage* PackageChain() override { return nullptr; }
  void LoadPackage(const char*) override {}
  void AdoptEnemy(CTObj*, bool) override {}
  // Only the spawn points run here: no enemy is made, so nothing else of the
  // field is ever asked for.
  int32_t MapNumber() override { return 0; }
  CTObj* PlayerObject() override { return nullptr; }
  bool SpecialSequence() override { return false; }
  const VtgVector* CameraEye() override { return nullptr; }
  const VtgVector* CameraDirection() override { return nullptr; }
  void SetBossCamera(const VtgVector&, const VtgVector&) override {}
  CTCharStatus* AttackerStatus(void*) override { return nullptr; }
  void SetBossCameraWord(int32_t) override {}
  bool InShadowArea(const VtgVector&) override { return false; }
  uint8_t* SoundGate(int32_t) override { return nullptr; }
  bool GroundAt(uint32_t, const VtgVector&, float*) override { return false; }
  bool TargetUnhittable(CTObj*) override { return false; }
  void AddSoundBanks(const uint16_t*, int32_t) override {}
  bool PlayerSpecialPose() override { return false; }
  int32_t CountCommonDefeat() override { return 0; }
  void SetExitCode(int32_t) override {}
  void BreakOffPart(const char*, int32_t, const VtgMatrix&, const VtgVector&, const VtgVector&, float, float) override {
  }
  void ThrowBomb(const VtgVector&, float, const VtgVector&, int32_t, CTObj*) override {}
  void ShakeScreen(float, float, float) override {}
  void* MakeCompanion(CTObj*, void*) override { return nullptr; }
  void EndCompanion(void*) override {}
  void DropEnemyItems(CTObj*) override {}
  uint8_t* ActorSoundGate(int32_t) override { return nullptr; }
  const VtgVector* Lure() override { return nullptr; }
  void DropLargeEnemyItems(CTObj*, CTCharStatus*, const VtgVector&, bool) override {}
  bool HoldPoint(VtgVector*) override { return false; }
  void* MakeBody(const VtgMatrix&, const VtgVector&, const VtgVector[8]) override { return nullptr; }
  bool StepBody(void*, VtgMatrix*, VtgVector*) override { return false; }
  void FreeBody(void*) override {}
  uint32_t FrameCounter() override { return 0; }
  uint8_t* GrabByte(CTObj*) override { return nullptr; }
  void* MakeFadingDisc(const char*, const VtgMatrix&, const VtgVector&, float, const VtgVector*) override {
    return nullptr;
  }
  void EndFadingDiscFollow(void*) override {}
  CTObj* LoadPartyMember(uint32_t, const VtgVector&, float) override { return nullptr; }
  void* MakeSwordBeam(const char*, const VtgMatrix&, const VtgVector*, float) override { return nullptr; }
  void TurnSwordBeam(void*, const VtgMatrix&) override {}
  void EndSwordBeam(void*) override {}
  int32_t BossCameraWord() override { return 0; }
};

// Prints and counts an enemy in place of building it. Both pointers are borrowed and have no
// default, so they must be set before the first Create.
struct Recorder final : enemies::EnemyFactory {
  World* world;
  std::map<const enemies::CTSpawnPoint*, int32_t>* index;
  int32_t frame = 0;
  CTObj* Create(enemies::CTSpawnPoint* point, const enemies::SpawnParams& params, const VtgVector& at, bool,
                bool) override {
    // Recorded at once, so a point updated later in the same frame already counts this enemy.
    world->kinds.push_back(params.Kind());
    std::printf("spawn %d %d 0x%02X %g %g %g\n", int(frame), int((*index)[point]), unsigned(params.Kind()),
                double(at.x), double(at.y), double(at.z));
    return nullptr;
  }
};

// Appends to keys and stops at the first bad line with its number in err. Skipped lines are
// counted too, so the number matches the file.
bool ReadPath(const std::string& path, std::vector<Key>* keys, std::string* err) {
  std::string text;
  if (!writers::ReadWholeFile(path, &text, err)) return false;
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // A # starts a comment only in the first column; after leading blanks the line is parsed as a
    // key and refused.
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#') continue;
    std::istringstream s(line);
    Key k;
    // Equal frames are refused as well as falling ones, because At divides by the distance between
    // neighbours. Frames 0, 60, 60 fail on the third line.
    if (!(s >> k.frame >> k.x >> k.y >> k.z >> k.yaw) || k.frame < 0 ||
        (!keys->empty() && k.frame <= keys->back().frame))
      return *err = path + ":" + std::to_string(n) + ": want \"F X Y Z YAW\" with F rising", false;
    keys->push_back(k);
  }
  // At reads the first and last key without checking, so an empty path has to stop here.
  if (keys->empty()) return *err = "'" + path + "' holds no point", false;
  return true;
}

// Position at frame f, with yaw in the fourth component. Keys at frame 10 with x 0 and frame 20
// with x 5 give 2.5 at frame 15, 0 at frame 5 and 5 at frame 30. Yaw is blended as a plain number,
// so going from 3 to -3 passes through 0 and does not take the short way round.
VtgVector At(const std::vector<Key>& keys, int32_t f) {
  if (f <= keys.front().frame) return {keys.front().x, keys.front().y, keys.front().z, keys.front().yaw};
  // The first key at or after f closes the segment. f lies past the first key here, so there is a
  // key before it.
  for (size_t i = 1; i < keys.size(); ++i)
    if (f <= keys[i].frame) {
      const Key &a = keys[i - 1], &b = keys[i];
      const float t = float(f - a.frame) / float(b.frame - a.frame);
      return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.yaw + (b.yaw - a.yaw) * t};
    }
  return {keys.back().x, keys.back().y, keys.back().z, keys.back().yaw};
}

int Spawns(const std::vector<std::string>& args) {
  std::string table, path;
  int32_t phase = 0, frames = -1;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option given as the last word has no value. It then fails the table test too, because of
    // its leading dashes, and ends in the usage error.
    const bool more = i + 1 < args.size();
    if (a == "--phase" && more) {
      phase = std::atoi(args[++i].c_str());
    } else if (a == "--path" && more) {
      path = args[++i];
    } else if (a == "--frames" && more) {
      frames = std::atoi(args[++i].c_str());
    } else if (table.empty() && a.rfind("--", 0) != 0) {
      table = a;
    } else {
      return vosktool::UsageError(kHelp);
    }
  }
  if (table.empty() || path.empty() || phase < 0 || phase > 3 || frames < -1) return vosktool::UsageError(kHelp);
  std::vector<uint8_t> bytes;
  std::string err;
  std::vector<Key> keys;
  if (!writers::ReadWholeFile(table, &bytes, &err) || !ReadPath(path, &keys, &err)) return vosktool::Fail("enemy", err);
  // Frames count from 0, so a path ending at frame 99 runs 100 frames.
  if (frames < 0) frames = keys.back().frame + 1;
  // Records of 48 bytes follow a 16-byte header, at most 128 of them: 16 + 128 * 48 = 6160. A
  // partial record at the end is dropped, so 100 bytes hold one. The test for under 16 keeps the
  // unsigned subtraction from wrapping.
  const size_t count = bytes.size() < 16 ? 0 : std::min<size_t>(128, (bytes.size() - 16) / 48);

  // The enemy state is global, so it is reset before any point is made or any flag compared.
  enemies::ResetEnemyState();
  World world;
  std::map<const enemies::CTSpawnPoint*, int32_t> index;
  Recorder recorder;
  recorder.world = &world;
  recorder.index = &index;
  BindEnemyWorld(&world);
  enemies::SetEnemyFactory(&recorder);
  // Captures by reference, so each log line carries the frame that is current when it is written.
  enemies::SetEnemyLogSink([&](const char* t) { std::printf("log %d %s\n", int(recorder.frame), t); });
  {
    // The inner block ends the list's life while world, factory and log sink are still bound, and
    // before bytes goes away.
    enemies::SpawnPointList list;
    for (size_t i = 0; i < count; ++i) {
      uint8_t* r = bytes.data() + 16 + 48 * i;
      // Takes a record only if bit 0x80 of byte 0x18 is set and the low two bits of byte 0x17
      // equal the phase. Byte 0x20 equal to 0xFE lifts the phase test: in phase 1, a record with 2
      // in byte 0x17 is skipped unless it has that value.
      if (!(r[0x18] & 0x80) || ((r[0x17] & 3) != phase && r[0x20] != 0xFE)) continue;
      // The point is built on a pointer into bytes, which must not be resized while points exist.
      auto* p = new enemies::CTSpawnPoint(r);
      // Keeps the record's number in the table, so skipped records leave gaps in the printed
      // numbers.
      index[p] = int32_t(i);
      list.Append(p);
    }
    for (int32_t f = 0; f < frames; ++f) {
      // Frame and player position must be set before UpdateAll, since Create and the log sink
      // print the frame and the points ask for the player during the update.
      recorder.frame = f;
      world.player = At(keys, f);
      // A copy of the flags from before the update, so that each flag is reported only in the
      // frame that sets it.
      uint32_t before[enemies::kDefeatFlags / 32];
      std::copy(std::begin(enemies::GetEnemyState().defeat), std::end(enemies::GetEnemyState().defeat), before);
      std::vector<const enemies::CTSpawnPoint*> was;
      // The list is a ring through its sentinel, so the walk ends on coming back to it; an empty
      // list ends at once.
      for (auto* n = list.sentinel->next; n != list.sentinel; n = n->next) was.push_back(n->point);
      enemies::SpawnPointList::UpdateAll(&list);
      std::vector<const enemies::CTSpawnPoint*> now;
      for (auto* n = list.sentinel->next; n != list.sentinel; n = n->next) now.push_back(n->point);
      // A point that was listed before the update and is gone after it has finished. Its pointer
      // is only compared and looked up, not followed, since the point may no longer exist.
      for (const auto* p : was)
        if (std::find(now.begin(), now.end(), p) == now.end()) std::printf("finish %d %d\n", int(f), int(index[p]));
      // Flags are packed 32 to a word: flag 37 is bit 5 of word 1.
      for (int32_t n = 0; n < enemies::kDefeatFlags; ++n)
        if (TestDefeatFlag(n) && !(before[n >> 5] >> (n & 31) & 1)) std::printf("flag %d %d\n", int(f), int(n));
    }
  }
  // The hooks refer to locals of this function, so they are cleared before it returns.
  enemies::SetEnemyLogSink(nullptr);
  enemies::SetEnemyFactory(nullptr);
  BindEnemyWorld(nullptr);
  return 0;
}

// Converts the whole text in memory before writing, so a text that does not parse leaves the
// output file alone.
int Table(const std::vector<std::string>& args) {
  if (args.size() != 3) return vosktool::UsageError(kHelp);
  std::vector<uint8_t> text;
  std::string err;
  std::vector<writers::SpawnPlacementRecord> records;
  if (!writers::ReadWholeFile(args[1], &text, &err) ||
      !writers::ReadSpawnTableText(std::string(text.begin(), text.end()), &records, &err)) {
    return vosktool::Fail("enemy", args[1] + ": " + err);
  }
  const std::vector<uint8_t> bytes = writers::WriteSpawnTable(records);
  if (!writers::WriteWholeFile(args[2], bytes, &err)) return vosktool::Fail("enemy", err);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  if (!args.empty() && args[0] == "table") return Table(args);
  if (args.empty() || args[0] != "spawns") return vosktool::UsageError(kHelp);
  return Spawns(args);
}

}  // namespace

VOSKTOOL_COMMAND("enemy", "run a spawn table's points offline along a player path, or write one from text", Run);
