// The player: creation from the story characters, the pad read frame by
// frame as a camera-relative direction, and the control states it steers:
// stand, run, the stop, the long idle, the automatic draw and sheathe, the
// guard, the input lock, the fall test and the hits of a versus match.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTHitReaction.h"
#include "actors/CTPlayer.h"
#include "tests/common/RecordingPlayerField.h"
#include "actors/PlayerLoader.h"
#include "core/CMPadMng.h"
#include "field/CTActorHitsImp.h"
#include "math/MathUtil.h"
#include "platform/Files.h"
#include "platform/Power.h"
#include "rules/CTCharStatus.h"
#include "tests/actors/PadScript.h"
#include "tests/common/SamplePack.h"
#include "tests/field/ActorRoom.h"
#include "tests/field/SyntheticRoom.h"
#include "vtg/VtgModel.h"

namespace {

namespace fs = std::filesystem;
using actors::CTPlayer;
using padscript::Hold;
using padscript::PadScript;
using padscript::operator+;
constexpr float kPi = 3.1415927f, kHalfPi = 1.5707964f;

// One scripted pad frame per case, read in table order, so the Step() in the second loop must run
// exactly once for each case.
TEST(PlayerPad, MoveVectorTakesTheDpadOrElseTheStick) {
  struct Case {
    const char* name;
    PadScript::Frame in;
    float x, z;
  };
  // A held direction counts as 127 of 128. On a diagonal each axis becomes 127 * 89 / 128 = 88.3,
  // kept as 88, so that two directions together are not much longer than one.
  const float full = 127.0f / 128.0f, diagonal = 88.0f / 128.0f;
  const Case cases[] = {
      {"nothing", {0, 0, 0}, 0, 0},
      {"right: x to the left is positive", {kPadRight, 0, 0}, -full, 0},
      {"left", {kPadLeft, 0, 0}, full, 0},
      {"up: z downward is positive", {kPadUp, 0, 0}, 0, -full},
      {"down", {kPadDown, 0, 0}, 0, full},
      {"left and right cancel, the stick counts", {kPadLeft | kPadRight, 64, 0}, -0.5f, 0},
      {"a diagonal scales each by 89/128 to 88", {kPadUp | kPadRight, 0, 0}, -diagonal, -diagonal},
      {"the stick alone", {0, 64, -32}, -0.5f, -0.25f},
      {"a held direction hides the stick", {kPadRight, 100, 100}, -full, 0},
  };
  std::vector<PadScript::Frame> frames;
  for (const Case& c : cases) frames.push_back(c.in);
  PadScript pad(frames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad.Step();
    VtgVector v;
    const float length = actors::GetPadMoveVector(&v, 0);
    EXPECT_FLOAT_EQ(v.x, c.x);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, c.z);
    // The returned length is that of the vector itself: a diagonal gives 0.6875 on both axes and
    // so about 0.972, against 0.992 for a single direction.
    EXPECT_FLOAT_EQ(length, std::hypot(c.x, c.z));
  }
}

// ---- creation ----

// Records the loader's weapon-pack loads; a load may hand it a chain.
class LoadHost final : public actors::CTPlayerLoadHost {
 public:
  CMPackage* PackageChain() override { return chain; }
  CMPictureList* PictureChain() override { return nullptr; }
  void LoadWeaponPack(uint32_t id) override {
    loaded.push_back(id);
    // Imitates a load that makes a pack available. With packAfterLoad null the chain stays as it
    // was, and the loader cannot find the model even after asking.
    if (packAfterLoad) chain = packAfterLoad;
  }
  CMPackage* chain = nullptr;
  CMPackage* packAfterLoad = nullptr;
  std::vector<uint32_t> loaded;
};

