// Characters by id: what each id makes, where the field keeps it, and how a
// field NPC spawns, stands, turns, talks and wanders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTActorLinks.h"
#include "actors/CTFieldNpc.h"
#include "actors/CTNpcTables.h"
#include "actors/CTParticleSpawn.h"
#include "actors/CTPlayer.h"
#include "actors/PlayerLoader.h"
#include "core/PowerState.h"
#include "enemies/CTAnimal.h"
#include "field/CMCameraMngImp.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTActorSlot.h"
#include "field/CTBg.h"
#include "field/DevNpcs.h"
#include "graphics/CMPackage.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "tests/common/BareModel.h"
#include "tests/common/WorldHostStandIn.h"
#include "tests/field/BareField.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"

namespace {

using actors::CTFieldNpc;
using actors::NpcFamily;
using actors::NpcDesc;

// The id in the descriptor is not always the one asked for: 600 decodes to 23 and 630 to 22. The
// kNpcAltLook flag picks another model but is stripped from the id, so 9 gives den_00.vtr without
// it and dde_00.vtr with it, and both report id 9.
TEST(NpcById, EachIdDecodesToItsModelPrefixAndCount) {
  struct Case {
    uint32_t word;
    NpcFamily family;
    int32_t id;
    const char* model;
    // The motion prefix is a value of its own and cannot be cut from the model name: 656 uses
    // kaj_00.vtr with "mal", and 108 in its alternate look uses end_01.vtr with "enr". Id 590 has
    // an empty prefix and a count of 0.
    const char* prefix;
    // This is the count that bounds the entries of a motion table in
    // EveryMotionTableNamesOnlyBoundMotions.
    uint32_t count;
  };
  const Case cases[] = {
      {9 | actors::kNpcAltLook, NpcFamily::kFieldNpc, 9, "dde_00.vtr", "dde", 46},
      {9, NpcFamily::kFieldNpc, 9, "den_00.vtr", "den", 33},
      {1, NpcFamily::kFieldNpc, 1, "sin_00.vtr", "sin", 82},
      {21, NpcFamily::kFieldNpc, 21, "ruy_00.vtr", "ruy", 4},
      {600, NpcFamily::kFieldNpc, 23, "bmo_00_00.vtr", "bmo", 4},
      {630, NpcFamily::kFieldNpc, 22, "smo_00.vtr", "smo", 4},
      {62, NpcFamily::kFieldNpc, 62, "sen_00.vtr", "sen", 5},
      {145, NpcFamily::kFieldNpc, 145, "ozi_00.vtr", "ozi", 18},
      {149, NpcFamily::kFieldNpc, 149, "ozi_04.vtr", "ozi", 18},
      {150, NpcFamily::kFieldNpc, 150, "ozi_00.vtr", "ozi", 18},
      {195, NpcFamily::kFieldNpc, 195, "fem_00.vtr", "fem", 30},
      {544, NpcFamily::kFieldNpc, 544, "mma_04.vtr", "mma", 19},
      {102, NpcFamily::kFieldNpc, 102, "sin_01.vtr", "sin", 82},
      {144, NpcFamily::kFieldNpc, 144, "ruy_01.vtr", "ruy", 4},
      {108 | actors::kNpcAltLook, NpcFamily::kFieldNpc, 108, "end_01.vtr", "enr", 39},
      {132 | actors::kNpcAltLook, NpcFamily::kFieldNpc, 132, "dde_01.vtr", "dde", 46},
      {545, NpcFamily::kFieldNpc, 545, "cow_00.vtr", "cow", 10},
      {560, NpcFamily::kAnimal, 560, "brd_00.vtr", "brd", 8},
      {570, NpcFamily::kAnimal, 570, "chk_00.vtr", "chk", 8},
      {580, NpcFamily::kFieldNpc, 580, "dog_00.vtr", "dog", 11},
      {590, NpcFamily::kPropStill, 590, "gul_00.vtr", "", 0},
      {89, NpcFamily::kPropWithMotions, 89, "sas_01.vtr", "sas", 24},
      {95, NpcFamily::kPropWithMotions, 95, "ryu_00.vtr", "ryu", 35},
      {656, NpcFamily::kFieldNpc, 656, "kaj_00.vtr", "mal", 18},
  };
  for (const Case& c : cases) {
    // The checks below carry no message of their own, so the trace names the word of the failing
    // row.
    SCOPED_TRACE(c.word);
    NpcDesc s;
    // ASSERT ends the test here on a failed decode, because the checks that follow read the fields
    // it fills.
    ASSERT_TRUE(actors::DecodeNpcId(c.word, &s));
    EXPECT_EQ(s.family, c.family);
    EXPECT_EQ(s.id, c.id);
    EXPECT_STREQ(s.model, c.model);
    EXPECT_STREQ(s.prefix, c.prefix);
    EXPECT_EQ(s.count, c.count);
  }
}

TEST(NpcById, IdsOutsideTheTableMakeNothing) {
  // The words cover zero, gaps between valid ids (61 and 63 around 62) and values past the end of
  // the table. The last one shows that setting bit 0x40000000 does not make 659 valid.
  for (uint32_t word : {0u, 24u, 61u, 63u, 88u, 101u, 123u, 659u, 700u, 0xFFFFFFFFu, 0x40000000u | 659u}) {
    NpcDesc s;
    EXPECT_FALSE(actors::DecodeNpcId(word, &s)) << word;
    // A fresh descriptor reads kNone after a failed decode, so the family alone also tells that
    // nothing was made.
    EXPECT_EQ(s.family, NpcFamily::kNone);
  }
}

TEST(NpcById, FaceCharactersCarryTheirFaceEyesAndExtras) {
  // One descriptor is reused for all the ids below, so each decode has to overwrite what the one
  // before it left.
  NpcDesc s;
  ASSERT_TRUE(actors::DecodeNpcId(102, &s));
  EXPECT_TRUE(s.face && s.closeUp && s.visible);
  EXPECT_STREQ(s.faceMotion, "sin_face.vtm");
  EXPECT_STREQ(s.eyeTextures, "sin_01_f");
  EXPECT_STREQ(s.eyeMaterial, "Material0003");
  EXPECT_EQ(s.eyeFrames, 2);
  ASSERT_TRUE(actors::DecodeNpcId(124, &s));
  // Here s still held closeUp as true from id 102, so the decode must write the flag even when it
  // is false.
  EXPECT_FALSE(s.closeUp) << "the walking twin";
  ASSERT_TRUE(actors::DecodeNpcId(128, &s));
  EXPECT_FLOAT_EQ(s.alphaTest, 0.8f);
  ASSERT_TRUE(actors::DecodeNpcId(107, &s));
  EXPECT_TRUE(s.eyeTexturesFirst);
  EXPECT_EQ(s.swordNo, 29);
  ASSERT_TRUE(actors::DecodeNpcId(130 | actors::kNpcAltLook, &s));
  EXPECT_TRUE(s.hair);
  EXPECT_STREQ(s.faceMotion, "end_face.vtm");
  EXPECT_STREQ(s.eyeTextures, "end_01_f");
  ASSERT_TRUE(actors::DecodeNpcId(120, &s));
  EXPECT_STREQ(s.hiddenNode, "gin_bamboo");
  // The eye material differs by character: 102 uses Material0003 and 112 uses Material0002.
  ASSERT_TRUE(actors::DecodeNpcId(112, &s));
  EXPECT_STREQ(s.eyeMaterial, "Material0002");
}

// Every field figure's table names only its own motions and reaches the end
// mark at the last slot, so no slot a state asks for lies past it; a story
// character and its two face twins stand with the second table of its own
// story record.
TEST(NpcById, EveryMotionTableNamesOnlyBoundMotions) {
  // The range stops at 658 because 659 is the first word past the table. Both looks are tried,
  // since the flag can select another model and motion count.
  for (uint32_t word = 0; word <= 658; ++word)
    for (uint32_t look : {0u, actors::kNpcAltLook}) {
      NpcDesc s;
      if (!actors::DecodeNpcId(word | look, &s) || s.family != NpcFamily::kFieldNpc) continue;
      EXPECT_TRUE(actors::ValidMotionTable(s.motionTable, s.count)) << word;
      // A null table has already failed the check above, as ValidMotionTable rejects null. EXPECT
      // lets the test go on, so this guard keeps the next line from reading through the null
      // pointer.
      if (s.motionTable) {
        EXPECT_EQ(s.motionTable[actors::kNpcMotionSlots - 1], 255) << word;
      }
    }
  // Entry 18 is the one that decides: with 18 motions the valid numbers are 0 to 17, so the table
  // fails, and with 19 motions it passes. The 255 is the end mark and not a motion number.
  const uint8_t broken[actors::kNpcMotionSlots] = {0, 1, 18, 255};
  EXPECT_FALSE(actors::ValidMotionTable(broken, 18));
  EXPECT_TRUE(actors::ValidMotionTable(broken, 19));
  EXPECT_FALSE(actors::ValidMotionTable(nullptr, 19));
  for (const actors::StoryCharacter& c : actors::kStoryCharacters) {
    if (c.id & 0x20000000u) continue;  // the hero's second look is not made by id
    const uint32_t id = c.id & ~actors::kNpcAltLook, look = c.id & actors::kNpcAltLook;
    // The twins sit at fixed distances from the story id. Id 1 gives 102, its close-up, and 124,
    // the figure that walks. The look flag is taken off before the sums and put back for the
    // decode.
    for (uint32_t word : {id, id + 101, id + 123}) {
      NpcDesc s;
      ASSERT_TRUE(actors::DecodeNpcId(word | look, &s)) << word;
      // Comparing the pointers means that all three words must share the very same table, not
      // equal copies of it.
      EXPECT_EQ(s.motionTable, c.altMotionTable) << c.model << " as " << word;
    }
  }
}

using testutil::BareModel;

class Npcs : public BareField {
 protected:
  // The base tears down first, while the package its field points to still exists. The package was
  // built over data_, so it goes before the bytes. In tests that never call Pack both are null,
  // and releasing them does nothing.
  void TearDown() override {
    BareField::TearDown();
    package_.reset();
    delete[] data_;
  }
  // The field's packages hold these bare models.
  void Pack(const std::vector<std::string>& models, std::vector<writers::PackageEntry> entries = {}) {
    // Plain models are added after the entries passed in, so a test can mix special models with
    // bare ones in one package.
    for (const std::string& m : models) entries.push_back({writers::kPackModel, m, BareModel(), {}});
    const std::vector<uint8_t> bytes = writers::WritePackage(entries);
    // The bytes move to a buffer of the fixture because the vector ends with this function while
    // the package stays in use until TearDown. There is room for one such buffer, so a test calls
    // Pack once.
    data_ = new uint8_t[bytes.size()];
    std::memcpy(data_, bytes.data(), bytes.size());
    package_ = std::make_unique<CMPackage>(data_, uint32_t(bytes.size()), nullptr, 1);
    // The field looks for models through this chain, so Pack has to run before the characters that
    // need its models are loaded.
    field_->packageChain = package_.get();
  }
  // Tests compare the pointer found here with a character's model to see which packed model it was
  // given.
  VtgModelFile* Model(const char* name) {
    return static_cast<VtgModelFile*>(CMPackage::FindData(package_.get(), name));
  }
  // The lists hold slots rather than actors, so the walk compares the actor inside each slot and
  // passes over objects of other types. The list is a ring, and End() is the sentinel that stops
  // the loop.
  static bool Holds(ObjList* list, const actors::CTValObj* a) {
    for (ObjList::Node* n = list->First(); n != list->End(); n = n->next.get())
      if (auto* slot = dynamic_cast<field::CTActorSlot*>(n->value.get()); slot && slot->actor == a) return true;
    return false;
  }
  // The cast gives null both when the id makes nothing and when it makes something else, such as a
  // prop or an animal, so callers check the result before using it.
  CTFieldNpc* Npc(uint32_t word, const VtgVector* at = nullptr, float yaw = 0.0f) {
    return dynamic_cast<CTFieldNpc*>(field_->LoadNpcs(word, at, yaw));
  }
  uint8_t* data_ = nullptr;
  std::unique_ptr<CMPackage> package_;
};

TEST_F(Npcs, CloseUpsGoToTheLateListStillAndTheirTwinsWalkInTheObjectList) {
  // Both words belong to story character 1: 102 is 1 + 101 and 124 is 1 + 123.
  CTFieldNpc* closeUp = Npc(102);
  CTFieldNpc* walker = Npc(124);
  ASSERT_TRUE(closeUp && walker);
  EXPECT_TRUE(Holds(field_->GetLateObjectList(), closeUp));
  EXPECT_FALSE(Holds(field_->GetObjectList(), closeUp));
  EXPECT_EQ(closeUp->fixedUpright, 1);
  EXPECT_EQ(closeUp->rec.lookTarget, nullptr);
  EXPECT_TRUE(Holds(field_->GetObjectList(), walker));
  EXPECT_EQ(walker->fixedUpright, 0);
}

TEST_F(Npcs, OnlyStoryCharactersAreMadeVisibleAtOnce) {
  struct Case {
    uint32_t word;
    bool visible;
  };
  for (const Case& c : {Case{1, true}, Case{21, true}, Case{102, true}, Case{144, true}, Case{22, false},
                        Case{62, false}, Case{145, false}, Case{545, false}, Case{580, false}, Case{656, false}}) {
    CTFieldNpc* n = Npc(c.word);
    ASSERT_NE(n, nullptr) << c.word;
    // The three values go together. A story character starts opaque, without distance fade and
    // exempt from culling. The others start at alpha 0 with the fade on, and their updates bring
    // them into view when the camera is near.
    EXPECT_FLOAT_EQ(n->alpha, c.visible ? 1.0f : 0.0f) << c.word;
    EXPECT_EQ(n->distanceFade, c.visible ? 0 : 1) << c.word;
    EXPECT_EQ((n->rec.flags & actors::AF_NO_CULL) != 0, c.visible) << c.word;
    EXPECT_FLOAT_EQ(n->scale.x, 0.1f);
    ASSERT_NE(n->status, nullptr);
    EXPECT_TRUE(n->status->flags & kStatusDeathless);
  }
}

TEST_F(Npcs, PlacesFacesAndSetsUpWhatTheIdAsks) {
  const VtgVector at{10.0f, -2.0f, 7.0f, 1.0f};
  CTFieldNpc* n = Npc(147, &at, 0.5f);
  ASSERT_NE(n, nullptr);
  // The position is only copied, so exact equality is right here.
  EXPECT_EQ(n->position.x, 10.0f);
  EXPECT_EQ(n->homePos.z, 7.0f);
  EXPECT_FLOAT_EQ(n->yaw, 0.5f);
  EXPECT_EQ(n->statusType, 147u);
  EXPECT_EQ(n->charId, 147);
  EXPECT_FLOAT_EQ(n->rec.maxSpeed, 0.07f);
  // The field's searches over its list see the character where it stands.
  ObjList* list = field_->GetObjectList();
  // New slots go to the end of the ring, and the node before the sentinel is the newest. This has
  // to be read before the cow is loaded below, because that adds another slot.
  auto* slot = dynamic_cast<field::CTActorSlot*>(list->End()->prev.get()->value.get());
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->actor, n);
  // The slot keeps a position of its own beside the actor's, so it is checked separately.
  EXPECT_EQ(slot->position.x, 10.0f);
  EXPECT_EQ(slot->position.z, 7.0f);
  CTFieldNpc* cow = Npc(550);
  ASSERT_NE(cow, nullptr);
  EXPECT_EQ(cow->actionLock, 1);
  EXPECT_FLOAT_EQ(cow->rec.maxSpeed, 1.0f);
}

