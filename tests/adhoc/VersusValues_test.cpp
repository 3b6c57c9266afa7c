// The versus set-up's and match's message values: what each message carries,
// how both consoles store them, and two consoles over the fake air ending
// with mirrored profiles and hit points in step.
#include <array>
#include <cstring>

#include "adhoc/VersusValues.h"
#include "flow/CMMenuLinks.h"
#include "tests/adhoc/AdhocLinkRig.h"

namespace {

using namespace linktest;
using versus::Choice;

// Drives versus::Values and the free message functions from plain structs, first one console at a
// time with hand-written words, then two consoles joined by the rig. A Console holds the state,
// and its Env() hands Values callbacks that read and write that state directly, so a test changes
// a field and the next Post or Apply sees it. Each console keeps itself as side 0 and fighter 1,
// and the other as side 1 and fighter 2, so every value crosses over on its way between them.
Choice MakeChoice(uint8_t chain, uint8_t element, std::array<uint8_t, 10> steps) {
  Choice c;
  c.valid = true, c.chain = chain, c.element = element;
  std::memcpy(c.steps, steps.data(), 10);
  return c;
}

// One console's versus state: its profile, menu words, choice and fighters.
struct Console {
  // Bytes the tests rely on: 32 a float of hit points, 38 field, 39 time, 40 and 41 the elements
  // of sides 0 and 1, 42 and 43 their chains, 44 to 53 and 54 to 63 their ten steps. Side 1's last
  // step is the last byte, so the array can't be shorter.
  std::array<uint8_t, 64> profile{};
  bool host = false;
  uint32_t flags = 0;
  int32_t mode = 22;
  Choice choice;
  float hp[2] = {-1, -1};  // below 0: no fighter
  int32_t chains[2][10] = {};
  // Goes up once per fighter, so one hand-over of both chains counts 2.
  int32_t chainCalls = 0;
  int32_t heal = 0;
  std::vector<std::pair<int32_t, int32_t>> traced;