// The host never provides a pack, so each case asks for one load and still gets a player, only
// without its model. That is enough to check the record, the pack id and the placement.
TEST(PlayerLoader, FindsTheStoryCharacterAndLoadsTheWeaponPackOfAMissingModel) {
  SetActorHits(nullptr);
  struct Case {
    uint32_t idWord;
    bool local;
    const char* code;
    uint32_t packId;  // the weapon pack asked for
    uint8_t second;
    int32_t swordNo;
  };
  const Case cases[] = {
      {1, true, "sin", 1, 0, 0},
      {0x20000001, false, "sin", 0x20000001, 1, 0},  // "sin_02.vtr", the "sin_2p.lzs" pack
      {0x40000009, true, "den", 9, 0, 21},           // bit 30 cleared: the "den_00.vtr" record
      {15, true, "muz", 15, 0, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idWord);
    LoadHost host;
    const float entry[4] = {3, -2, 5, 0.5f};
    std::unique_ptr<CTPlayer> p(actors::LoadPlayer(c.idWord, c.local, entry, host));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->charCode, c.code);
    ASSERT_EQ(host.loaded.size(), 1u);
    EXPECT_EQ(host.loaded[0], c.packId);
    EXPECT_EQ(p->isSecondPlayer, c.second);
    EXPECT_EQ(p->swordNo, c.swordNo);
    // The status id follows the local flag passed in, not the character's id word.
    EXPECT_EQ(p->status->IsPlayer(), c.local) << "status id 0x80000001 only for the local player";
    EXPECT_EQ(p->rec.state, actors::kPlayerSpawn);
    // At the entry with its yaw.
    EXPECT_FLOAT_EQ(p->position.x, 3.0f);
    EXPECT_FLOAT_EQ(p->position.z, 5.0f);
    EXPECT_FLOAT_EQ(p->yaw, 0.5f);
    EXPECT_FLOAT_EQ(p->desiredYaw, 0.5f);
    // For yaw 0.5 the move yaw is -pi/2 - 0.5, about -2.07, which is already in range and needs no
    // wrapping.
    EXPECT_FLOAT_EQ(p->rec.moveYaw, WrapAngle(-kHalfPi - 0.5f));
  }
  // The lookup uses the word as it is given. The loader clears bit 30 first, which is why the same
  // word led to "den" in the table above.
  EXPECT_STREQ(actors::FindStoryCharacter(0x40000009)->model, "dde_00.vtr") << "the whole word finds its own look";
  EXPECT_STREQ(actors::FindStoryCharacter(0x20000001)->model, "sin_02.vtr");
  LoadHost host;
  const float entry[4] = {};
  EXPECT_EQ(actors::LoadPlayer(5, true, entry, host), nullptr) << "no record: refused";
}

// The slots are chosen at the edges of the name ranges. Slots 0 to 119 fall into blocks of 30, so
// 29 ends the first school and 30 begins the next; 175 to 188 number the last group from 1 to 14.
// Outside 0 to 188 the answer is null.
TEST(PlayerLoader, TechniqueMotionNamesRunThroughTheSchoolsAndTheNamedMoves) {
  const struct {
    int32_t slot;
    const char* name;
  } cases[] = {{0, "sin_sei_01.vtm"},     {29, "sin_sei_30.vtm"},        {30, "sin_gen_01.vtm"},
               {119, "sin_suz_30.vtm"},   {120, "sin_sei_02.vtm"},       {149, "sin_gen_28.vtm"},
               {150, "sin_seiryuu.vtm"},  {156, "sin_3bankenzyutu.vtm"}, {168, "sin_3banken_a3.vtm"},
               {174, "sin_upper.vtm"},    {175, "sin_gok_01.vtm"},       {188, "sin_gok_14.vtm"}};
  for (const auto& c : cases) EXPECT_STREQ(actors::TechniqueMotionName(c.slot), c.name) << c.slot;
  EXPECT_EQ(actors::TechniqueMotionName(189), nullptr);
  EXPECT_EQ(actors::TechniqueMotionName(-1), nullptr);
}

TEST(Player, YawOperationsWrapAndFaceTheAskingPoint) {
  SetActorHits(nullptr);
  CTPlayer p(nullptr, nullptr, nullptr, "sin", 280, 0x80000001u);
  // Set to non-zero values so that the zeros checked below are the work of SetYaw, which drops
  // pending input along with the old heading.
  p.moveInput = p.inputAngle = p.inputTurn = 0.7f;
  p.moveDir = {1, 0, 0, 0};
  p.SetYaw(kPi);
  EXPECT_FLOAT_EQ(p.yaw, kPi);
  EXPECT_FLOAT_EQ(p.desiredYaw, kPi);
  EXPECT_NEAR(p.rec.moveYaw, kHalfPi, 1e-5f) << "-3pi/2 wrapped";
  EXPECT_EQ(p.moveInput, 0.0f);
  EXPECT_EQ(p.inputTurn, 0.0f);
  EXPECT_EQ(p.moveDir.x, 0.0f);
  p.position = {5, 0, 2, 1};
  // The result is the yaw with which someone at the given point faces the player. From x -5 the
  // player at x 5 lies toward +x, which is yaw -pi/2.
  EXPECT_NEAR(p.GetFacingYawFrom({-5, 0, 2, 1}), -kHalfPi, 1e-6f) << "10 along -x of the player";
  // From z -8 the player lies toward +z, a direction of +pi/2; -pi/2 - pi/2 is then wrapped.
  EXPECT_NEAR(p.GetFacingYawFrom({5, 0, -8, 1}), WrapAngle(-kHalfPi - kHalfPi), 1e-6f);
}