TEST_F(Npcs, PropsEndAtTheirScaleAndAnimalsAreNotDeathless) {
  for (uint32_t word : {89u, 90u}) {
    auto* prop = dynamic_cast<field::CTBg*>(field_->LoadNpcs(word, nullptr, 1.0f));
    ASSERT_NE(prop, nullptr);
    EXPECT_FLOAT_EQ(prop->scale.x, 0.05f);
    EXPECT_FLOAT_EQ(prop->scale.z, 0.05f);
    // The yaw given to LoadNpcs ends up in the prop's y rotation.
    EXPECT_FLOAT_EQ(prop->rotation.y, 1.0f);
  }
  auto* gull = dynamic_cast<field::CTBg*>(field_->LoadNpcs(590, nullptr, 0.0f));
  ASSERT_NE(gull, nullptr);
  EXPECT_FLOAT_EQ(gull->scale.x, 0.1f);
  auto* bird = dynamic_cast<enemies::CTAnimal*>(field_->LoadNpcs(560, nullptr, 0.0f));
  ASSERT_NE(bird, nullptr);
  EXPECT_FALSE(bird->status->flags & kStatusDeathless);
  // An animal's status type is not its id: 560 gives 77.
  EXPECT_EQ(bird->status->typeId, 77);
}

TEST_F(Npcs, TheDragonAsksForItsFollowingGroundShadow) {
  // A static vector can be used in the lambda without a capture. It also outlives the test body,
  // so it is cleared before use.
  static std::vector<actors::CTParticleRequest> asked;
  asked.clear();
  actors::SetParticleSpawner([](const actors::CTParticleRequest& r) {
    asked.push_back(r);
    return true;
  });
  auto* dragon = dynamic_cast<field::CTBg*>(field_->LoadNpcs(95, nullptr, 0.0f));
  // The spawner is taken out before the first ASSERT, since a failing ASSERT returns at once and
  // would leave it installed for later tests.
  actors::SetParticleSpawner(nullptr);
  ASSERT_NE(dragon, nullptr);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, 4);
  EXPECT_EQ(asked[0].textureSet, 35);
  // The request holds the addresses of the dragon's position and alpha, not copies, so the shadow
  // can follow later changes to both.
  EXPECT_EQ(asked[0].follow, &dragon->position);
  EXPECT_EQ(asked[0].followAlpha, &dragon->alpha);
  EXPECT_FLOAT_EQ(asked[0].size.x, 60.0f);
  EXPECT_FLOAT_EQ(dragon->scale.x, 0.1f);
}

