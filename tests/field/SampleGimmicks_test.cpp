// The sample disc's breakables and chest as the gimmick maker makes them over
// the real resident and map 0 packs: each stands with its model and
// collision until struck, then shatters into its own pieces and goes; the
// chest opens its lid and leaves its item's pickup.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/CMHeapMng.h"
#include "core/Lzs.h"
#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTBreakObj.h"
#include "field/CTFragment.h"
#include "field/CTHitObj.h"
#include "field/CTItemChest.h"
#include "field/CTPickupItem.h"
#include "field/ObjList.h"
#include "graphics/CMPackage.h"
#include "rules/CMSaveBlock.h"
#include "tests/field/FreshFieldTest.h"
#include "vtg/VtgModel.h"

#ifdef VOSK_SAMPLE_FILES

namespace {

// A pack of the disc's mapdata folder in the game heap, as the loader leaves it.
CMPackage* LoadPack(const std::string& name) {
  std::ifstream f(std::string(VOSK_SAMPLE_FILES) + "/mapdata/" + name, std::ios::binary);
  const std::vector<uint8_t> packed{std::istreambuf_iterator<char>(f), {}};
  // A missing file reads as empty too; null makes the ASSERT in SetUp stop the test.
  if (packed.empty()) return nullptr;
  const uint32_t size = LzsDecodedSize(packed.data(), uint32_t(packed.size()));
  if (size == kLzsError) return nullptr;
  auto* bytes = static_cast<uint8_t*>(GetHeapMng()->Alloc(size, 64, 1));
  // A decode that stops short of the announced size counts as a failure, so no half-filled pack
  // gets through.
  if (!bytes || LzsDecode(packed.data(), uint32_t(packed.size()), bytes, size) != size) return nullptr;
  return new CMPackage(bytes, size, nullptr, 1);
}

// Works with two packs of different ownership: the map's goes to the holder, while the resident
// one stays with this fixture and is deleted in Release.
class SampleGimmicks : public FreshFieldTest {
 protected:
  void SetUp() override {
    FreshFieldTest::SetUp();
    WithSaveBlock();
    resident_ = LoadPack("joutyu01_usa.lzs");
    CMPackage* map = LoadPack("m000.lzs");
    ASSERT_NE(resident_, nullptr);
    ASSERT_NE(map, nullptr);
    holder_.SetPhase(0xFFFF);
    // The map pack has to be with the holder before MakeField, since the field is built from what
    // the holder has.
    holder_.SetTaskPackage(1, map);
    MakeField(0);
    // The resident pack ends the chain the gimmicks look their models up in.
    field_->packageChain = resident_;
  }
  void TearDown() override {
    // The field must let go of the resident pack before it is torn down, as Release deletes that
    // pack. There is no field if SetUp stopped at a missing pack.
    if (field_) field_->packageChain = nullptr;
    FreshFieldTest::TearDown();
  }
  void Release() override { delete resident_; }
  template <class T>
  std::vector<T*> Objects() const {
    // Keeps list order, which lets a caller find new objects behind the ones it counted before.
    // The pointers are good only while the list holds the objects.
    std::vector<T*> out;
    ObjList* list = field_->GetObjectList();
    for (auto* n = list->First(); n != list->End(); n = n->next.get())
      if (auto* o = dynamic_cast<T*>(n->value.get())) out.push_back(o);
    return out;
  }

  CMPackage* resident_ = nullptr;
};

TEST_F(SampleGimmicks, EachBreakableStandsUntilStruckThenShattersIntoItsPieces) {
  // Gimmick numbers with the count of pieces each breaks into.
  const struct {
    int32_t id;
    int32_t pieces;
  } cases[] = {{659, 8}, {660, 3}, {661, 4}, {663, 11}, {687, 11}, {664, 7}, {689, 7}, {667, 8}, {686, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const VtgVector at{100.0f, -0.16f, 480.0f, 1.0f};
    auto* object = dynamic_cast<field::CTBreakObj*>(field_->LoadGimmicks(c.id, &at, 0.0f));
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->model, nullptr);
    EXPECT_EQ(object->missingModel, 0) << "its collision is there";
    // An ASSERT, because the loop below indexes the piece models up to this count.
    ASSERT_EQ(object->fragmentCount, c.pieces);
    for (int32_t i = 0; i < c.pieces; ++i) EXPECT_NE(object->fragmentModels[i], nullptr) << "piece " << i;
    for (int frame = 0; frame < 30; ++frame) ASSERT_EQ(object->Update(), 0) << "gone at frame " << frame;
    // Pieces of earlier cases are never updated here and stay in the list, so each case checks the
    // growth: the second starts at 8 and must end at 8 + 3 = 11.
    const size_t before = Objects<field::CTFragment>().size();
    CTHitObj* record = object->hit.Get();
    ASSERT_NE(record, nullptr);
    // Struck by hand in two parts, the mark on the record and then the handler, as no attack runs
    // through the registry here.
    record->flags |= kHitStruck;
    field::CTBreakObj::OnHit(nullptr, object);
    const std::vector<field::CTFragment*> pieces = Objects<field::CTFragment>();
    ASSERT_EQ(pieces.size(), before + size_t(c.pieces));
    for (size_t i = before; i < pieces.size(); ++i) EXPECT_NE(pieces[i]->model, nullptr) << i;
    // A result of 1 asks for removal. Update is called directly, so the object itself stays in the
    // list.
    EXPECT_EQ(object->Update(), 1) << "struck, it goes";
  }
}

TEST_F(SampleGimmicks, TheChestOpensItsLidAndLeavesItsItem) {
  const VtgVector at{60.0f, -0.16f, 480.0f, 1.0f};
  auto* chest = dynamic_cast<field::CTItemChest*>(field_->LoadGimmicks(707, &at, 0.0f));
  ASSERT_NE(chest, nullptr);
  ASSERT_NE(chest->model, nullptr);
  EXPECT_GE(VtgModelFile__FindNodeIndex(chest->model, field::CTItemChest::kLid), 0);
  ASSERT_NE(chest->hit.Get(), nullptr);
  EXPECT_NE(chest->hit.Get()->collision.get(), nullptr) << "struck on its box, not a bare sphere";
  // Set while the chest is still closed; the pickup at the end must carry the same number.
  chest->itemNo = 1;
  for (int frame = 0; frame < 10; ++frame) ASSERT_EQ(chest->Update(), 0);
  EXPECT_EQ(chest->state, field::CTItemChest::kClosed);
  // The hit only starts the opening. The lid and the item come with the updates that follow,
  // capped at 60 so a chest that sticks fails the state check and does not loop on.
  field::CTItemChest::OnHit(nullptr, chest);
  for (int frame = 0; frame < 60 && chest->state != field::CTItemChest::kEmptied; ++frame) chest->Update();
  EXPECT_EQ(chest->state, field::CTItemChest::kEmptied);
  const std::vector<field::CTPickupItem*> pickups = Objects<field::CTPickupItem>();
  // Exactly one item, and the ASSERT keeps the lines below from indexing an empty vector.
  ASSERT_EQ(pickups.size(), 1u);
  EXPECT_NE(pickups[0]->model, nullptr) << "the herb's pickup model";
  EXPECT_EQ(pickups[0]->itemNo, 1u);
}

}  // namespace

#endif