TEST(Player, ADeathLockLeftByAFieldIsReleasedByTheNextPlayerAndByItsEnd) {
  SetActorHits(nullptr);
  // Compared with the depth found at the start instead of 0, as no fixture resets the power lock
  // here.
  const int depth = power::LockDepth();
  ASSERT_TRUE(actors::TakeDeathLock(false, false));
  EXPECT_EQ(power::LockDepth(), depth + 1);
  auto p = std::make_unique<CTPlayer>(nullptr, nullptr, nullptr, "sin", 280, 0x80000001u);
  EXPECT_EQ(power::LockDepth(), depth) << "the constructor unlocks before clearing the flag";
  EXPECT_FALSE(actors::HasDeathLock());
  ASSERT_TRUE(actors::TakeDeathLock(false, false));
  p.reset();  // the field goes mid-death
  EXPECT_EQ(power::LockDepth(), depth);
  EXPECT_FALSE(actors::HasDeathLock());
}

TEST(Player, WithTheInputLockedTheButtonWordsAreClearedAtTheNextOpaqueDraw) {
  SetActorHits(nullptr);
  PadScript pad(Hold(4, kPadCancel | kPadConfirm));
  CTPlayer p(nullptr, nullptr, nullptr, "sin", 280, 0x80000001u);
  p.rec.state = actors::kPlayerStand;
  // The script steps before the update, so the player reads this frame's buttons.
  pad.Step(), p.Update();
  EXPECT_EQ(p.held, kPadCancel | kPadConfirm);
  p.SetInputLock(1);
  EXPECT_TRUE(actors::PlayerInputLockByte());
  pad.Step(), p.Update();
  EXPECT_EQ(p.held, kPadCancel | kPadConfirm) << "kept during the update";
  // Marked as culled, the player can be drawn with a null packet, and the button words are cleared
  // all the same.
  p.rec.flags |= actors::AF_CULLED;
  p.DrawOpaque(nullptr);
  EXPECT_EQ(p.held, 0);
  EXPECT_EQ(p.pressed, 0);
  EXPECT_EQ(p.released, 0);
  EXPECT_EQ(p.repeat, 0);
  // The lock is global to the process, so it must be opened again or later tests would run with it
  // closed.
  p.SetInputLock(0);
  EXPECT_FALSE(actors::PlayerInputLockByte());
}

// With no pad manager nothing overwrites held, so one assignment lasts for all the frames. The
// guard needs both the count of 16 and a sword that is shown; letting go clears the flag and the
// count together.
TEST(Player, HoldingCancelSixteenFramesWithTheSwordShownRaisesTheGuard) {
  SetActorHits(nullptr);  // no pad manager: the button words are the test's
  CTPlayer p(nullptr, nullptr, nullptr, "sin", 280, 0x80000001u);
  p.rec.state = actors::kPlayerFall;  // a state that leaves the buttons alone
  p.ShowSword(true);
  p.held = kPadCancel;
  for (int f = 1; f <= 16; ++f) {
    p.Update();
    EXPECT_EQ(p.guardFlag, f == 16 ? 1 : 0) << "frame " << f;
  }
  p.held = 0;
  p.Update();
  EXPECT_EQ(p.guardFlag, 0) << "let go: cleared in that frame";
  EXPECT_EQ(p.cancelFrames, 0);
  p.ShowSword(false);
  p.held = kPadCancel;
  // The count runs past 16 to 20 although no guard is raised, which shows that the sword alone
  // holds it back.
  for (int f = 1; f <= 20; ++f) p.Update();
  EXPECT_EQ(p.guardFlag, 0) << "no guard with the sword away";
  EXPECT_EQ(p.cancelFrames, 20);
}