TEST_F(Npcs, AnIdOutsideTheTableGivesNullAndListsNothing) {
  // The counts are taken first, so the test shows that a refused id adds no empty slot to either
  // list.
  const uint32_t objects = field_->GetObjectList()->count, late = field_->GetLateObjectList()->count;
  for (uint32_t word : {0u, 24u, 123u, 659u, 5000u}) EXPECT_EQ(field_->LoadNpcs(word, nullptr, 0.0f), nullptr);
  EXPECT_EQ(field_->GetObjectList()->count, objects);
  EXPECT_EQ(field_->GetLateObjectList()->count, late);
}

TEST_F(Npcs, AMissingModelBecomesTheStandInFigure) {
  Pack({"karikari_00.vtr", "ozi_00.vtr"});
  CTFieldNpc* found = Npc(145);
  CTFieldNpc* missing = Npc(146);
  ASSERT_TRUE(found && missing);
  EXPECT_EQ(found->model, Model("ozi_00.vtr"));
  EXPECT_EQ(missing->model, Model("karikari_00.vtr"));
  EXPECT_EQ(missing->rec.headNode, -1);
}

TEST_F(Npcs, FaceCharactersBlinkByTheirEyeMaterialAndOnlyWholeHairIsSwitchedOn) {
  const std::vector<std::string> hair = {"Bip01 Spine",  "Bip ponny_A1", "Bip ponny_A2", "Bip ponny_A3",
                                         "Bip ponny_A4", "Bip ponny_B1", "Bip ponny_B2", "Bip ponny_B3",
                                         "Bip ponny_B4"};
  // Leaving out the last name, "Bip ponny_B4", gives a model whose A chain is whole and whose B
  // chain has three of its four bones.
  std::vector<std::string> partHair(hair.begin(), hair.end() - 1);
  Pack({"karikari_00.vtr"}, {{writers::kPackModel, "sin_01.vtr", BareModel({}, true), {}},
                             {writers::kPackModel, "end_01.vtr", BareModel(hair, true), {}},
                             {writers::kPackModel, "enr_01.vtr", BareModel(partHair, true), {}}});
  CTFieldNpc* sin = Npc(102);
  ASSERT_NE(sin, nullptr);
  EXPECT_EQ(sin->model, Model("sin_01.vtr"));
  EXPECT_TRUE(sin->rec.flags & actors::AF_EYE_SCROLL);
  // The count matches the eyeFrames value of 2 that id 102 decodes to.
  EXPECT_EQ(sin->eyeCount, 2);
  EXPECT_EQ(sin->autoBlink, 1);
  EXPECT_EQ(sin->eyeOpen, 1);
  EXPECT_EQ(sin->eyeHalf, 2);
  EXPECT_EQ(sin->hairEnabled, 0);
  CTFieldNpc* withHair = Npc(130 | actors::kNpcAltLook);
  ASSERT_NE(withHair, nullptr);
  EXPECT_EQ(withHair->model, Model("end_01.vtr"));
  EXPECT_EQ(withHair->hairEnabled, 1);
  // The same id without the look flag loads enr_01.vtr, the model with the incomplete chain.
  CTFieldNpc* partial = Npc(130);
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(partial->model, Model("enr_01.vtr"));
  EXPECT_EQ(partial->hairEnabled, 0) << "a chain without all its bones stays off";
  // These updates have no checks after them; they run the per-frame code once with hair on and
  // once with it off.
  for (int i = 0; i < 3; ++i) withHair->Update(), partial->Update();
  CTFieldNpc* stillEyes = Npc(103);  // "sui_01.vtr" missing: the stand-in figure has no eye material
  ASSERT_NE(stillEyes, nullptr);
  EXPECT_FALSE(stillEyes->rec.flags & actors::AF_EYE_SCROLL);
  stillEyes->Update();
}

