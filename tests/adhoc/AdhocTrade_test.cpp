#include <algorithm>

#include "tests/adhoc/TradeRig.h"

namespace {

using namespace tradetest;

// Per technique, the copies of both consoles add up to the six they started
// with, in memory and in the last save.
::testing::AssertionResult Conserved(const TradeConsole& a, const TradeConsole& b) {
  for (int id = 1; id <= kTradeMaxId; ++id) {
    const size_t i = static_cast<size_t>(id);
    if (a.copies[i] + b.copies[i] != 6)
      return ::testing::AssertionFailure() << "id " << id << " in memory: " << a.copies[i] << " + " << b.copies[i];
    if (a.save.last[i] + b.save.last[i] != 6)
      return ::testing::AssertionFailure() << "id " << id << " saved: " << a.save.last[i] << " + " << b.save.last[i];
  }
  if (!a.badIds.empty() || !b.badIds.empty()) return ::testing::AssertionFailure() << "a bad id reached the techniques";
  return ::testing::AssertionSuccess();
}

bool Untouched(const TradeConsole& c) {
  for (int id = 1; id <= kTradeMaxId; ++id)
    if (c.copies[static_cast<size_t>(id)] != 3 || c.save.last[static_cast<size_t>(id)] != 3) return false;
  return true;
}

bool Saw(const TradeConsole& c, int32_t mode) { return std::count(c.modes.begin(), c.modes.end(), mode) > 0; }

TEST_F(TradeRig, BothTradeSaveAndClose) {
  Pair();
  a.Offer({5, 9});
  b.Offer({7});
  ASSERT_GE(RunToClose(), 0);
  for (TradeConsole* c : {&a, &b}) {
    EXPECT_EQ(c->outcome, TradeOutcome::kComplete) << c->name;
    EXPECT_EQ((std::vector<int32_t>(c->modes.begin(), c->modes.end())),
              (std::vector<int32_t>{31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41}))
        << c->name;
    EXPECT_TRUE(c->log.empty());
  }
  EXPECT_EQ(a.copies[5], 2);
  EXPECT_EQ(a.copies[9], 2);
  EXPECT_EQ(a.copies[7], 4);
  EXPECT_EQ(b.copies[5], 4);
  EXPECT_EQ(b.copies[9], 4);
  EXPECT_EQ(b.copies[7], 2);
  EXPECT_EQ(a.save.last, a.copies);
  EXPECT_EQ(b.save.last, b.copies);
  // An empty peer slot gives nothing, not the reward numbered 75.
  EXPECT_EQ(a.copies[0], 0);
  EXPECT_EQ(a.save.started, 1);
  EXPECT_TRUE(Conserved(a, b));
}

TEST_F(TradeRig, ReadyHoldsForThirtyPairsBeforeConfirmation) {
  PairFiveForSeven();
  ASSERT_GE(RunUntil([&] { return Saw(a, 33) && Saw(b, 33); }, 2000), 0);
  for (TradeConsole* c : {&a, &b}) {
    const auto at = [&](int32_t m) {
      return c->pairsAtMode[static_cast<size_t>(std::find(c->modes.begin(), c->modes.end(), m) - c->modes.begin())];
    };
    EXPECT_GE(at(33) - at(32), 30) << c->name;
  }
}

TEST_F(TradeRig, NoOfferCannotDeclareReady) {
  Pair();
  b.Offer({7});
  int refused = 0;
  a.player = [&](TradeConsole& c) {
    if (c.mode == 31) refused += !c.ex->DeclareReady();
  };
  RunUntil([] { return false; }, 1500);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(a.mode, 31);
  EXPECT_EQ(b.mode, 32) << "the peer waits in ready while this one offers nothing";
}

// The other console says no after this one said yes: back to choosing, with
// the broken-off message for 120 frames.
TEST_F(TradeRig, PeerSaysNoAfterYes) {
  PairFiveForSeven();
  b.player = [](TradeConsole& c) {
    if (c.mode == 31 && !Saw(c, 33)) c.ex->DeclareReady();
    if (c.mode == 33) c.ex->Agree(false);
  };
  a.player = [](TradeConsole& c) {
    if (c.mode == 31 && !Saw(c, 33)) c.ex->DeclareReady();
    if (c.mode == 33) c.ex->Agree(true);
  };
  ASSERT_GE(RunUntil([&] { return Saw(a, 34) && a.mode == 31; }, 3000), 0);
  EXPECT_EQ(a.ex->GetTradeStep(), 1);
  EXPECT_GE(a.ex->GetTradeTimer(), 118);
  EXPECT_EQ(a.focus, 36);
  EXPECT_EQ(b.mode, 31);
  EXPECT_TRUE(Untouched(a));
  EXPECT_TRUE(Untouched(b));
}

// Save failures: the notice names the cause, the trade leaves memory on this
// side (999 too), and the peer that saved undoes its side on seeing 42.
TEST_F(TradeRig, FailedSavesReturnTheTechniquesOnBothSides) {
  struct Case {
    int32_t result, notice;
  } cases[] = {{6, 23}, {3, 21}, {5, 21}, {4, 20}, {999, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Duo d;
    TradeConsole &a = d.a, &b = d.b;
    d.Pair();
    a.Offer({5});
    b.Offer({7, 8});
    a.save.frames = 20, a.save.results = {c.result};
    std::vector<int32_t> aNotices;
    ASSERT_GE(d.RunUntil(
                  [&] {
                    if (a.mode == 42 && a.ls.side.notices.Code() != 0) aNotices.push_back(a.ls.side.notices.Code());
                    return a.mode == 42;
                  },
                  3000),
              0);
    d.Frame();
    EXPECT_EQ(a.ls.side.notices.Code(), c.notice);
    EXPECT_EQ(a.ex->GetTradeStep(), 1);
    EXPECT_GE(a.ex->GetTradeTimer(), 118);
    EXPECT_EQ(a.copies[5], 3) << "returned in memory";
    EXPECT_EQ(a.copies[7], 3);
    ASSERT_GE(d.RunToClose(), 0);
    EXPECT_TRUE(Untouched(a));
    EXPECT_TRUE(Untouched(b));
    EXPECT_TRUE(Conserved(a, b));
    EXPECT_NE(a.outcome, TradeOutcome::kComplete);
    EXPECT_NE(b.outcome, TradeOutcome::kComplete);
  }
}

// One console agrees some frames after the other, as a loaded machine lets
// it: the one that agreed first reaches 36 first, and the other must still
// tell it 36 before it moves on, or each waits for a mode the other has
// already left.
TEST_F(TradeRig, AgreeingFramesApartStillTrades) {
  for (int lag : {0, 1, 2, 3, 4, 5, 8, 20, 61}) {
    SCOPED_TRACE("b agrees " + std::to_string(lag) + " frames after a");
    Duo d;
    TradeConsole &a = d.a, &b = d.b;
    d.PairFiveForSeven();
    int waited = 0;
    b.player = [&](TradeConsole& c) {
      if (c.mode == 31 && !Saw(c, 33)) c.ex->DeclareReady();
      if (c.mode == 33 && waited++ >= lag) c.ex->Agree(true);
    };
    ASSERT_GE(d.RunToClose(), 0) << "a stopped in " << a.mode << ", b in " << b.mode;
    EXPECT_EQ(a.outcome, TradeOutcome::kComplete);
    EXPECT_EQ(b.outcome, TradeOutcome::kComplete);
    EXPECT_EQ(a.copies[7], 4);
    EXPECT_EQ(b.copies[5], 4);
    EXPECT_TRUE(Conserved(a, b));
  }
}

// A save that ends within a frame must not let the peer's trailing 37s
// trade a second time.
TEST_F(TradeRig, QuickSaveTradesOnce) {
  PairFiveForSeven();
  a.save.frames = b.save.frames = 1;
  ASSERT_GE(RunToClose(), 0);
  EXPECT_EQ(a.copies[5], 2);
  EXPECT_EQ(a.copies[7], 4);
  EXPECT_EQ(a.save.started, 1);
  EXPECT_EQ(b.save.started, 1);
  EXPECT_EQ(a.outcome, TradeOutcome::kComplete);
  EXPECT_EQ(b.outcome, TradeOutcome::kComplete);
  EXPECT_TRUE(Conserved(a, b));
}

// Peer values that are no technique, or offers that cannot be met, refuse
// the trade whole: nothing moves on either console.
TEST_F(TradeRig, RefusedOffersTradeNothing) {
  struct Case {
    const char* what;
    std::vector<int32_t> bOffers;
    int32_t aCopies7;
  } cases[] = {
      {"id 170", {170}, 3},
      {"id 219 (money)", {7, 219}, 3},
      {"id 220 (iron)", {220}, 3},
      {"id 255", {7, 8, 255}, 3},
      {"own copy gone", {7}, 3},
      {"peer's copy would pass 99", {7}, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Duo d;
    TradeConsole &a = d.a, &b = d.b;
    d.Pair();
    a.Offer({5});
    for (int32_t id : c.bOffers) b.Offer({id});
    a.copies[7] = a.save.last[7] = c.aCopies7;
    if (std::string(c.what) == "own copy gone") a.chains[5] = 3;
    const auto aBefore = a.copies, bBefore = b.copies;
    ASSERT_GE(d.RunToClose(), 0);
    EXPECT_TRUE(a.badIds.empty());
    EXPECT_TRUE(b.badIds.empty());
    EXPECT_EQ(a.copies, aBefore);
    EXPECT_EQ(b.copies, bBefore);
    EXPECT_EQ(a.save.last, aBefore);
    EXPECT_EQ(b.save.last, bBefore);
    EXPECT_TRUE(Saw(a, 42) || Saw(b, 42));
  }
}

// A stick taken out after a successful save keeps the trade: the peer must
// not be told to undo.
TEST_F(TradeRig, StickRemovedAfterSaveKeepsTheTrade) {
  PairFiveForSeven();
  b.save.frames = 60;
  ASSERT_GE(RunUntil([&] { return a.mode == 39; }, 3000), 0);
  a.stick = false;
  ASSERT_GE(RunToClose(), 0);
  EXPECT_FALSE(Saw(a, 42));
  EXPECT_FALSE(Saw(b, 42));
  EXPECT_EQ(a.copies[7], 4);
  EXPECT_EQ(b.copies[5], 4);
  EXPECT_TRUE(Conserved(a, b));
}

// The peer dies while it still saves (its last report 38) and this console
// has saved (39): its stick may never get the trade, so this side undoes it
// and saves again; both sticks end as they began.
TEST_F(TradeRig, PeerLostWhileItSavesUndoesASavedSide) {
  PairFiveForSeven();
  b.save.frames = 100000;
  ASSERT_GE(RunUntil([&] { return a.mode == 39 && a.ex->ExchangeBusy(); }, 3000), 0);
  ASSERT_EQ(b.mode, 38);
  air.Cut();
  for (int i = 0; i < 4000 && !a.finished; ++i) {  // B is gone: only A runs
    air.Run(1, kFrameUs);
    a.Step();
  }
  ASSERT_TRUE(a.finished);
  EXPECT_TRUE(Saw(a, 42));
  EXPECT_EQ(a.save.started, 2) << "the trade's save, then the undo's";
  EXPECT_TRUE(Untouched(a));
  for (int id = 1; id <= kTradeMaxId; ++id) ASSERT_EQ(b.save.last[static_cast<size_t>(id)], 3) << "B never saved";
}

// B is gone while A waits in 32, and a process on slot 5 claims B's address
// with beacons and sends well-formed records in B's name: A refuses them
// all, so its link goes stale, times out with notice 10 and nothing moves.
TEST_F(TradeRig, AnImpostorInThePeersNameCannotKeepAStalledTradeAlive) {
  Pair();
  a.Offer({5});
  b.player = nullptr;  // B never declares ready
  ASSERT_GE(RunUntil([&] { return a.mode == 32 && a.ls.link->ExecutedPairs() > 10; }, 3000), 0);
  hostadhoc::Stack* stack = a.ls.side.stack;
  const hostadhoc::Address joiner = b.ls.side.stack->OwnAddress();
  const std::string who(reinterpret_cast<const char*>(joiner.data()), joiner.size());
  const std::string beacon = std::string("VKAH\x01\x01", 6) + who + '\x05' + "QTUA52732" + "VMABCDEF" + '\0';
  const uint64_t foreign = stack->GetCounters().foreign, refused = stack->GetCounters().badDropped;
  int frames = 0;
  for (uint32_t seq = 1; frames < 3000 && !a.finished; ++frames, ++seq) {
    adhoc::LinkRecord r;
    r.Ack() = seq - 1, r.Base() = seq, r.Count() = 10, r.Sequence() = seq;
    for (int k = 0; k < 10; ++k) r.SetSlot(k, adhoc::LinkMessage{0, 0, 0, 0});
    r.Check() = static_cast<uint32_t>(adhoc::CountRecordBits(r));
    std::string data = std::string("VKD\x01") + who + std::string("\x01\0", 2);
    const uint32_t head[2] = {8 + adhoc::kLinkRecordSize, seq};
    data.append(reinterpret_cast<const char*>(head), sizeof head);
    uint8_t bytes[adhoc::kLinkRecordSize];
    r.ToBytes(bytes);
    data.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    air.Inject(stack->Slot(), 0, 5, 0, reinterpret_cast<const uint8_t*>(beacon.data()), beacon.size());
    air.Inject(stack->Slot(), 3, 5, 2, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    air.Run(1, kFrameUs);
    a.Step();  // B is gone: only A runs
    if (frames == 599) {  // the session is still up: each forged beacon and record is refused
      EXPECT_EQ(stack->GetCounters().foreign, foreign) << "the beacons are this product's";
      EXPECT_EQ(stack->GetCounters().badDropped - refused, 1200u);
    }
  }
  const std::vector<int32_t>& notices = a.ls.side.notices.History();
  EXPECT_NE(std::find(notices.begin(), notices.end(), 10), notices.end()) << "the link timed out";
  EXPECT_TRUE(a.finished);
  EXPECT_TRUE(Untouched(a));
}

// One console fails while the other is still saving: the saving one
// remembers the 42 and undoes when its save ends, and saves again.
TEST_F(TradeRig, FailureWhilePeerSavesMakesThePeerUndo) {
  PairFiveForSeven();
  a.save.frames = 5, a.save.results = {3};
  b.save.frames = 300;
  ASSERT_GE(RunToClose(), 0);
  EXPECT_TRUE(Saw(b, 42));
  EXPECT_EQ(b.save.started, 2) << "the trade's save, then the undo's";
  EXPECT_TRUE(Untouched(a));
  EXPECT_TRUE(Untouched(b));
  EXPECT_TRUE(Conserved(a, b));
}

TEST_F(TradeRig, SuspendAtTheTransferTradesNothing) {
  PairFiveForSeven();
  a.player = [](TradeConsole& c) {
    Agreeing(c);
    if (c.mode == 37) c.suspending = true;
  };
  ASSERT_GE(RunToClose(), 0);
  EXPECT_FALSE(Saw(a, 38));
  EXPECT_EQ(a.copies[5], 3);
  EXPECT_EQ(a.copies[7], 3);
  EXPECT_EQ(a.save.started, 0);
  EXPECT_TRUE(Conserved(a, b)) << "the peer undoes on the 42";
}

TEST_F(TradeRig, StickRemovedWhileChoosingFails) {
  Pair();
  a.Offer({5});
  a.player = nullptr;
  ASSERT_GE(RunUntil([&] { return a.mode == 31; }, 600), 0);
  a.stick = false;
  Frame();
  EXPECT_EQ(a.mode, 42);
  EXPECT_EQ(a.ex->GetTradeStep(), 1);
  EXPECT_EQ(a.ex->GetTradeTimer(), 179);
  EXPECT_EQ(a.focus, 40);
}

// A step asked for as 91 while step 4 shows waits for step 4's time and is
// then step 1 for 240 frames.
TEST_F(TradeRig, StepNinetyFormWaitsForTheRunningMessage) {
  Pair();
  TradeExchange& ex = *a.ex;
  ex.SetTradeStep(4, true);
  ex.SetTradeTimer(30);
  ex.SetTradeStep(91, false);
  for (int i = 0; i < 29; ++i) ASSERT_TRUE(ex.MessageShowFrame());
  EXPECT_EQ(ex.GetTradeStep(), 4);
  EXPECT_FALSE(ex.MessageShowFrame());
  EXPECT_EQ(ex.GetTradeStep(), 1);
  EXPECT_EQ(ex.GetTradeTimer(), 240);
}

TEST_F(TradeRig, QuitClosesThroughTheNotice) {
  Pair();
  a.Offer({5});
  a.player = [](TradeConsole& c) {
    if (c.mode == 31) c.ex->Quit();
  };
  ASSERT_GE(RunUntil([&] { return a.finished; }, 600), 0);
  EXPECT_TRUE(a.closeFlag);
  const std::vector<int32_t>& shown = a.ls.side.notices.History();
  EXPECT_NE(std::find(shown.begin(), shown.end(), 14), shown.end());
  EXPECT_EQ(a.outcome, TradeOutcome::kNone);
}

}  // namespace

namespace {

using namespace tradetest;

enum class Held { kOriginal, kTraded, kOther };

// A console's copies are its own before the exchange or after its side of
// the trade (5 and 9 out and 7 in on A; the other way on B).
Held Holding(const std::array<int32_t, 256>& copies, bool isA) {
  std::array<int32_t, 256> traded{};
  for (int id = 1; id <= kTradeMaxId; ++id) traded[static_cast<size_t>(id)] = 3;
  const int32_t give = isA ? -1 : 1;
  traded[5] += give, traded[9] += give, traded[7] -= give;
  std::array<int32_t, 256> original{};
  for (int id = 1; id <= kTradeMaxId; ++id) original[static_cast<size_t>(id)] = 3;
  if (copies == original) return Held::kOriginal;
  if (copies == traded) return Held::kTraded;
  return Held::kOther;
}

struct CutCase {
  int32_t saveFrames, result;
  bool onA;
};

void Configure(Duo& d, const CutCase& c) {
  d.Pair();
  d.a.Offer({5, 9});
  d.b.Offer({7});
  TradeConsole& failing = c.onA ? d.a : d.b;
  d.a.save.frames = d.b.save.frames = c.saveFrames;
  failing.save.results = {c.result};
}

// The executed pairs from the first one in mode 36 to the last one before 41,
// on console A, in an uncut run.
std::pair<int32_t, int32_t> PairWindow(const CutCase& c) {
  Duo d;
  Configure(d, c);
  int32_t first = -1, last = -1;
  d.RunUntil(
      [&] {
        const int32_t n = d.a.ls.link->ExecutedPairs();
        if (first < 0 && (d.a.mode == 36 || d.b.mode == 36)) first = n;
        if (first >= 0 && d.a.mode != 41 && d.b.mode != 41 && !d.a.finished && !d.b.finished) last = n;
        return d.BothClosed();
      },
      6000);
  return {first, last};
}

TEST(TradeCuts, ACutAnywhereLosesOrDuplicatesNothingUnreported) {
  CreateVersusProfile();
  int uncertain = 0, runs = 0;
  for (int32_t frames : {1, 30, 300})
    for (int32_t result : {-1, 3, 6, 999})
      for (bool onA : {true, false}) {
        const CutCase c{frames, result, onA};
        const auto [first, last] = PairWindow(c);
        ASSERT_GT(first, 0);
        ASSERT_GE(last, first);
        for (int32_t at = first; at <= last; ++at) {
          SCOPED_TRACE(::testing::Message() << "save " << frames << " result " << result << (onA ? " on A" : " on B")
                                            << " cut at pair " << at);
          Duo d;
          Configure(d, c);
          bool cut = false;
          const int ran = d.RunUntil(
              [&] {
                if (!cut && d.a.ls.link->ExecutedPairs() >= at) d.air.Cut(), cut = true;
                return d.BothClosed();
              },
              8000);
          ASSERT_GE(ran, 0) << "both groups close";
          ++runs;
          ASSERT_TRUE(d.a.badIds.empty() && d.b.badIds.empty());
          const bool reported =
              d.a.outcome == TradeOutcome::kUncertain || d.b.outcome == TradeOutcome::kUncertain;
          uncertain += reported;
          for (const auto& [ca, cb, what] : {std::tuple{&d.a.copies, &d.b.copies, "in memory"},
                                             std::tuple{&d.a.save.last, &d.b.save.last, "saved"}}) {
            const Held ha = Holding(*ca, true), hb = Holding(*cb, false);
            ASSERT_NE(ha, Held::kOther) << what;
            ASSERT_NE(hb, Held::kOther) << what;
            if (ha != hb) {
              EXPECT_TRUE(reported) << "a silent imbalance " << what;
            }
          }
          if (reported) {
            const TradeConsole& u = d.a.outcome == TradeOutcome::kUncertain ? d.a : d.b;
            EXPECT_FALSE(u.log.empty()) << "an uncertain outcome is logged";
          }
        }
      }
  EXPECT_GT(runs, 0);
  EXPECT_LT(uncertain, runs) << "most cuts end clean";
  FreeVersusProfile();
}

}  // namespace
