// The ad-hoc link test: a link that never connects keeps it waiting, the
// selection wraps without ending it, and only the peer's record does.
#include "flow/COComMainProc.h"

#include <gtest/gtest.h>

#include <memory>

#include "flow/CMMenuLinks.h"
#include "flow/MenuLinksStandIn.h"
#include "tests/flow/MenuPagesWorld.h"
#include "ui/CMWindowMng.h"

namespace titletest {
namespace {

class ComMain : public MenuPagesWorld {
 protected:
  uint32_t Press(CMProc* p, uint16_t buttons) {
    Script({}, 1);
    GetPadMng()->Update();
    Script({{1, buttons}}, 1);
    return Step(p);
  }
};

TEST_F(ComMain, WaitsForTheLinkAndEndsOnlyOnThePeersRecord) {
  MenuStandIn& s = GetMenuStandIn();
  GetProcMng()->SetAreaId(0);
  auto p = std::make_unique<COComMainProcImp>();
  EXPECT_NE(GetWindowMng(), nullptr);
  EXPECT_EQ(Step(p.get()), 0u);
  EXPECT_EQ(s.log.Text(), "AdhocStart");
  // The stand-in link never connects by itself.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Press(p.get(), i % 2 ? kPadUp : kPadDown), 0u);
  EXPECT_EQ(p->GetStep(), COComMainProcImp::kWaitConnection);

  MenuPages().adhocConnects = true;
  Step(p.get());
  EXPECT_EQ(p->GetStep(), COComMainProcImp::kConnected);
  EXPECT_EQ(p->GetSelection(), 0);
  struct Move {
    uint16_t button;
    int32_t selection;
  } moves[] = {{kPadUp, 1}, {kPadUp, 0}, {kPadDown, 1}, {kPadDown, 0}, {kPadDown, 1}, {kPadConfirm, 1}};
  for (const Move& m : moves) {
    EXPECT_EQ(Press(p.get(), m.button), 0u) << "the selection never ends the test";
    EXPECT_EQ(p->GetSelection(), m.selection);
  }
  EXPECT_EQ(GetProcMng()->GetAreaId(), 0);
  VtgContext* ctx = uitest::TheWorld().ctx;
  VtgContext__BeginFrame(ctx);
  p->DrawDebug(ctx);
  VtgContext__EndFrame(ctx);

  MenuPages().adhocFresh = true;  // a valid record from the peer
  EXPECT_EQ(Step(p.get()), 1u);
  EXPECT_EQ(GetProcMng()->GetAreaId(), COComMainProcImp::kArea);
  VtgContext__BeginFrame(ctx);
  p->DrawDebug(ctx);
  VtgContext__EndFrame(ctx);
  p.reset();
  EXPECT_EQ(GetWindowMng(), nullptr);
  EXPECT_EQ(GetSoundMng(), nullptr);
}

// The link's answers as the process reads them: it waits for a connection,
// then for the first record from the peer.
struct LinkAnswers {
  static inline bool connected = false, fresh = false;
};

TEST_F(ComMain, WaitsForTheLinkThenForItsFirstRecord) {
  CMMenuLinks links;
  links.adhocStart = [] {};
  links.adhocIsConnected = [] { return LinkAnswers::connected; };
  links.adhocIsFresh = [] { return LinkAnswers::connected && LinkAnswers::fresh; };
  links.adhocDisconnect = [] { LinkAnswers::connected = LinkAnswers::fresh = false; };
  BindMenuLinks(WithMenuPages(links));
  LinkAnswers::connected = LinkAnswers::fresh = false;
  auto p = std::make_unique<COComMainProcImp>();
  for (int i = 0; i < 30; ++i) EXPECT_EQ(Step(p.get()), 0u);
  EXPECT_EQ(p->GetStep(), COComMainProcImp::kWaitConnection) << "it never connects by itself";
  LinkAnswers::connected = true;
  Step(p.get());
  EXPECT_EQ(p->GetStep(), COComMainProcImp::kConnected);
  EXPECT_EQ(Step(p.get()), 0u);
  LinkAnswers::fresh = true;
  EXPECT_EQ(Step(p.get()), 1u);
  links.adhocDisconnect();
  BindMenuLinks(WithMenuPages({}));
}

}  // namespace
}  // namespace titletest