TEST_F(Npcs, ANewNpcIsInvisibleUntilItsFirstUpdate) {
  CTFieldNpc* n = Npc(146);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->hidden, 1);
  EXPECT_EQ(n->rec.state, actors::kNpcSpawn);
  // The first update both shows the figure and moves it out of the spawn state, so tests that set
  // a state by hand call Update once beforehand.
  n->Update();
  EXPECT_EQ(n->hidden, 0);
  EXPECT_EQ(n->rec.state, 1);
}

TEST_F(Npcs, ADistantTownspersonStaysTransparentAndANearOneShows) {
  CMCameraMngImp* cameras = CreateCameraMng();
  cameras->SetMode(3);
  // With the eye at the origin looking along z, the z of each row is the character's distance from
  // the camera.
  cameras->GetFixedCamera(0)->SetEye({0, 0, 0, 1});
  cameras->GetFixedCamera(0)->SetLookAt({0, 0, 100, 1});
  struct Case {
    float z, alpha;
  };
  for (const Case& c : {Case{300.0f, 0.0f}, Case{281.0f, 0.0f}, Case{100.0f, 1.0f}, Case{10.0f, 1.0f}}) {
    const VtgVector at{0.0f, 0.0f, c.z, 1.0f};
    // Each row loads a new character, because alpha carries over from frame to frame and has to
    // start from 0.
    CTFieldNpc* n = Npc(146, &at);
    ASSERT_NE(n, nullptr);
    for (int i = 0; i < 3; ++i) n->Update();
    EXPECT_FLOAT_EQ(n->alpha, c.alpha) << c.z;
  }
  CTFieldNpc* story = Npc(5, nullptr);
  // At this distance of 300 the townsperson in the first row stayed at alpha 0.
  story->position = {0, 0, 300, 1};
  story->Update();
  EXPECT_FLOAT_EQ(story->alpha, 1.0f) << "story characters keep their alpha";
  DestroyCameraMng();
}

