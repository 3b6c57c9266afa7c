// The event manager over a scenario text: the starts from outside, the
// watches, the queued label, skipping, the result list, the saved variables
// and the scenario without its file.
#include "flow/CMEventMngImp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EventFakes.h"
#include "core/CMBitStream.h"
#include "flow/CMEventSceneSet.h"
#include "flow/CMProcMngImp.h"

namespace {

// Entries 1..5 each record what they were handed; @6 is a scene object's
// label, @7 the skip label, @8 a label that is defined nowhere's neighbour.
const char kScenario[] =
    "6 1 1\n6 2 2\n6 3 3\n6 4 4\n6 5 5\n%n20 = 5\n10\n"
    "@1\n%n11 = %n10+1\n10\n"
    "@2\n%n12 = %n0\n10\n"
    "@3\n%n13 = %n0\n10\n"
    "@4\n10\n"
    "@5\n%n14 = %n0\n10\n"
    "@6\n%n15 = 66\n10\n"
    "@7\n%n16 = 77\n10\n";

// The fixture adds nothing to EventWorld; it only groups these tests under their own name. In the
// tests N(i) reads back the script variable n<i>, and each scenario label writes its own variable,
// so the variable that changed tells which label ran.
class EventMng : public EventWorld {};

TEST_F(EventMng, CreationRunsTheTopAndTheStartsHandTheirValues) {
  CMEventMng* mng = Make(kScenario);
  ASSERT_NE(mng, nullptr);
  EXPECT_EQ(N(20), 5) << "the top ran at creation";
  EXPECT_EQ(mng->Update(), 1) << "the top ended with command 10";
  // A start stores its value at once but runs nothing: n10 is 20 before the Update, and only the
  // Update runs entry 1, where label 1 computes n11 = 20 + 1 = 21.
  mng->StartScenario(20);
  EXPECT_EQ(N(10), 20);
  EXPECT_EQ(mng->Update(), 1);
  EXPECT_EQ(N(11), 21);
  EXPECT_EQ(mng->GetProgress(), 20);
  // Sub and area starts hand their value over in n0, not n10. Entry 2 copies it to n12 and entry 5
  // to n14, so the progress in n10 survives both.
  mng->StartSubEntry(7);
  mng->Update();
  EXPECT_EQ(N(0), 7);
  EXPECT_EQ(N(12), 7);
  mng->StartAreaEntry(9);
  mng->Update();
  EXPECT_EQ(N(14), 9);
  mng->SetProgress(-3);
  EXPECT_EQ(mng->GetProgress(), -3) << "n10 is signed";
}

TEST_F(EventMng, TalkToAnUnknownIdStartsEntryThreeAndAKnownOneItsLabel) {
  CMEventMng* mng = Make(kScenario);
  EXPECT_TRUE(mng->TalkToObject(41)) << "without a scene set";
  mng->Update();
  EXPECT_EQ(N(13), 41);
  Script()->CreateSceneSet();
  // The slot number 5, the id 44 and the label 6 all differ, so the talk can only succeed by
  // searching for the id. The null actor shows that the lookup needs no live object.
  Script()->GetSceneSet()->actors[5].BindActor(44, nullptr);
  Script()->GetSceneSet()->actors[5].SetLabel(6);
  EXPECT_TRUE(mng->TalkToObject(44));
  mng->Update();
  EXPECT_EQ(N(15), 66);
  EXPECT_EQ(N(13), 41) << "entry 3 did not run again";
  // Id 45 is bound to nothing, so even with a scene set present the talk falls back to entry 3,
  // which copies n0 into n13.
  EXPECT_TRUE(mng->TalkToObject(45));
  mng->Update();
  EXPECT_EQ(N(13), 45);
}

TEST_F(EventMng, SkipNeedsALabelAboveZeroAndClearsIt) {
  CMEventMng* mng = Make(kScenario);
  EXPECT_FALSE(mng->CanSkip());
  // The label is compared as a signed number: -1 must not count as set, which a plain test against
  // zero would let through.
  Script()->skipLabel = -1;
  EXPECT_FALSE(mng->CanSkip());
  Script()->skipLabel = 7;
  ASSERT_TRUE(mng->CanSkip());
  EXPECT_TRUE(mng->Skip());
  EXPECT_EQ(Script()->skipLabel, 0);
  EXPECT_FALSE(mng->CanSkip());
  mng->Update();
  EXPECT_EQ(N(16), 77);
  // Skip moves the label into entry 6 before clearing skipLabel, so the following Update runs
  // label 7 and sets n16.
  EXPECT_EQ(Script()->GetEntry(6), 7);
}

TEST_F(EventMng, CollectListReturnsTheCountTheEntryLeftEvenZero) {
  CMEventMng* mng = Make(kScenario);
  CMEventListEntry out[32] = {};
  EXPECT_EQ(mng->CollectList(out), 0);
  Script()->resultCount = 2;
  Script()->resultList[0] = {3, 0x01020304u};
  Script()->resultList[1] = {9, 77u};
  EXPECT_EQ(mng->CollectList(out), 2);
  EXPECT_EQ(out[0].kind, 3);
  EXPECT_EQ(out[0].value, 0x01020304u);
  EXPECT_EQ(out[1].kind, 9);
  EXPECT_EQ(out[1].value, 77u);
  // The returned count is not limited to the array size, so a caller may not use it alone as the
  // bound of a loop over out.
  Script()->resultCount = 40;
  EXPECT_EQ(mng->CollectList(out), 40) << "the count as left; only 32 are copied";
}

TEST_F(EventMng, WatchedActorsDeadInOneStepAreHandledOnePerCallLowestFirst) {
  auto* mng = static_cast<CMEventMngImp*>(Make(kScenario));
  Script()->CreateSceneSet();
  CTValObjStandIn a("a"), b("b");
  auto& watched = Script()->GetSceneSet()->actors[3];
  watched.BindActor(30, &b);
  // The order of the slots decides, not the order of the calls or names: b sits in slot 2 and is
  // handled before a in slot 5.
  mng->SetWatchedActor(2, &b);
  mng->SetWatchedActor(5, &a);
  EXPECT_FALSE(mng->CheckWatches()) << "nobody is dead";
  a.dead = b.dead = true;
  EXPECT_TRUE(mng->CheckWatches());
  EXPECT_EQ(mng->GetWatchedActor(2), nullptr);
  EXPECT_EQ(mng->GetWatchedActor(5), &a) << "the second one waits for the next call";
  EXPECT_TRUE(mng->CheckWatches());
  EXPECT_EQ(mng->GetWatchedActor(5), nullptr);
  EXPECT_FALSE(mng->CheckWatches());
  EXPECT_EQ(watched.GetActor(), &b) << "a scene object without the death watch keeps its actor";
}

TEST_F(EventMng, NoPlayerOrADeadPlayerStartsNothingEvenWithTheFlagWatched) {
  CMEventMng* mng = Make(kScenario);
  // The flag watch is armed and its flag is set, so the player's state is all that can hold it
  // back in the first two checks. Neither refusal uses up the label.
  Script()->watchFlag = 12;
  Script()->watchFlagLabel = 6;
  flags.bits[12] = true;
  player->dead = true;
  EXPECT_FALSE(mng->CheckWatches());
  DestroyPlayerStandIn();
  EXPECT_FALSE(mng->CheckWatches());
  EXPECT_EQ(Script()->watchFlagLabel, 6);
  player = CreatePlayerStandIn();
  // With a living player the check moves label 6 from the watch into entry 0 and zeroes the watch,
  // so it fires once. The check itself only prepares the entry; StartTriggered and then Update run
  // it.
  EXPECT_TRUE(mng->CheckWatches());
  EXPECT_EQ(Script()->watchFlagLabel, 0);
  EXPECT_EQ(Script()->GetEntry(0), 6);
  EXPECT_TRUE(mng->StartTriggered());
  mng->Update();
  EXPECT_EQ(N(15), 66);
}

TEST_F(EventMng, AQueuedLabelWaitsThroughAFightAndIsCutTo16Bits) {
  CMEventMng* mng = Make(kScenario);
  // 0x10006 has a bit above the low 16, so the cut leaves 0x0006, which is label 6. The full value
  // has to stay in queuedLabel until the fight is over.
  Script()->queuedLabel = 0x10006;
  field.activeEnemies = true;
  EXPECT_FALSE(mng->CheckQueuedEvent());
  EXPECT_FALSE(mng->CheckQueuedEvent());
  EXPECT_EQ(Script()->queuedLabel, 0x10006) << "untouched during the fight";
  field.activeEnemies = false;
  EXPECT_TRUE(mng->CheckQueuedEvent());
  EXPECT_EQ(Script()->queuedLabel, 0);
  EXPECT_EQ(Script()->GetEntry(0), 6);
  EXPECT_FALSE(mng->CheckQueuedEvent());
  mng->StartQueued();
  mng->Update();
  EXPECT_EQ(N(15), 66);
}

// The variables as a save image holds them: n low byte first, then b, then c.
std::vector<uint8_t> HandMadeBlock() {
  // The layout is 60 n of two bytes (0 to 119), 256 b of one byte (120 to 375) and 512 c of one
  // byte (376 to 887), 888 in all. So n10 starts at 2 * 10 = 20. The values mark both ends of each
  // range and the signs.
  std::vector<uint8_t> block(888, 0);
  block[0] = 0x34;  // n0 = 0x1234
  block[1] = 0x12;
  block[20] = 0xFE;  // n10 = -2
  block[21] = 0xFF;
  block[119] = 0x80;  // n59 = -32768
  block[120] = 1;     // b0
  block[375] = 1;     // b255
  block[376] = 0x7F;  // c0 = 127
  block[887] = 0x80;  // c511 = -128
  return block;
}

TEST_F(EventMng, VersionSixReads376BytesAndKeepsCVersionSevenReads888) {
  CMEventMng* mng = Make(kScenario);
  std::vector<uint8_t> block = HandMadeBlock();
  // The block holds 127 for c0, so a 5 that survives the load proves that c was left alone.
  Script()->SetVariable("c0", 5);
  CMBitReader r6;
  // The reader ends after n and b, 120 + 256 = 376 bytes, so a load that went on into c would
  // overrun.
  r6.Init(block.data(), 376);
  mng->LoadState(6, &r6);
  EXPECT_FALSE(r6.Overrun());
  EXPECT_EQ(r6.BytesLoaded(), 376u);
  EXPECT_EQ(N(0), 0x1234);
  EXPECT_EQ(N(10), -2);
  EXPECT_EQ(N(59), -32768);
  EXPECT_EQ(Script()->GetVariable('b', 0), 1);
  EXPECT_EQ(Script()->GetVariable('b', 255), 1);
  EXPECT_EQ(Script()->GetVariable('c', 0), 5) << "version 6 has no c";
  CMBitReader r7;
  r7.Init(block.data(), 888);
  mng->LoadState(7, &r7);
  EXPECT_EQ(r7.BytesLoaded(), 888u);
  EXPECT_EQ(Script()->GetVariable('c', 0), 127);
  EXPECT_EQ(Script()->GetVariable('c', 511), -128);

  // The filler 0xEE occurs nowhere in the block, so a byte that SaveState failed to write would
  // show up in the comparison.
  std::vector<uint8_t> saved(888, 0xEE);
  CMBitWriter w;
  w.Init(saved.data(), 888);
  mng->SaveState(&w);
  EXPECT_EQ(w.Flush(), 888u);
  EXPECT_EQ(saved, block) << "save after load is bit-exact";
}

TEST_F(EventMng, AShortStreamLoadsNothingWhateverTheVersion) {
  CMEventMng* mng = Make(kScenario);
  std::vector<uint8_t> block = HandMadeBlock();
  // Versions below 7 take the 376-byte layout and the rest the 888-byte one, unknown numbers
  // included. Each stream is one byte short of its layout.
  for (uint32_t version : {0u, 6u, 7u, 99u}) {
    // The block holds 0 for n3 and 0x1234 for n0, so a partial load would change both. The load
    // must be all or nothing.
    Script()->SetVariable("n3", 9);
    CMBitReader r;
    r.Init(block.data(), version >= 7 ? 887 : 375);
    mng->LoadState(version, &r);
    EXPECT_EQ(N(3), 9) << version;
    EXPECT_NE(N(0), 0x1234) << version;
  }
}

TEST_F(EventMng, ClearVariablesClearsNBAndC) {
  CMEventMng* mng = Make(kScenario);
  Script()->SetVariable("n59", 3);
  Script()->SetVariable("b7", 1);
  Script()->SetVariable("c100", -4);
  Script()->SetVariable("l2", 8);
  mng->ClearVariables();
  EXPECT_EQ(N(59), 0);
  EXPECT_EQ(Script()->GetVariable('b', 7), 0);
  EXPECT_EQ(Script()->GetVariable('c', 100), 0);
  EXPECT_EQ(Script()->GetVariable('l', 2), 8) << "l is not saved and not cleared";
}

TEST_F(EventMng, AnEntryThatRunsOffTheEndCountsAsEnded) {
  CMEventMng* mng = Make("6 1 1\n10\n@1\n%n11 = 4\n");
  mng->StartScenario(1);
  EXPECT_EQ(mng->Update(), 1) << "no command 10 after the assignment";
  EXPECT_EQ(N(11), 4);
  // An entry without a label is no error: it ends in its first Update with the same result as a
  // finished one.
  mng->StartSubEntry(3);  // entry 2 names no label
  EXPECT_EQ(mng->Update(), 1);
}

TEST_F(EventMng, WithoutTheFileTheScenarioIsEmptyAndEveryStartEnds) {
  // The missing file is reported on stderr with its path, yet Create still builds a manager with a
  // script, so callers need no special case.
  testing::internal::CaptureStderr();
  CMEventMng::Create();
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("\"dvdtest/event.sc1\""), std::string::npos) << said;
  CMEventMng* mng = GetEventMng();
  ASSERT_NE(mng, nullptr);
  ASSERT_NE(mng->GetScript(), nullptr);
  mng->StartScenario(0);
  EXPECT_EQ(mng->Update(), 1);
  EXPECT_FALSE(mng->CheckTriggers(false));
  // True means that the talk was accepted, not that a script ran; here entry 3 has no label and
  // the next Update just ends.
  EXPECT_TRUE(mng->TalkToObject(3));
  EXPECT_EQ(mng->Update(), 1);
}

