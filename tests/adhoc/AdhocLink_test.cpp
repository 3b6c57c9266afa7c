#include <bit>
#include <cstring>
#include <string>

#include "tests/adhoc/AdhocLinkRig.h"

namespace {

using namespace linktest;
using adhoc::LinkMessage;
using adhoc::LinkRecord;

LinkRecord Sample() {
  LinkRecord r;
  r.Ack() = 41, r.Base() = 42, r.Count() = 3;
  for (int i = 0; i < 3; ++i) r.SetSlot(i, LinkMessage{0xC0DE0000u + static_cast<uint32_t>(i), 0x2041, -5, 77});
  r.Sequence() = 0x1234;
  r.Check() = static_cast<uint32_t>(adhoc::CountRecordBits(r));
  return r;
}

// The record as the table lays it out: little-endian words, the slot's value
// then buttons, stick x, stick y.
TEST(AdhocLinkRecord, BytesAndCheck) {
  LinkRecord r;
  r.Ack() = 0x01020304, r.Base() = 5, r.Count() = 1;
  r.SetSlot(0, LinkMessage{0xAABBCCDD, 0x1234, -1, 2});
  r.Sequence() = 9;
  r.Check() = static_cast<uint32_t>(adhoc::CountRecordBits(r));
  uint8_t b[adhoc::kLinkRecordSize];
  r.ToBytes(b);
  const uint8_t head[] = {4, 3, 2, 1, 5, 0, 0, 0, 1, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 0x34, 0x12, 0xFF, 0x02};
  EXPECT_EQ(std::memcmp(b, head, sizeof head), 0);
  EXPECT_EQ(b[92], 9);
  // 5 + 2 + 1 (words 0..2), 20 + 5 + 8 + 1 (slot 0), 2 (sequence).
  EXPECT_EQ(r.Check(), 44u);
  EXPECT_EQ(b[96], 44);
  EXPECT_EQ(LinkRecord::FromBytes(b).w, r.w);
  EXPECT_EQ(LinkRecord::FromBytes(b).Slot(0), (LinkMessage{0xAABBCCDD, 0x1234, -1, 2}));
}

TEST(AdhocLinkRecord, AnyOneBitFlippedInWords0To23IsRejected) {
  const LinkRecord good = Sample();
  ASSERT_TRUE(adhoc::RecordChecks(good));
  for (int word = 0; word < 24; ++word)
    for (int bit = 0; bit < 32; ++bit) {
      LinkRecord r = good;
      r.w[static_cast<size_t>(word)] ^= 1u << bit;
      EXPECT_FALSE(adhoc::RecordChecks(r)) << "word " << word << " bit " << bit;
    }
}

TEST(AdhocLinkRecord, PairTableTakesANumberOnceAndRefusesWhenFull) {
  adhoc::LinkPairTable t;
  adhoc::ClearPairs(&t);
  for (uint32_t n = 1; n <= adhoc::kLinkPairs; ++n) ASSERT_TRUE(adhoc::StorePair(&t, n, false, LinkMessage{n, 1, 0, 0}));
  EXPECT_TRUE(adhoc::StorePair(&t, 7, true, LinkMessage{70, 2, 0, 0})) << "the entry numbered 7 takes it";
  EXPECT_FALSE(adhoc::StorePair(&t, 21, true, LinkMessage{}));
  EXPECT_EQ(adhoc::CountWholePairs(t), 1);
}

// The window trim by the peer's ack, and the peer values it must not trust.
TEST(AdhocLinkRecord, ReceiveAndTrim) {
  struct Case {
    const char* what;
    uint32_t peerAck, peerBase, peerCount;
    int32_t taken, nextIn;
    uint32_t base, count, firstValue;
  } cases[] = {
      {"nothing acknowledged", 4, 0, 0, 0, 1, 5, 4, 105},
      {"two acknowledged: the last two slots move up", 6, 0, 0, 0, 1, 7, 2, 107},
      {"all acknowledged", 8, 0, 0, 0, 1, 9, 0, 0},
      {"peer messages 1..3 taken", 4, 1, 3, 3, 4, 5, 4, 105},
      {"a count above ten reads ten slots", 4, 1, 0xFFFFFFFF, 10, 11, 5, 4, 105},
      {"an ack past what was sent trims nothing", 9, 0, 0, 0, 1, 5, 4, 105},
      {"an old ack of a late record trims nothing", 2, 0, 0, 0, 1, 5, 4, 105},
      {"an ack far out trims nothing", 0x80000000u, 0, 0, 0, 1, 5, 4, 105},
  };
  for (const Case& c : cases) {
    adhoc::LinkPairTable t;
    adhoc::ClearPairs(&t);
    LinkRecord local;
    local.Base() = 5, local.Count() = 4;
    for (int i = 0; i < 4; ++i) local.SetSlot(i, LinkMessage{105u + static_cast<uint32_t>(i), 0, 0, 0});
    LinkRecord peer;
    peer.Ack() = c.peerAck, peer.Base() = c.peerBase, peer.Count() = c.peerCount;
    for (int i = 0; i < 10; ++i) peer.SetSlot(i, LinkMessage{static_cast<uint32_t>(i + 1), 0, 0, 0});
    int32_t nextIn = 1;
    EXPECT_EQ(adhoc::ReceiveMessages(&t, &local, peer, &nextIn), c.taken) << c.what;
    EXPECT_EQ(nextIn, c.nextIn) << c.what;
    EXPECT_EQ(local.Ack(), static_cast<uint32_t>(c.nextIn - 1)) << c.what;
    EXPECT_EQ(local.Base(), c.base) << c.what;
    EXPECT_EQ(local.Count(), c.count) << c.what;
    if (c.count) {
      EXPECT_EQ(local.Slot(0).value, c.firstValue) << c.what;
    }
  }
}

TEST(AdhocLinkPost, TheEleventhUnacknowledgedPostIsRefused) {
  AdhocLink link{AdhocLinkEnv{}};
  link.Start();
  link.StartExchange();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(link.PostMessage(0, 0, 0, static_cast<uint32_t>(i)), 1) << i;
  EXPECT_EQ(link.PostMessage(0, 0, 0, 10), 0);
  EXPECT_EQ(link.NextOut(), 11);
  EXPECT_EQ(link.Record(0)->Count(), 10u);
  link.Stop();
}

TEST(AdhocLinkPost, WithoutASessionTheLinkAnswersAsTerminated) {
  AdhocLink link{AdhocLinkEnv{}};
  EXPECT_TRUE(link.IsTerminated());
  EXPECT_TRUE(link.IsHost());
  EXPECT_FALSE(link.IsConnected());
  link.Update();  // nothing to do
  EXPECT_EQ(link.PostMessage(0, 0, 0, 0), 0) << "no records before Start";
}

TEST_F(LinkRig, LossReorderAndJitterKeepBothConsolesInStep) {
  hostadhoc::FaultPlan f;
  f.loss = 0.05, f.delayMinUs = 0, f.delayMaxUs = 40000, f.seed = 7;
  Pair(f);
  ASSERT_GE(RunUntil([&] { return BothConnected(); }, 4000), 0);
  for (int i = 0; i < 1000; ++i) Frame();
  EXPECT_GT(host.hashes.size(), 500u);
  EXPECT_GT(guest.hashes.size(), 500u);
  EXPECT_LE(std::max(host.hashes.size(), guest.hashes.size()) - std::min(host.hashes.size(), guest.hashes.size()), 4u);
  EXPECT_TRUE(SameHashes());
  EXPECT_TRUE(host.link->IsConnected() && guest.link->IsConnected());
}

TEST_F(LinkRig, NoPairRunsBeforeThreeAndPairFourFeedsThePads) {
  Pair();
  ASSERT_GE(RunUntil([&] { return BothConnected(); }, 4000), 0);
  for (int i = 0; i < 200 && host.applied.size() < 6; ++i) Frame();
  for (LinkSide* side : {&host, &guest}) {
    ASSERT_FALSE(side->wholeAtApply.empty());
    EXPECT_GE(side->wholeAtApply[0], 2) << "pairs 2 and 3 were whole when pair 1 ran";
  }
  ASSERT_GE(host.applied.size(), 6u);
  for (size_t i = 0; i < host.applied.size(); ++i) EXPECT_EQ(host.applied[i], static_cast<int32_t>(i + 1));
  // The clears of Start and StartExchange set 0; the first pad set with a
  // pair's buttons comes with pair 4.
  int32_t first = -1;
  for (const auto& p : host.pads)
    if (p.atExec > 0) {
      first = p.atExec;
      break;
    }
  EXPECT_EQ(first, 4);
}

TEST_F(LinkRig, ABadRecordIsIgnoredAndARepeatIsAppliedWithoutRefreshing) {
  startExchange = false;
  Pair();
  ASSERT_GE(RunUntil([&] { return BothConnected() && host.link->IsFresh(); }, 4000), 0);
  air.Cut();
  Frame();
  const LinkRecord peer = *host.link->Record(1);
  const int32_t stale = host.link->StaleCount();
  // The same sequence with another ack: taken as the peer record, still stale.
  LinkRecord repeat = peer;
  repeat.Ack() ^= 0x10;
  repeat.Check() = static_cast<uint32_t>(adhoc::CountRecordBits(repeat));
  uint8_t b[adhoc::kLinkRecordSize];
  repeat.ToBytes(b);
  host.link->TakeRecordForTest(b, sizeof b);
  Frame();
  EXPECT_EQ(host.link->Record(1)->Ack(), repeat.Ack());
  EXPECT_EQ(host.link->StaleCount(), stale + 1);
  // A flipped bit: the last good record stays.
  LinkRecord bad = repeat;
  bad.Sequence() += 1;
  bad.w[5] ^= 4;
  bad.ToBytes(b);
  host.link->TakeRecordForTest(b, sizeof b);
  Frame();
  EXPECT_EQ(host.link->Record(1)->w, repeat.w);
  EXPECT_EQ(host.link->StaleCount(), stale + 2);
  // A new sequence is fresh again.
  LinkRecord next = repeat;
  next.Sequence() += 1;
  next.Check() = static_cast<uint32_t>(adhoc::CountRecordBits(next));
  next.ToBytes(b);
  host.link->TakeRecordForTest(b, sizeof b);
  Frame();
  EXPECT_EQ(host.link->StaleCount(), 0);
  EXPECT_TRUE(host.link->IsFresh());
}

// A payload short of a whole record is not taken, even when what it leaves
// of the last record would pass the check: 96 bytes of a record whose
// sequence moved, its bits as many as before, the old check word in place.
TEST_F(LinkRig, OnlyAWholeRecordIsTaken) {
  startExchange = false;
  Pair();
  ASSERT_GE(RunUntil([&] { return BothConnected() && host.link->IsFresh(); }, 4000), 0);
  guest.muted = true;
  for (int i = 0; i < 10; ++i) Frame();  // what the guest had queued arrives
  const LinkRecord last = *host.link->Record(1);
  LinkRecord forged = last;
  const uint32_t seq = forged.Sequence();
  uint32_t moved = seq + 1;
  while (std::popcount(moved) != std::popcount(seq)) ++moved;
  forged.Sequence() = moved;
  ASSERT_EQ(adhoc::CountRecordBits(forged), adhoc::CountRecordBits(last));
  forged.Check() = last.Check();
  uint8_t body[adhoc::kLinkRecordSize];
  forged.ToBytes(body);
  for (int size : {96, 100}) {
    ASSERT_EQ(guest.side.s->QueueSend(0, body, size), 1);
    for (int i = 0; i < 6; ++i) Frame();
    if (size == 96) {
      EXPECT_EQ(host.link->Record(1)->Sequence(), seq) << "the short payload is dropped";
    } else {
      EXPECT_EQ(host.link->Record(1)->Sequence(), forged.Sequence()) << "the whole one is taken";
      EXPECT_TRUE(host.link->IsFresh());
    }
  }
}

// A peer whose link falls silent while its session stays: each 301 stale
// frames is one time-out that rebuilds the data group, and one more than the
// language's limit ends the link with notice 10.
class LinkTimeOuts : public LinkRig, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(LinkTimeOuts, StaleFramesCountTimeOutsByLanguage) {
  const auto [language, endsAt] = GetParam();
  Pair();
  host.language = language;
  ASSERT_GE(RunUntil([&] { return BothConnected() && host.link->IsFresh(); }, 4000), 0);
  guest.muted = true;
  bool rebuilt = false;
  int32_t seen = 0, frames = 0;
  for (int i = 0; i < 301 * 6 + 4000 && host.side.s; ++i, ++frames) {
    Frame();
    if (host.side.s && host.side.s->GetState() == adhoc::kGameRetryConnect) rebuilt = true;
    seen = std::max(seen, host.link->TimeOuts());
    if (host.side.notices.Code() == 10) break;
  }
  EXPECT_TRUE(rebuilt) << "the first time-out rebuilds the data group";
  EXPECT_EQ(seen, endsAt);
  EXPECT_GE(frames, 301 * endsAt) << "stale frames stop while the data group is rebuilt";
  EXPECT_EQ(host.side.notices.Code(), 10);
  // The session then ends and the link stops with it.
  ASSERT_GE(RunUntil([&] { return !host.side.s; }, 600), 0);
  EXPECT_FALSE(host.link->IsActive());
  EXPECT_TRUE(host.link->IsTerminated());
}

INSTANTIATE_TEST_SUITE_P(Languages, LinkTimeOuts, ::testing::Values(std::pair{1, 2}, std::pair{0, 4}));

}  // namespace