  // The callbacks capture this console's address, so it has to stay in place and outlive the
  // Values built from them.
  versus::Env Env() {
    versus::Env e;
    e.profile = [this] { return profile.data(); };
    e.isHost = [this] { return host; };
    e.testFlags = [this](uint32_t b) { return (flags & b) != 0; };
    e.mode = [this] { return mode; };
    e.choice = [this] { return choice; };
    // Fighters are numbered from 1 here, while the arrays start at 0. A negative value still lands
    // in v, but the false result marks the fighter as absent.
    e.fighterHp = [this](int32_t f, float* v) {
      *v = hp[f - 1];
      return hp[f - 1] >= 0;
    };
    e.setFighterHp = [this](int32_t f, float v) { hp[f - 1] = v; };
    e.setFighterChain = [this](int32_t f, const int32_t* c) {
      std::memcpy(chains[f - 1], c, sizeof chains[0]);
      ++chainCalls;
    };
    e.healCounter = [this] { return heal; };
    e.setHealCounter = [this](int32_t v) { heal = v; };
    e.traceHp = [this](int32_t a, int32_t b) { traced.emplace_back(a, b); };
    return e;
  }
};

// Message 1 packs the chain in its low byte, the element in the next and a bit per usable step
// from bit 16: steps 0, 1 and 4 to 9 give 0x3F3. Messages 2 to 4 carry the step bytes, earliest
// step highest.
TEST(VersusMessages, ChoiceWordsAsLaidOut) {
  const Choice c = MakeChoice(0x2A, 3, {5, 169, 170, 0, 9, 10, 11, 12, 13, 14});
  // Steps 0, 1, 4..9 hold techniques; 170 is no technique.
  EXPECT_EQ(versus::ChoiceMessage(c, 1), 0x03F3032Au);
  // The bytes travel unfiltered: 170 goes out as 0xAA although its bit in message 1 is clear.
  EXPECT_EQ(versus::ChoiceMessage(c, 2), 0x05A9AA00u);
  EXPECT_EQ(versus::ChoiceMessage(c, 3), 0x090A0B0Cu);
  EXPECT_EQ(versus::ChoiceMessage(c, 4), 0x0D0Eu);
  for (int32_t n : {1, 2, 3, 4}) EXPECT_EQ(versus::ChoiceMessage(Choice{}, n), 0u) << "no chain, message " << n;
}

// What the other console sends goes into the profile bounded.
TEST(VersusMessages, StoredFromAPeerBounded) {
  const struct {
    const char* what;
    uint32_t m1, m2, m3, m4;
    uint8_t element, chain;
    std::array<uint8_t, 10> steps;
  } cases[] = {
      {"sound chain", 0x0003022Au | 0xFu << 16, 0x01020304, 0x05060708, 0x0909, 2, 0x2A,
       {1, 2, 3, 4, 255, 255, 255, 255, 255, 255}},
      {"element above 4", 0x00000D07u | 1u << 16, 0x10000000, 0, 0, 0, 7, {16, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {"ids above 169", 0x03FF0000u | 0x00C8u, 0xAAFFA9C8, 0x01020304, 0xB0B1, 0, 0xC8,
       {255, 255, 169, 255, 1, 2, 3, 4, 255, 255}},
      {"unmarked steps stay empty", 0x00010000u, 0x07070707, 0x07070707, 0x0707, 0, 0,
       {7, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
  };
  // Message 1 goes in first because it says which of the later steps count. In the first case its
  // mask is 0xF, so steps 4 to 9 end as 255 whatever messages 3 and 4 bring. An element of 13
  // becomes 0, while a chain of 0xC8 is kept as sent.
  for (const auto& c : cases) {
    std::array<uint8_t, 64> p{};
    // A filler that is neither 0 nor 255 tells an untouched byte from one stored as empty.
    p.fill(0xEE);
    versus::StoreChoiceMessage(p.data(), 1, 1, c.m1);
    versus::StoreChoiceMessage(p.data(), 1, 2, c.m2);
    versus::StoreChoiceMessage(p.data(), 1, 3, c.m3);
    versus::StoreChoiceMessage(p.data(), 1, 4, c.m4);
    EXPECT_EQ(p[41], c.element) << c.what;
    EXPECT_EQ(p[43], c.chain) << c.what;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[54 + i], c.steps[static_cast<size_t>(i)]) << c.what << " step " << i;
    EXPECT_EQ(p[40], 0xEE) << c.what << ": side 0 untouched";
    EXPECT_EQ(p[44], 0xEE) << c.what;
  }
}

TEST(VersusMessages, FieldAndTimeOnlyFromTheCreatorInTheirModes) {
  Console guest;
  guest.profile[38] = 2, guest.profile[39] = 1;
  versus::Values v(guest.Env());
  const struct {
    int32_t mode;
    uint32_t value;
    uint8_t field, time;
  } cases[] = {
      {26, 0x0403, 2, 1}, {27, 0x0403, 4, 3}, {28, 0x0000, 4, 3}, {30, 0x0100, 1, 0},
      {30, 0x0502, 1, 2}, {30, 0x0004, 0, 2}, {30, 0xFFFF, 0, 2},
  };
  // The cases build on each other, as the profile isn't reset between them. The high byte is the
  // field and the low byte the time, each judged alone: 0x0502 leaves field 1 because 5 is out of
  // range, yet takes time 2; 0x0004 then takes field 0 and leaves time 2.
  for (const auto& c : cases) {
    guest.mode = c.mode;
    v.Apply(9, 0, c.value);
    EXPECT_EQ(guest.profile[38], c.field) << c.mode << " " << c.value;
    EXPECT_EQ(guest.profile[39], c.time) << c.mode << " " << c.value;
  }
  Console host;
  host.host = true, host.profile[38] = 3, host.profile[39] = 2;
  versus::Values hv(host.Env());
  // Number 7 lies past the four choice messages, so the word can carry field 3 and time 2 as
  // 0x0302.
  for (int32_t mode : {26, 27, 28, 29, 30}) {
    host.mode = mode;
    EXPECT_EQ(hv.Post(7), mode == 27 || mode == 30 ? 0x0302u : 0u) << mode;
    hv.Apply(7, 0, 0x0101);
    EXPECT_EQ(host.profile[38], 3) << "the creator keeps its own";
  }
  guest.mode = 27;
  EXPECT_EQ(v.Post(7), 0u) << "the joining console sends no choice";
  host.flags = kMenuFlagExchange;
  EXPECT_EQ(hv.Post(2), 0u);
}

TEST(VersusMatch, ChainsAtPairFourAndTheSmallerHitPoints) {
  Console c;
  c.flags = kMenuFlagVersusRunning;
  c.hp[0] = 120.7f, c.hp[1] = 95.2f;
  const uint8_t steps[20] = {5, 6, 255, 7, 0, 0, 0, 0, 0, 0, 170, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Fills both sides' steps at once, ten bytes each from byte 44.
  std::memcpy(c.profile.data() + 44, steps, 20);
  versus::Values v(c.Env());
  // The sender's own fighter is in the low half and the other in the high half, both with the
  // fraction cut off: 120.7 and 95.2 give 120 and 95.
  EXPECT_EQ(v.Post(1), 95u << 16 | 120u);
  // Zeros would empty both fighters if these pairs counted for hit points.
  for (int32_t n = 1; n <= 3; ++n) v.Apply(n, 0, 0);
  EXPECT_EQ(c.hp[0], 120.7f) << "no hit points taken before pair 5";
  EXPECT_EQ(c.chainCalls, 0);
  v.Apply(4, 0, 0);
  ASSERT_EQ(c.chainCalls, 2);
  // A chain entry is the step less one, and the first step that is no technique ends the chain: 5,
  // 6, 255, 7 gives 4, 5 and then -1, with the 7 dropped.
  const int32_t want1[10] = {4, 5, -1, -1, -1, -1, -1, -1, -1, -1};
  const int32_t want2[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  EXPECT_TRUE(std::equal(want1, want1 + 10, c.chains[0]));
  EXPECT_TRUE(std::equal(want2, want2 + 10, c.chains[1])) << "step 0 of 170 is no technique";
  float stored;
  std::memcpy(&stored, c.profile.data() + 32, 4);
  EXPECT_EQ(stored, 120.7f);
  // The other console sees this player at 100 and its own at 99.
  v.Apply(5, 0, 100u << 16 | 99u);
  EXPECT_EQ(c.hp[0], 100.0f);
  EXPECT_EQ(c.hp[1], 95.2f) << "its own is larger";
  // The halves cross over: the sender's low half, 50, is fighter 2 here, and its high half, 110,
  // is fighter 1, already lower at 100.
  v.Apply(6, 0, 110u << 16 | 50u);
  EXPECT_EQ(c.hp[0], 100.0f) << "never raised";
  EXPECT_EQ(c.hp[1], 50.0f);
  ASSERT_EQ(c.traced.size(), 6u);
  EXPECT_EQ(c.traced.back(), (std::pair<int32_t, int32_t>{100, 50}));
  // A fighter not there yet sends a half that lowers nothing.
  c.hp[1] = -1;
  EXPECT_EQ(v.Post(7), 0xFFFFu << 16 | 100u);
}

TEST(VersusMatch, AHealHoldsTheHitPointsForFourteenPairs) {
  Console c;
  c.flags = kMenuFlagVersusRunning;
  c.hp[0] = 80, c.hp[1] = 80;
  versus::Values v(c.Env());
  for (int32_t n = 1; n <= 10; ++n) v.Apply(n, 0, 0);
  // Pairs 5 to 10 brought zeros, so both fighters are filled again before the heal starts.
  c.hp[0] = 80, c.hp[1] = 80;
  // The counter runs down as pairs are applied: pairs 11 to 24 leave it above 0 and the hit points
  // held, and pair 25 brings it to 0 and is the first to lower them.
  c.heal = 15;
  int32_t n = 11;
  for (int32_t i = 0; i < 14; ++i, ++n) {
    v.Apply(n, 0, 10u << 16 | 20u);
    EXPECT_EQ(c.hp[0], 80.0f) << "pair " << i + 1 << " after the heal";
  }
  v.Apply(n, 0, 10u << 16 | 20u);
  EXPECT_EQ(c.heal, 0);
  EXPECT_EQ(c.hp[0], 10.0f);
  EXPECT_EQ(c.hp[1], 20.0f);
}

// Both consoles over the fake air: the set-up's first messages mirror the
// profiles, the creator's field and time reach the joiner in mode 27, and in
// the match both keep the same hit points.
class VersusOverTheAir : public LinkRig {
 protected:
  void Attach(LinkSide& side, Console& c, bool isHost) {
    c.host = isHost;
    side.adjust = [&c](AdhocLinkEnv& e) {
      // Both callbacks share one Values, so whatever it remembers between calls is common to
      // posting and applying.
      auto values = std::make_shared<versus::Values>(c.Env());
      e.postValue = [values](int32_t n) { return values->Post(n); };
      e.applyPair = [values](int32_t n, uint32_t own, uint32_t other) { values->Apply(n, own, other); };
    };
  }
  // The hooks are set on both sides before pairing, so that message 1 already comes from Values.
  void PairBoth(const hostadhoc::FaultPlan& faults = {}) {
    Attach(host, hc, true);
    Attach(guest, gc, false);
    Pair(faults);
  }
  Console hc, gc;
};

TEST_F(VersusOverTheAir, SetUpMirrorsBothSidesAndTheCreatorsChoice) {
  hc.choice = MakeChoice(12, 1, {3, 4, 5, 0, 0, 0, 0, 0, 0, 0});
  gc.choice = MakeChoice(40, 4, {150, 169, 1, 2, 3, 4, 5, 6, 7, 8});
  hostadhoc::FaultPlan faults;
  faults.loss = 0.05;
  PairBoth(faults);
  ASSERT_GE(RunUntil([&] { return host.link->NextExec() > 8 && guest.link->NextExec() > 8; }, 3000), 0);
  // One console's side 0 must equal the other's side 1 in element, chain and all ten steps, and
  // the reverse.
  const auto mirrored = [&] {
    for (int side = 0; side < 2; ++side) {
      const int other = 1 - side;
      if (hc.profile[40 + side] != gc.profile[40 + other] || hc.profile[42 + side] != gc.profile[42 + other]) return false;
      for (int i = 0; i < 10; ++i)
        if (hc.profile[44 + 10 * side + i] != gc.profile[44 + 10 * other + i]) return false;
    }
    return true;
  };
  EXPECT_TRUE(mirrored());
  EXPECT_EQ(hc.profile[40], 1);
  EXPECT_EQ(hc.profile[43], 40);
  EXPECT_EQ(gc.profile[57], 255) << "the creator's empty steps";
  EXPECT_EQ(gc.profile[44], 150);
  // The creator picks field 3 and time 2; the joiner follows in mode 27.
  hc.profile[38] = 3, hc.profile[39] = 2;
  // Starts the joiner on different values, so that a match can only come from the creator's
  // message.
  gc.profile[38] = 4, gc.profile[39] = 0;
  hc.mode = gc.mode = 27;
  const int32_t at = guest.link->NextExec();
  // Waits for several further pairs, since those already under way may have been posted before the
  // change.
  ASSERT_GE(RunUntil([&] { return guest.link->NextExec() > at + 6; }, 3000), 0);
  EXPECT_EQ(gc.profile[38], 3);
  EXPECT_EQ(gc.profile[39], 2);
  EXPECT_TRUE(mirrored()) << "later messages leave the choices alone";
}

TEST_F(VersusOverTheAir, TheMatchKeepsBothFightersInStep) {
  hc.flags = gc.flags = kMenuFlagVersusRunning;
  hc.hp[0] = 300, hc.hp[1] = 280;  // the creator's view: itself, the joiner
  gc.hp[0] = 250, gc.hp[1] = 290;  // the joiner's view: itself, the creator
  PairBoth();
  // Each fighter settles on the smaller of the two views: the creator's on min(300, 290) = 290,
  // the joiner's on min(250, 280) = 250.
  ASSERT_GE(RunUntil([&] { return host.link->NextExec() > 20 && guest.link->NextExec() > 20; }, 3000), 0);
  EXPECT_EQ(hc.hp[0], 290.0f);
  EXPECT_EQ(hc.hp[1], 250.0f);
  EXPECT_EQ(gc.hp[0], 250.0f);
  EXPECT_EQ(gc.hp[1], 290.0f);
  // A blow on the joiner's console reaches the creator's view of him.
  gc.hp[0] = 111.9f;
  const int32_t at = host.link->NextExec();
  // Leaves time for a round trip: 111.9 goes out as 111 and lowers the creator's view, whose 111
  // then comes back and lowers the joiner's own.
  ASSERT_GE(RunUntil([&] { return host.link->NextExec() > at + 12 && guest.link->NextExec() > at + 12; }, 3000), 0);
  EXPECT_EQ(hc.hp[1], 111.0f);
  EXPECT_EQ(gc.hp[0], 111.0f) << "both settle on the truncated value";
  EXPECT_EQ(hc.chainCalls, 2);
  EXPECT_EQ(gc.chainCalls, 2);
}

}  // namespace