// The player's view of a field: one enemy at a point, the ground below.
class FakeField final : public RecordingPlayerField {
 public:
  // Notes the radius before any early return, so a test can tell a search that found nothing from
  // no search at all. The distance is taken in x and z only, from the origin if no player is set,
  // and an enemy exactly at maxDistance is found.
  void* FindNearby(void*, uint32_t mask, float maxDistance, VtgVector* centre) override {
    radii.push_back(maxDistance);
    if (!enemy || !(mask & 0x8)) return nullptr;
    const float d = std::hypot(enemyAt.x - (player ? player->position.x : 0), enemyAt.z - (player ? player->position.z : 0));
    if (d > maxDistance) return nullptr;
    *centre = enemyAt;
    // Only a non-null token: there is no sphere behind it, so a caller may test it but must not
    // read it as one.
    return this;
  }
  // No cone is computed: the sphere is returned whenever the asked mask shares a bit with
  // talkMask, which is 0 by default and then matches nothing.
  void* FindNearbyInCone(void*, uint32_t mask, float maxDistance, float) override {
    coneRadii.push_back(maxDistance);
    return (mask & talkMask) ? talkSphere : nullptr;
  }
  void StartTalk(uint32_t partnerId) override { talkId = int64_t(partnerId); }
  // The mask is noted even when there is no ground, and y is then left untouched. The position is
  // ignored: groundY holds everywhere.
  bool GroundBelow(uint32_t mask, const VtgVector&, float* y) override {
    groundMask = mask;
    if (!ground) return false;
    *y = groundY;
    return true;
  }
  CTPlayer* player = nullptr;
  bool enemy = false, ground = false;
  VtgVector enemyAt{0, 0, 0, 1};
  float groundY = 0.0f;
  uint32_t groundMask = 0;
  std::vector<float> radii, coneRadii;
  void* talkSphere = nullptr;
  uint32_t talkMask = 0;
  // Wider than an id, so that -1 can mean no talk without colliding with a 32-bit id.
  int64_t talkId = -1;
};

// Declare it after the field and before a local player: destruction runs in reverse, so the player
// goes first, then the binding, and the field last.
struct BoundField {
  explicit BoundField(FakeField* f) { actors::SetPlayerField(f); }
  ~BoundField() { actors::SetPlayerField(nullptr); }
};

// One player goes through the draw count, the sheathe count and the early frames in turn. Between
// the parts the test sets the flags and the sword by hand, since each part continues from the
// counter the previous one left at 0.
TEST(PlayerStance, TheDrawSearchShrinksWithSpeedAndTheCountsReachFiveAndOneTwentyOne) {
  SetActorHits(nullptr);
  FakeField field;
  BoundField bound(&field);
  CTPlayer p(nullptr, nullptr, nullptr, "sin", 280, 0x80000001u);
  field.player = &p;
  // The lowest frame at which the stance is examined at all; the last part steps back to 29 to
  // show the difference.
  p.rec.frame = 30;
  p.rec.flags |= actors::AF_SHEATHED;
  // An enemy 160 away while running at 0.5: the search reaches 125.
  field.enemy = true;
  field.enemyAt = {160, 0, 0, 1};
  p.rec.speed = 0.5f;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p.UpdateStance(p.rec), 0);
  EXPECT_FLOAT_EQ(field.radii.front(), 125.0f);
  EXPECT_EQ(p.stanceCounter, 0) << "never counted toward a draw";
  // At 100 the count reaches 5 in the fifth frame and the sword is drawn.
  field.enemyAt = {100, 0, 0, 1};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(p.UpdateStance(p.rec), 0) << i;
  EXPECT_EQ(p.UpdateStance(p.rec), 1);
  EXPECT_EQ(p.stanceCounter, 0);
  EXPECT_EQ(p.rec.hitFlag8Timer, 8);
  // Drawn, with nobody within 170 the count runs to 121 and sheathes.
  p.rec.flags &= ~actors::AF_SHEATHED;
  p.ShowSword(true);
  field.enemy = false;
  p.rec.state = actors::kPlayerStand;
  // An assertion, not an expectation, as an early sheathe would make the remaining frames
  // meaningless.
  for (int i = 1; i <= 120; ++i) ASSERT_EQ(p.UpdateStance(p.rec), 0) << i;
  EXPECT_FALSE(p.rec.flags & actors::AF_SHEATHED);
  EXPECT_EQ(p.UpdateStance(p.rec), 1);
  EXPECT_TRUE(p.rec.flags & actors::AF_SHEATHED);
  EXPECT_EQ(p.stanceCounter, 0);
  // Nothing before the record's frame 30.
  p.rec.frame = 29;
  field.radii.clear();
  EXPECT_EQ(p.UpdateStance(p.rec), 0);
  // An empty list shows that the call returned before searching, not just that it found nobody.
  EXPECT_TRUE(field.radii.empty());
}

