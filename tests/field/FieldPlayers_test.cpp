// The field's players: made at the map's entry with its yaw as the field's
// player, two on pad slots 2 and 3 in versus play, and gone with the field.
#include <gtest/gtest.h>

#include "actors/CTPlayer.h"
#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "iface/CTValObj.h"
#include "platform/Power.h"
#include "rules/CTCharStatus.h"
#include "tests/field/FreshFieldTest.h"

namespace {

class FieldPlayers : public FreshFieldTest {
 protected:
  COFieldProcImp* Make(bool versus) {
    holder_.SetFlag5(versus ? 1 : 0);
    return MakeField(10);  // no phase pack and no gimmicks
  }
};

TEST_F(FieldPlayers, NormalPlayMakesPlayerOneAtTheEntryWithItsYaw) {
  Make(false);
  actors::CTPlayer* p = field_->player1;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(field_->player2, nullptr);
  EXPECT_EQ(GetPlayer(), &p->port);
  EXPECT_EQ(actors::GetPlayer1(), p);
  EXPECT_FLOAT_EQ(p->position.x, field_->entryPoint[0]);
  EXPECT_FLOAT_EQ(p->position.z, field_->entryPoint[2]);
  EXPECT_FLOAT_EQ(p->GetFacing(), field_->entryPoint[3]);
  EXPECT_EQ(p->padSlot, 0);
  EXPECT_EQ(p->isSecondPlayer, 0);
  EXPECT_STREQ(p->charCode, "sin");
  // The field's lock reaches the player.
  field_->SetPlayerInputLock(1);
  EXPECT_EQ(p->inputLock, 1);
  field_->SetPlayerInputLock(0);
  EXPECT_EQ(p->inputLock, 0);
  delete field_;
  field_ = nullptr;
  EXPECT_EQ(GetPlayer(), nullptr);
  EXPECT_EQ(actors::GetPlayer1(), nullptr);
}

TEST_F(FieldPlayers, VersusPlayMakesTwoLockedPlayersOnTheLinkSlots) {
  Make(true);
  actors::CTPlayer* p1 = field_->player1;
  actors::CTPlayer* p2 = field_->player2;
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p1->padSlot, 2);
  EXPECT_EQ(p2->padSlot, 3);
  EXPECT_EQ(p1->isSecondPlayer, 0);
  EXPECT_EQ(p2->isSecondPlayer, 1);
  for (actors::CTPlayer* p : {p1, p2}) {
    EXPECT_EQ(p->stanceMode, 1);
    EXPECT_EQ(p->swordNo, 29);
    EXPECT_EQ(p->inputLock, 1) << "until the match starts";
  }
  EXPECT_FALSE(p2->status->IsPlayer()) << "player 2's status id is 1";
  EXPECT_EQ(actors::GetPlayer2(), p2);
}

}  // namespace
