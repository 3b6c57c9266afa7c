// The drops of a pot broken by a test actor's blow, rendered: in flight, at
// rest on the synthetic room's floor, and gone once a second test actor has
// walked over them and collected them. The sample disc's placeholder model
// stands in for the item models it does not carry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "core/Lzs.h"
#include "graphics/CMPackage.h"
#include "platform/ge/GeImage.h"
#include "rules/CTCharStatus.h"
#include "tests/common/SamplePack.h"
#include "tests/vtg/FrameLook.h"
#include "tests/vtg/VtgDrawFixture.h"

#ifdef VOSK_SAMPLE_FILES

namespace {

namespace fs = std::filesystem;
using field::CTBreakObj;
using field::CTPickupItem;
using RenderTest = world::WorldTest;

using Pack = testutil::DiscPack;

// Counts the pixels whose red, green or blue differs from 0x20, 0x20, 0x30, the colour of an empty
// frame. Alpha is ignored, and a frame with nothing drawn gives exactly 0.
uint32_t Drawn(const ge::Image& a) {
  uint32_t n = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    n += a.rgba[i] != 0x20 || a.rgba[i + 1] != 0x20 || a.rgba[i + 2] != 0x30;
  return n;
}

// Two pieces mirrored about the pot's middle, at x -2 and 2. The array runs parallel to kNames,
// and the count of 2 passed to the pot covers both.
const field::FragmentPlacement kPieces[2] = {
    {{-2.0f, -3.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    {{2.0f, -3.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
};
const char* const kNames[2] = {"a.vtr", "b.vtr"};

TEST_F(RenderTest, APotsDropsFallRestAndAreCollected) {
  // Stays in scope for the whole test, because the placeholder found in it is drawn up to the last
  // shot.
  const Pack resident("joutyu01_usa.lzs");
  auto* placeholder = static_cast<VtgModelFile*>(resident.Find("karikari_00.vtr"));
  ASSERT_NE(placeholder, nullptr);
  VtgModelFile__BindTextures(placeholder, nullptr, 0);

  World().rolls = std::deque<uint32_t>(64, 0u);  // every drop roll comes out
  auto* pot = new CTBreakObj(nullptr, nullptr, nullptr, nullptr, kNames, 2, kPieces, 0, 1.0f);
  pot->kind = 659;
  pot->position = {-10.0f, 0.0f, -20.0f, 1.0f};
  list.Append(pot);
  Step();
  room::OwnerMatrix fighter(-16.0f, -3.0f, -20.0f);
  CTHitObj* blade = registry.AddSphere(fighter.m, 0, 1.0f);
  CTHitAttack attack{{-12.0f, -3.0f, -20.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 3.0f}, 0.0f, 3, 0};
  // A non-null result means the sphere touched something. The drops are looked for in the list
  // only after this blow.
  ASSERT_NE(CTHitObj::AttackSphere(blade, 1u << 4, &attack, nullptr, nullptr, 0), nullptr);
  std::vector<CTPickupItem*> drops;
  std::vector<uint32_t> items;
  for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get())
    if (auto* p = dynamic_cast<CTPickupItem*>(n->value.get())) {
      // Set before the first render, so every shot draws the same known model.
      p->model = placeholder;
      drops.push_back(p);
      // Copied out now, because the pickups leave the list once collected and their numbers are
      // still needed at the end.
      items.push_back(p->itemNo);
    }
  ASSERT_FALSE(drops.empty());

  // Each shot gets its own guest memory and frame. The live list is walked instead of drops, so a
  // collected pickup is not touched after its removal.
  auto render = [&] {
    getest::Guest mem;
    drawtest::Frame frame{mem};
    drawtest::LookFrom(frame, {-10.0f, -10.0f, 25.0f, 1.0f}, {0.0f, 0.2f, -1.0f, 0.0f});
    for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get())
      if (auto* p = dynamic_cast<CTPickupItem*>(n->value.get())) {
        p->DrawOpaque(frame.packet);
        p->DrawTranslucent(frame.packet);
      }
    return frame.Render();
  };
  std::vector<ge::Image> shots;
  for (int s = 0; s < 5; ++s) Step();
  shots.push_back(render());  // in flight
  bool resting = false;
  // The limit of 100 turns a drop that never settles into a failed assertion instead of an endless
  // loop.
  for (int s = 0; s < 100 && !resting; ++s) {
    Step();
    // Starts true and is cleared by any drop still moving, so the loop ends on the first step that
    // finds them all at rest.
    resting = true;
    for (CTPickupItem* p : drops) resting &= p->state == CTPickupItem::kResting;
  }
  ASSERT_TRUE(resting);
  // Up is negative y, so -0.01 is just above the floor.
  for (CTPickupItem* p : drops) EXPECT_NEAR(p->position.y, -0.01f, 1e-5f);
  shots.push_back(render());  // at rest on the floor

  CTCharStatus walker(kPlayerTypeId, 0);
  // Taken before the walk, since a fresh player status may already hold some of these items.
  std::vector<int32_t> before;
  for (uint32_t item : items) before.push_back(Held(walker, item));
  WalkOverDrops(&walker);
  shots.push_back(render());  // collected: nothing left

  if (const char* dir = std::getenv("VOSK_OBJECT_FRAMES"))
    for (size_t i = 0; i < shots.size(); ++i)
      ge::WritePng(std::string(dir) + "/drops" + std::to_string(i) + ".png", shots[i], nullptr);
  EXPECT_GT(Drawn(shots[0]), 30u);
  EXPECT_GT(Drawn(shots[1]), 30u);
  EXPECT_EQ(Drawn(shots[2]), 0u);
  EXPECT_TRUE(list.Empty());
  // Only a rise is asked for, because several drops can carry the same item number.
  for (size_t i = 0; i < items.size(); ++i) EXPECT_GT(Held(walker, items[i]), before[i]) << items[i];
}

}  // namespace

#endif