// Both conditions must hold: at least 5 airborne frames and a drop of more than 15. A drop of
// exactly 15 does not count, and a drop of 40 after only 4 frames does not either.
TEST(PlayerFall, TheFallTestNeedsAirborneFramesAndGroundMoreThanFifteenBelow) {
  SetActorHits(nullptr);
  FakeField field;
  BoundField bound(&field);
  CTPlayer p(nullptr, nullptr, nullptr, "sin", 280, 0x80000001u);
  p.position = {0, -40, 0, 1};
  field.ground = true;
  const struct {
    uint8_t airFrames;
    float below;
    bool falls;
  } cases[] = {{5, 15.0f, false}, {5, 15.5f, true}, {4, 40.0f, false}, {9, 2.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.below);
    p.rec.state = actors::kPlayerStand;
    p.rec.airFrames = c.airFrames;
    // For 15.5 below, the ground lies at -40 + 15.5 = -24.5.
    field.groundY = p.position.y + c.below;  // y grows downward
    EXPECT_EQ(p.TryFall(p.rec), c.falls ? 1 : 0);
    EXPECT_EQ(p.rec.state, c.falls ? actors::kPlayerFall : actors::kPlayerStand);
  }
  EXPECT_EQ(field.groundMask, 0x74F04C00u);
}