namespace {

bool Showed(const NetNotices& n, int32_t code) {
  for (int32_t c : n.History())
    if (c == code) return true;
  return false;
}

// A cut at each of the first records in turn, healed after five seconds or
// never: both consoles agree on every pair both ran, and either both go on
// in step after the heal or both end with notice 10.
class LinkCuts : public LinkRig, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(LinkCuts, BothAgreeOrBothShowNotice10) {
  const auto [at, heals] = GetParam();
  hostadhoc::FaultPlan cut;
  cut.cutKind = hostadhoc::FaultPlan::CutKind::kDatagram;
  cut.cutAt = static_cast<uint64_t>(at);
  cut.cutLenUs = heals ? 5000000 : -1;
  host.Make(air.AddStack(cut), true);
  guest.Make(air.AddStack(), false);
  const auto ended = [](const LinkSide& s) { return Showed(s.side.notices, 10) || !s.side.s; };
  for (int i = 0; i < 301 * 5 + 4000 && !(ended(host) && ended(guest)); ++i) Frame();
  EXPECT_TRUE(SameHashes());
  const size_t gap = std::max(host.hashes.size(), guest.hashes.size()) - std::min(host.hashes.size(), guest.hashes.size());
  if (Showed(host.side.notices, 10) || Showed(guest.side.notices, 10)) {
    EXPECT_TRUE(Showed(host.side.notices, 10) && Showed(guest.side.notices, 10)) << "notice 10 on one side alone";
    EXPECT_LE(gap, 3u);
  } else {
    EXPECT_TRUE(heals) << "a cut for ever ends the link";
    EXPECT_GT(host.hashes.size(), 300u) << "the pairs go on after the heal";
    EXPECT_LE(gap, 4u);
  }
}

INSTANTIATE_TEST_SUITE_P(FirstRecords, LinkCuts, ::testing::Combine(::testing::Range(1, 41), ::testing::Bool()));

}  // namespace