TEST_F(EventMng, CreateReadsTheScenarioFromTheDisc) {
  std::string text = scripttext::Make(kScenario);
  uitest::TheWorld().Write("dvdtest/event.sc1", std::vector<uint8_t>(text.begin(), text.end()));
  CMEventMng::Create();
  // The file goes away before any entry is started, so the text must have been read whole in
  // Create. Removing it ahead of the assertions also keeps it from the other tests if one fails.
  std::filesystem::remove(uitest::TheWorld().usrdir + "/dvdtest/event.sc1");
  ASSERT_TRUE(CMEventMng::Exists());
  EXPECT_EQ(N(20), 5);
  GetEventMng()->StartScenario(20);
  GetEventMng()->Update();
  EXPECT_EQ(N(11), 21);
  CMEventMng::Destroy();
  EXPECT_FALSE(CMEventMng::Exists());
  EXPECT_EQ(GetEventMng(), nullptr);
}

}  // namespace

namespace {

// Global because it has to outlive the processes that write to it: the host is already deleted
// when its entries are compared.
std::vector<std::string> g_hostLog;

// A host that owns the event manager and runs its Update inside Exec, as the
// game host does; the scenario's entry 1 switches to the title (19 4).
class SwitchingHost : public CMProc {
 public:
  SwitchingHost() {
    std::string text = scripttext::Make("6 1 1\n10\n@1\n19 4\n%n11 = 3\n10\n");
    CMEventMng::CreateFromText(text.data(), static_cast<uint32_t>(text.size()));
    GetEventMng()->StartScenario(0);
  }
  // Deleting the host destroys the event manager too. If the switch happened inside Update, the
  // manager would vanish beneath its own running script.
  ~SwitchingHost() override {
    g_hostLog.push_back("host delete");
    CMEventMng::Destroy();
  }
  uint32_t Exec() override {
    // The script asks for the switch with 19 4 and carries on: n11 becomes 3 and command 10 gives
    // the code 1. Both reach the log only if the manager outlives the call.
    uint8_t code = GetEventMng()->Update();
    // Still here: the switch waits for the end of this call.
    g_hostLog.push_back("host exec " + std::to_string(code) + " n11 " +
                        std::to_string(GetEventMng()->GetScript()->GetVariable('n', 11)));
    return 0;
  }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
};

class TitleStub : public CMProc {
 public:
  TitleStub() { g_hostLog.push_back("title new"); }
  uint32_t Exec() override { return g_hostLog.push_back("title exec"), 0; }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
};

TEST_F(EventMng, AProcessSwitchInsideTheHostsExecWaitsForItsEnd) {
  // OverrideFactory returns the factory it replaces. Both are kept and put back at the end, since
  // the overrides would otherwise outlast this test.
  CMProcFactoryFn savedHost =
      CMProcMngImp::OverrideFactory(12, [](CMProcMngImp&) -> CMProc* { return new SwitchingHost; });
  CMProcFactoryFn savedTitle = CMProcMngImp::OverrideFactory(4, [](CMProcMngImp&) -> CMProc* { return new TitleStub; });
  g_hostLog.clear();
  CMProcMng::Create();
  auto* procs = static_cast<CMProcMngImp*>(GetProcMng());
  procs->ChangeProcess(12);
  procs->Step();
  // One Step covers it all in this order: Exec returns, the host is deleted, then the title is
  // built. The title does not run until the next Step.
  EXPECT_EQ(g_hostLog, (std::vector<std::string>{"host exec 1 n11 3", "host delete", "title new"}));
  EXPECT_EQ(procs->GetCurrentId(), 4);
  EXPECT_FALSE(CMEventMng::Exists());
  procs->Draw();
  procs->EndFrame();
  procs->FlipFrame();
  procs->Step();
  EXPECT_EQ(g_hostLog.back(), "title exec");
  CMProcMng::Destroy();
  CMProcMngImp::OverrideFactory(12, savedHost);
  CMProcMngImp::OverrideFactory(4, savedTitle);
}

}  // namespace