TEST_F(Npcs, ACloseUpFigureLoopsItsActionAndNeverLeavesState101) {
  CTFieldNpc* n = Npc(103);
  ASSERT_NE(n, nullptr);
  // An ordinary NPC goes to state 1 on its first update, while a close-up settles in kNpcStand.
  // The state is read once, after the twentieth frame.
  for (int i = 0; i < 20; ++i) n->Update();
  EXPECT_EQ(n->rec.state, actors::kNpcStand);
}

TEST_F(Npcs, ActionsDoNothingOnCowsAndDogs) {
  for (uint32_t word : {545u, 575u}) {
    CTFieldNpc* n = Npc(word);
    ASSERT_NE(n, nullptr);
    // The update takes the animal from the spawn state to 1, so a state still at 1 afterwards
    // means that both actions were ignored.
    n->Update();
    n->SetAction(6, 0);
    n->SetAction(1, 0);
    EXPECT_EQ(n->rec.state, 1) << word;
  }
}

TEST_F(Npcs, TownspeopleWanderFromTheirSpawnOrOnlyAfterATalk) {
  struct Case {
    uint32_t word;
    bool fromSpawn, afterTalk;
  };
  // State 14 is the wandering one. 147 enters it only after a talk, 150 and 245 already on the
  // first update, and 195 and 5 in neither case.
  for (const Case& c : {Case{147, false, true}, Case{150, true, true}, Case{245, true, true},
                        Case{195, false, false}, Case{5, false, false}}) {
    SCOPED_TRACE(c.word);
    CTFieldNpc* n = Npc(c.word);
    ASSERT_NE(n, nullptr);
    n->Update();
    // This compares two yes-or-no values, so a row with false only demands that the state is not
    // 14.
    EXPECT_EQ(n->rec.state == 14, c.fromSpawn);
    // A talk whose motion has passed 0.7 and finished its cross-fade ends.
    n->rec.state = 12;
    n->PreUpdate(n->rec);
    EXPECT_EQ(n->rec.state == 14, c.afterTalk);
  }
}

