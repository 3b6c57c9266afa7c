// The model preview page over a stand-in model that only records what it is
// asked to play: what it plays for a technique, a chain and a record, the
// replay after the idle loop, and the page without a model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TechniqueFixture.h"
#include "actors/CTMenuChar.h"
#include "menu/CMTechniqueModelPage.h"

namespace {

using namespace techmenu;

// Plays nothing: its state is what the page's calls and the test leave.
class StandInModel final : public actors::CTMenuModel {
 public:
  StandInModel() : CTMenuModel(nullptr, nullptr, nullptr, nullptr) {}
  int32_t Update() override { return ++updates, 0; }
  int32_t updates = 0;
};

StandInModel* Model() { return static_cast<StandInModel*>(GetTechniqueModel()); }
CMTechniqueModelPage* Preview() { return static_cast<CMTechniqueModelPage*>(CMMenuPage::Find(14)); }

std::vector<int> Played() {
  std::vector<int> out;
  const int32_t* list = Model() ? Model()->motionList : nullptr;
  for (int i = 0; list && i < 10 && list[i] != -1; ++i) out.push_back(list[i]);
  return out;
}

class TechniqueModelTest : public menutest::TechniqueTest {
 protected:
  void SetUp() override {
    TechniqueTest::SetUp();
    BindTechniqueModelWorld({[]() -> actors::CTMenuModel* { return new StandInModel; }});
  }
  void TearDown() override {
    TechniqueTest::TearDown();
    BindTechniqueModelWorld({});
  }
};

TEST_F(TechniqueModelTest, WithoutAPlayerObjectThereIsNoModel) {
  BindTechniqueModelWorld({});
  LearnFilled(0);
  Open();
  ASSERT_NE(Preview(), nullptr);
  EXPECT_EQ(GetTechniqueModel(), nullptr);
  DrawMenuModel(menutest::TheWorld().ctx, 0.5f);  // draws nothing, and does not fault
  EXPECT_TRUE(Visible(Preview()->Root()));
  CMMenuMng::RequestGroup(0);
  Frames(12);
  EXPECT_EQ(GetTechniqueModel(), nullptr);
}

TEST_F(TechniqueModelTest, AChainPlaysUpToItsFirstEmptyStep) {
  LearnFilled(0);
  const uint8_t* chain = GetChainByIndex(0);
  ASSERT_NE(chain[3], 0);
  SetStep(0, 3, 0);
  Open();
  ASSERT_NE(Model(), nullptr);
  EXPECT_EQ(Played(), (std::vector<int>{chain[0] - 1, chain[1] - 1, chain[2] - 1}));
  EXPECT_EQ(Model()->rec.state, actors::kMenuList);
  EXPECT_GT(Model()->updates, 0);
  // The name follows the step the preview's status is in.
  CTCharStatus preview(1, 0);
  preview.activeTechnique = chain[2];
  preview.attack[2] = 2;
  Frames(1);
  EXPECT_EQ(Preview()->shownTechnique, chain[2]);
  EXPECT_EQ(Label(Preview()->widgets[1]), "21." + std::to_string(chain[2] - 1));
}

TEST_F(TechniqueModelTest, TheListReplaysFifteenFramesAfterTheIdleLoop) {
  LearnFilled(0);
  Open();
  ASSERT_NE(Model(), nullptr);
  Model()->stateStep = 4;
  Model()->rec.state = actors::kMenuIdle;
  int frames = 0;
  while (Model()->rec.state == actors::kMenuIdle && frames < 40) Frames(1), ++frames;
  EXPECT_EQ(frames, 15);
  EXPECT_EQ(Model()->stateStep, 0);
}

TEST_F(TechniqueModelTest, TheTechniqueBitRestartsAnUnchangedTechnique) {
  LearnFilled(0);
  Open();
  Shared().sel.listTechnique = 31;
  Frames(1);
  EXPECT_EQ(Played(), (std::vector<int>{30}));
  Model()->stateStep = 1;
  Frames(1);
  EXPECT_EQ(Model()->stateStep, 1);
  Shared().previewDirty |= 2;
  Frames(1);
  EXPECT_EQ(Model()->stateStep, 0);
  EXPECT_EQ(Played(), (std::vector<int>{30}));
}

TEST_F(TechniqueModelTest, StepIdsNoTechniqueHasEndTheList) {
  LearnFilled(0);
  const uint8_t* chain = GetChainByIndex(0);
  SetStep(0, 1, 200);
  Open();
  EXPECT_EQ(Played(), (std::vector<int>{chain[0] - 1}));
}

}  // namespace