TEST(PlayerTalk, ConfirmWithTheSwordAwayTalksToTheCharacterInFront) {
  room::Registry registry;  // the hit spheres' registry
  SetActorHits(GetFieldActorHits());
  FakeField field;
  BoundField bound(&field);
  // On the heap: the registry keeps the spheres' frames in guest memory.
  auto player = std::make_unique<CTPlayer>(nullptr, nullptr, nullptr, "sin", 280, 0x80000001u);
  CTPlayer& p = *player;
  // The character's own hit sphere, registered when it is built, is what the field hands back; the
  // player has to find its way from that sphere to the character.
  auto owned = std::make_unique<actors::CTValObj>(nullptr, nullptr, nullptr, 0);
  actors::CTValObj& npc = *owned;
  ::CTCharStatus npcStatus(int32_t(0x80000005u), 0);
  npc.status = &npcStatus;
  static const uint8_t kAlt[1] = {13};
  npc.altMotionTable = kAlt;
  npc.position = {10, 0, 0, 1};
  field.talkSphere = npc.hitSphere;
  ASSERT_NE(field.talkSphere, nullptr);
  struct Case {
    const char* name;
    bool sheathed;
    uint8_t cooldown;
    uint16_t pressed;
    float speed;
    int32_t talks, state;
  };
  const Case cases[] = {
      {"sword drawn: no talk", false, 0, kPadConfirm, 0.0f, 0, actors::kPlayerStand},
      {"cooling down: no talk", true, 3, kPadConfirm, 0.0f, 0, actors::kPlayerStand},
      {"no confirm: no talk", true, 0, kPadCancel, 0.0f, 0, actors::kPlayerStand},
      {"standing: talks in place", true, 0, kPadConfirm, 0.3f, 1, actors::kPlayerStand},
      {"at speed: stops before talking", true, 0, kPadConfirm, 0.8f, 1, actors::kPlayerTalkStop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.rec.state = actors::kPlayerStand;
    // Assigned whole instead of adding one bit, so flags set by the previous case do not carry
    // over.
    p.rec.flags = c.sheathed ? uint32_t(actors::AF_SHEATHED) : 0u;
    p.talkCooldown = c.cooldown;
    p.pressed = c.pressed;
    p.rec.speed = c.speed;
    p.talkPartner = nullptr;
    // Emptied before each case, so that finding the alternate table afterwards proves this talk
    // installed it.
    npc.motionTable = nullptr;
    field.talkId = -1;
    field.talkMask = 0x80;
    EXPECT_EQ(p.TryTalk(p.rec), c.talks);
    EXPECT_EQ(p.rec.state, c.state);
    if (c.talks) {
      EXPECT_EQ(p.talkPartner, &npc);
      EXPECT_EQ(p.talkCooldown, 16);
      EXPECT_EQ(field.talkId, 5) << "the partner's status id without bit 31";
      EXPECT_EQ(npc.motionTable, kAlt) << "a kind-0x80 character takes its alternate table";
      EXPECT_NEAR(p.desiredYaw, -kHalfPi, 1e-5f) << "faces +x, toward it";
      EXPECT_FLOAT_EQ(field.coneRadii.back(), 20.0f);
    } else {
      EXPECT_EQ(p.talkPartner, nullptr);
      EXPECT_EQ(field.talkId, -1);
    }
  }
  // The partner goes: the player lets it go.
  npc.status = nullptr;
  owned.reset();
  // Destroying the character must clear the player's pointer, which would otherwise be left
  // dangling.
  EXPECT_EQ(p.talkPartner, nullptr);
  // Destroyed while the registry is still installed, since its sphere is in there.
  player.reset();
  SetActorHits(nullptr);
}

// ---- on the sample hero, with its motions ----

#ifdef VOSK_SAMPLE_FILES

struct Pack : testutil::DiscPack {
  Pack() : DiscPack("joutyu01_usa.lzs") {}
};

// Puts the hero straight into standing, without the spawn state. It works on data inside the pack,
// so the pack must outlive it: declare the pack first. If the model is not found, the hero is
// built without one.
std::unique_ptr<CTPlayer> MakeHero(const Pack& resident) {
  auto* model = static_cast<VtgModelFile*>(resident.Find("sin_00.vtr"));
  if (model) VtgModelFile__BindTextures(model, nullptr, 0);
  auto p = std::make_unique<CTPlayer>(model, nullptr, resident.package.get(), "sin", 280, 0x80000001u);
  p->rec.state = actors::kPlayerStand;
  return p;
}

TEST(PlayerLoader, AModelMissingFromThePacksComesFromItsWeaponPack) {
  SetActorHits(nullptr);
  const Pack resident;
  ASSERT_TRUE(resident.package);
  LoadHost host;
  // The first lookup fails on the empty chain, the load supplies this pack, and the second lookup
  // finds the model in it.
  host.packAfterLoad = resident.package.get();
  const float entry[4] = {1, 0, 1, 0};
  std::unique_ptr<CTPlayer> p(actors::LoadPlayer(1, true, entry, host));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(host.loaded, std::vector<uint32_t>{1});
  EXPECT_EQ(p->model, resident.Find("sin_00.vtr"));
  // Already in the packs: no load.
  host.loaded.clear();
  // The host still has the chain from the first load, so the model is found at once. The new
  // player is built before reset destroys the old one, so two exist for a moment.
  p.reset(actors::LoadPlayer(1, true, entry, host));
  EXPECT_TRUE(host.loaded.empty());
}

// Technique 3 lands in slot 93 and technique 0 in slot 90. The highest technique with a name, 188,
// would take slot 278, still inside the hero's 280.
TEST(Player, TechniqueTPlaysMotionTPlusNinety) {
  SetActorHits(nullptr);
  const Pack resident;
  ASSERT_TRUE(resident.package);
  auto p = MakeHero(resident);
  ASSERT_TRUE(p->ReplaceMotion(resident.package.get(), "sin005.vtm", 3));
  EXPECT_EQ(p->motion.motions[93], p->motion.motions[5]);
  // The sample's technique motions sit in the resident pack's sin_ken.pac.
  ASSERT_TRUE(p->ReplaceMotion(resident.package.get(), "sin_sei_01.vtm", 0));
  EXPECT_EQ(p->motion.motions[90], static_cast<VtgMotion*>(resident.Find("sin_sei_01.vtm")));
  EXPECT_FALSE(p->ReplaceMotion(resident.package.get(), "sin_sei_99.vtm", 1)) << "missing: the slot stays";
  EXPECT_EQ(p->motion.motions[91], nullptr);
}

TEST(PlayerControl, TheDeadZoneAndTheDiagonalDecideBetweenStandingWalkingAndRunning) {
  SetActorHits(nullptr);
  const Pack resident;
  ASSERT_TRUE(resident.package);
  struct Case {
    const char* name;
    PadScript::Frame in;
    float moveInput;  // < 0: none
    int32_t state;
  };
  const Case cases[] = {
      {"a d-pad diagonal: 88 per axis, a run", {kPadUp | kPadRight, 0, 0}, 0.5722f, actors::kPlayerRun},
      {"the stick just inside the dead zone", {0, 51, 0}, -1, actors::kPlayerStand},
      {"just past it: a walk", {0, 52, 0}, 0.00625f, actors::kPlayerWalk},
      {"full right: a run", {kPadRight, 0, 0}, 0.5922f, actors::kPlayerRun},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new script and a new hero for each case, so that no speed or state carries over.
    PadScript pad({c.in});
    auto p = MakeHero(resident);
    pad.Step(), p->Update();
    if (c.moveInput < 0) {
      EXPECT_LE(p->moveInput, 0.0f);
    } else {
      EXPECT_NEAR(p->moveInput, c.moveInput, 1e-3f);
    }
    EXPECT_EQ(p->rec.state, c.state);
  }
}

// The pad vector for right has a negative x, yet the hero moves toward +x: the control step turns
// the direction round. The recorded lists are zero-based, so index 39 is the last frame with the
// pad held.
TEST(PlayerControl, RightRunsAlongXUnderNoCameraAndLettingGoStopsThenStands) {
  SetActorHits(nullptr);
  const Pack resident;
  ASSERT_TRUE(resident.package);
  PadScript pad(Hold(40, kPadRight) + Hold(60, 0));
  auto p = MakeHero(resident);
  std::vector<int32_t> states;
  std::vector<float> xs;
  for (int i = 0; i < 100; ++i) {
    pad.Step(), p->Update();
    states.push_back(p->rec.state);
    xs.push_back(p->position.x);
  }
  for (int i = 0; i < 40; ++i) EXPECT_EQ(states[size_t(i)], actors::kPlayerRun) << i;
  EXPECT_GT(xs[39], 30.0f);
  EXPECT_NEAR(p->position.z, 0.0f, 1e-3f);
  // Compared as an angle difference, so a yaw that wrapped to the other end of the range would
  // still match.
  EXPECT_NEAR(std::fabs(GetAngleDelta(p->yaw, -kHalfPi)), 0.0f, 0.05f) << "faces +x";
  // Three frames of no input keep the run; the fourth stops.
  for (int i = 40; i < 43; ++i) EXPECT_EQ(states[size_t(i)], actors::kPlayerRun) << i;
  EXPECT_EQ(states[43], actors::kPlayerStop);
  EXPECT_GT(xs[50], xs[43]) << "slides on";
  EXPECT_EQ(states.back(), actors::kPlayerStand);
  // Two equal positions at the end show that the slide has come to rest, not only that the state
  // has changed.
  EXPECT_FLOAT_EQ(xs[98], xs[99]);
}

TEST(PlayerControl, TheFourthFrameOfAWeakStickStopsASharpTurnWithTheSlideInTheOldDirection) {
  SetActorHits(nullptr);
  const Pack resident;
  ASSERT_TRUE(resident.package);
  // After the run a stick just past the dead zone: right, right, left, right.
  PadScript pad(Hold(30, kPadRight) + Hold(2, 0, 54) + Hold(1, 0, -54) + Hold(1, 0, 54));
  auto p = MakeHero(resident);
  for (int i = 0; i < 30; ++i) pad.Step(), p->Update();
  ASSERT_EQ(p->rec.state, actors::kPlayerRun);
  for (int i = 0; i < 3; ++i) {
    pad.Step(), p->Update();
    EXPECT_EQ(p->rec.state, actors::kPlayerRun) << "a weak turn before the fourth frame " << i;
  }
  EXPECT_LT(p->moveDir.x, -0.99f) << "the third frame turned left";
  pad.Step(), p->Update();
  EXPECT_EQ(p->rec.state, actors::kPlayerStop) << "facing away from the new way: no resume";
  EXPECT_LT(p->moveDir.x, -0.99f) << "the slide keeps the old direction, not the fourth frame's";
}

// The script has exactly as many frames as the loops use: 1830 without input, then one step and up
// to 199 more with the stick held.
TEST(PlayerControl, EighteenHundredSheathedFramesStartTheLongIdleAndTheStickPutsTheSwordBack) {
  SetActorHits(nullptr);
  const Pack resident;
  ASSERT_TRUE(resident.package);
  PadScript pad(Hold(1830, 0) + Hold(200, kPadRight));
  auto p = MakeHero(resident);
  p->rec.flags |= actors::AF_SHEATHED;
  p->status->weapon = 0x21;  // a sword held, weapon form 2
  int first40 = -1;
  for (int i = 1; i <= 1830; ++i) {
    pad.Step(), p->Update();
    if (first40 < 0 && p->PlayingMotion(40)) first40 = i;
  }
  // The window of 1799 to 1801 leaves one frame either side of the 1800.
  EXPECT_GE(first40, 1799);
  EXPECT_LE(first40, 1801);
  ASSERT_TRUE(p->PlayingMotion(40) || p->PlayingMotion(41));
  EXPECT_TRUE(p->SwordShown()) << "out from 1810 idle frames";
  EXPECT_EQ(p->rec.state, actors::kPlayerStand) << "the long idle blocks moving";
  // The stick: motion 32, played fast from the mirrored phase; above 0.9 the
  // weapon form's sword returns and the idle count restarts.
  pad.Step(), p->Update();
  EXPECT_TRUE(p->PlayingMotion(32));
  EXPECT_FLOAT_EQ(p->motion.GetSpeed(), 1.5f);
  bool restored = false;
  for (int i = 0; i < 199 && !restored; ++i) {
    pad.Step(), p->Update();
    // Both must be true in the same frame: the count has restarted and the sword's row is the one
    // for the weapon's form again.
    restored = p->idleFrames == 0 && p->sword.row == actors::kWeaponFormSword[2];
  }
  EXPECT_TRUE(restored);
  EXPECT_FALSE(p->SwordShown()) << "hidden from phase 0.5 on";
}

TEST(PlayerHits, InVersusPlayAKindNineHitLandsAtOnceAndAnotherWaitsAndIsReplaced) {
  room::ActorRoom actorRoom;
  bool versus = true;
  // A lambda without captures can still reach a static, so the static points at the local flag.
  // The pointer is of no use once the test returns, and the query is therefore removed at the end.
  static bool* g_versus;
  g_versus = &versus;
  actors::SetVersusQuery([] { return *g_versus; });
  const Pack resident;
  auto p = MakeHero(resident);
  CMActorHits* hits = GetActorHits();
  ASSERT_NE(p->hitSphere, nullptr);
  // Both spheres hang on the player's own frame; that is enough here, because the test is about
  // when a hit lands and not where it comes from.
  auto* first = static_cast<CTHitObj*>(hits->AddSphere(&p->worldCopy, 0, nullptr, 3.0f));
  auto* second = static_cast<CTHitObj*>(hits->AddSphere(&p->worldCopy, 0, nullptr, 3.0f));
  struct Case {
    const char* name;
    uint8_t kind;
    bool second, freeFirst;
    bool atOnce, afterPreUpdate;
  };
  const Case cases[] = {
      {"kind 9: at once", 9, false, false, true, true},
      {"another kind: the next pre-update", 3, false, false, false, true},
      {"a second replaces the first", 3, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bits under 0x0F00 show that a hit has landed, so they are cleared before each case.
    p->attackWindowBits = 0;
    static_cast<CTHitObj*>(p->hitSphere)->attackKind = c.kind;
    CTPlayer::OnHit(first, p.get());
    if (c.second) CTPlayer::OnHit(second, p.get());
    EXPECT_EQ((p->attackWindowBits & 0x0F00) != 0, c.atOnce);
    // Freeing the first record while the second waits shows that the replaced hit is no longer
    // needed. The first sphere is gone afterwards, so this case has to be the last in the table.
    if (c.freeFirst) hits->RemoveSphere(first), CTHitObj::RemoveDead(), first = nullptr;
    p->PreUpdate(p->rec);
    EXPECT_EQ((p->attackWindowBits & 0x0F00) != 0, c.afterPreUpdate);
    EXPECT_EQ(p->pendingHit, nullptr);
  }
  // A waiting hit whose record is freed first is dropped.
  second = static_cast<CTHitObj*>(hits->AddSphere(&p->worldCopy, 0, nullptr, 3.0f));
  p->attackWindowBits = 0;
  CTPlayer::OnHit(second, p.get());
  hits->RemoveSphere(second);
  CTHitObj::RemoveDead();
  // The hold no longer leads to a record, so the pre-update has nothing to apply and must not
  // touch the freed one.
  p->PreUpdate(p->rec);
  EXPECT_EQ(p->attackWindowBits & 0x0F00, 0);
  // The input lock drops hits.
  p->SetInputLock(1);
  // Outside a match a hit does not wait, so the bits staying 0 is due to the lock and not to a hit
  // put off until later.
  versus = false;
  CTPlayer::OnHit(p->hitSphere, p.get());
  EXPECT_EQ(p->attackWindowBits & 0x0F00, 0);
  p->SetInputLock(0);
  // The player goes before the query and the hit registry are taken away.
  p.reset();
  actors::SetVersusQuery(nullptr);
  SetActorHits(nullptr);
}

// The same limit as with a scripted phase, here read from a real motion: slot 16 is started and
// its phase is then moved by hand. At 0.3 the player still lies; at 0.35 it dies.
TEST(PlayerDeath, TheLyingStateTurnsToDeathOnlyPastPhaseThreeTenths) {
  SetActorHits(nullptr);
  const Pack resident;
  ASSERT_TRUE(resident.package);
  auto p = MakeHero(resident);
  p->rec.state = 7;
  p->status->flags &= ~kStatusAlive;
  p->PlaySlot(16, 1.0f, -1.0f, 0.0f, true);
  for (float phase : {0.1f, 0.3f}) {
    p->motion.SetPhase(phase);
    p->PreUpdate(p->rec);
    EXPECT_EQ(p->rec.state, 7) << phase;
  }
  p->motion.SetPhase(0.35f);
  p->PreUpdate(p->rec);
  EXPECT_EQ(p->rec.state, actors::kPlayerDeath);
}

#endif

}  // namespace