TEST_F(Npcs, AnInterruptedRouteResumesAfterTheTalk) {
  CTFieldNpc* n = Npc(195);
  ASSERT_NE(n, nullptr);
  n->Update();
  n->rec.state = 12;
  // Id 195 does not wander after a talk, so with a route marked active the talk can only be seen
  // to end in state 13, the resumed route.
  n->moveActive = 1;
  actors::SetPlayerInputLockQuery([] { return true; });
  n->PreUpdate(n->rec);
  EXPECT_EQ(n->rec.state, 12) << "a running scene holds the talk";
  // The query is shared by all characters, so it is removed again. The same call that held the
  // talk a moment ago now ends it.
  actors::SetPlayerInputLockQuery(nullptr);
  n->PreUpdate(n->rec);
  EXPECT_EQ(n->rec.state, 13);
}

// A field NPC whose talk motion stands at a chosen phase.
class AtPhase final : public CTFieldNpc {
 public:
  // The null arguments make a character without a model, outside the field. The test that creates
  // it therefore owns it.
  AtPhase() : CTFieldNpc(nullptr, nullptr, nullptr, nullptr, 0) {}
  float GetMotionPhase() override { return phase; }
  float phase = 0.0f;
};

TEST_F(Npcs, ATalkEndsOnlyPastPhaseSevenTenths) {
  struct Case {
    float phase;
    int32_t state;
  };
  // The limit is exclusive: 0.7 still holds the talk and 0.71 ends it. With moveActive set, the
  // end shows as state 13.
  for (const Case& c : {Case{0.5f, 12}, Case{0.7f, 12}, Case{0.71f, 13}, Case{1.0f, 13}}) {
    std::unique_ptr<AtPhase> n(new AtPhase);
    n->Update();
    n->rec.state = 12;
    n->moveActive = 1;
    n->phase = c.phase;
    n->PreUpdate(n->rec);
    EXPECT_EQ(n->rec.state, c.state) << c.phase;
  }
}

TEST_F(Npcs, AnIdleNpcTurnsATenthOfTheRestPerFrame) {
  CTFieldNpc* n = Npc(145);
  ASSERT_NE(n, nullptr);
  n->Update();
  // With a target of 0 the rest of the turn equals the yaw itself, so each frame multiplies it by
  // 0.9: 1.5708, then 1.4137, then 1.2723.
  n->facingTarget = 0.0f;
  n->yaw = 1.5707964f;
  float expected = n->yaw;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(n->Think(n->rec), 0);
    expected *= 0.9f;
    EXPECT_NEAR(n->yaw, expected, 1e-5f);
  }
}

TEST_F(Npcs, ANpcKeepsTheFacingItIsPlacedWith) {
  CTFieldNpc* n = Npc(147, nullptr, 2.6f);  // one that stands until spoken to
  ASSERT_NE(n, nullptr);
  // A facing target left at 0 would pull the yaw down to about 0.11 in 30 frames (2.6 times 0.9 to
  // the 30th), so the target has to be set along with the yaw.
  for (int i = 0; i < 30; ++i) n->Update();
  EXPECT_NEAR(n->yaw, 2.6f, 1e-5f);
}

}  // namespace

namespace {

TEST(DevNpcs, ParsesEveryEntryOrNone) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<uint32_t> ids;
  };
  // Hexadecimal and decimal ids are both read: 0x40000009 and 1073741833 are the same number. A
  // missing coordinate, a trailing semicolon, an id that is empty or no number, an id beyond 32
  // bits, a nan and an empty text each make the parse fail.
  const Case cases[] = {
      {"145@1,2,3", true, {145}},
      {"145@1,2,3;0x40000009@-4.5,0,1e2", true, {145, 0x40000009u}},
      {"1073741833@0,0,0", true, {0x40000009u}},
      {"145@1,2", false, {}},
      {"145@1,2,3;", false, {}},
      {"145@1,2,3;x@1,2,3", false, {}},
      {"@1,2,3", false, {}},
      {"99999999999@1,2,3", false, {}},
      {"145@1,nan,3", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<field::DevNpc> out;
    EXPECT_EQ(field::ParseDevNpcs(c.text, &out), c.ok) << c.text;
    // A bad entry also discards the good ones before it, so failing rows expect an empty list. The
    // ASSERT guards the indexing below.
    ASSERT_EQ(out.size(), c.ids.size()) << c.text;
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].idWord, c.ids[i]) << c.text;
  }
  std::vector<field::DevNpc> out;
  ASSERT_TRUE(field::ParseDevNpcs("145@1,2,3;146@-4.5,0,100", &out));
  EXPECT_FLOAT_EQ(out[1].at.x, -4.5f);
  EXPECT_FLOAT_EQ(out[1].at.z, 100.0f);
}

}  // namespace
