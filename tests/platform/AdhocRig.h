// Two backends behind one test rig, so one conformance suite runs on both:
// the fake air, and real loopback sockets on a random base port with a clock
// the rig moves.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Adhoc.h"
#include "tests/common/PortBlock.h"

namespace adhoctest {

using hostadhoc::Address;
using hostadhoc::Stack;

// Gives the tests one way to drive several ad-hoc stacks without real time passing. A Rig makes
// stacks through its backend, wraps each in a Node whose handlers log every event with the rig's
// time, and moves all of them on with Step. Until, Pair and Match are built on that: they step the
// clock until an event shows up in a log. Add must come before StartMatching, as it initialises
// the stack.
inline constexpr char kProduct[] = "QTUA52732";
// 20 ms a step, so 50 steps make a second.
inline constexpr uint64_t kStepUs = 20000;

// Control events leave from and data empty.
struct Event {
  int kind;  // 0 control, 1 matching
  int event;
  Address from{};
  std::vector<uint8_t> data;
  uint64_t at = 0;  // the rig's clock when it was raised
};

struct Node {
  // Borrowed: the backend in the derived rig owns the stack.
  Stack* stack = nullptr;
  std::vector<Event> events;
  int matchingId = 0;

  bool Has(int kind, int event) const {
    for (const Event& e : events)
      if (e.kind == kind && e.event == event) return true;
    return false;
  }
  // Returns the first match. The pointer goes into the vector, so it holds only until another
  // event is logged or the log is cleared.
  const Event* Find(int kind, int event) const {
    for (const Event& e : events)
      if (e.kind == kind && e.event == event) return &e;
    return nullptr;
  }
  int Count(int kind, int event) const {
    int n = 0;
    for (const Event& e : events) n += e.kind == kind && e.event == event;
    return n;
  }
};

class Rig {
 public:
  virtual ~Rig() = default;
  // Null with a reason when the backend cannot make one more.
  virtual Stack* Make(const hostadhoc::FaultPlan& faults, std::string* error) = 0;
  virtual void Step() = 0;
  virtual uint64_t Now() const = 0;

  Node* Add(const std::string& product = kProduct, const hostadhoc::FaultPlan& faults = {}) {
    std::string error;
    Stack* s = Make(faults, &error);
    if (!s) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    // Nodes are held by pointer because the handlers capture their address, which must not change
    // when the vector grows.
    nodes_.push_back(std::make_unique<Node>());
    Node* n = nodes_.back().get();
    n->stack = s;
    EXPECT_EQ(s->NetInit(), 0);
    EXPECT_EQ(s->CtlInit(product), 0);
    EXPECT_GT(s->AddHandler([this, n](int ev, int32_t) { n->events.push_back({0, ev, {}, {}, Now()}); }), 0);
    return n;
  }

  void StartMatching(Node* n, int mode, const hostadhoc::MatchingParams& base = {}) {
    // Copied so that only the mode differs from what the caller asked for.
    hostadhoc::MatchingParams p = base;
    p.mode = mode;
    ASSERT_EQ(n->stack->MatchingInit(), 0);
    // The payload is copied into the event, which is read long after the callback has returned.
    n->matchingId = n->stack->MatchingCreate(p, [this, n](int, int ev, const Address& from, int len, const uint8_t* d) {
      n->events.push_back({1, ev, from, std::vector<uint8_t>(d, d + len), Now()});
    });
    ASSERT_GT(n->matchingId, 0);
    const uint8_t hello[] = {'h', 'i'};
    ASSERT_EQ(n->stack->MatchingStart(n->matchingId, hello, 2), 0);
  }

  // Steps until pred holds; false after `limitUs` of the rig's clock.
  template <typename Pred>
  bool Until(Pred pred, uint64_t limitUs = 10000000) {
    const uint64_t end = Now() + limitUs;
    // The predicate is tested before each step and once more after the last, so an event raised by
    // the final step still counts.
    while (Now() < end) {
      if (pred()) return true;
      Step();
    }
    return pred();
  }

  // A creates a group, B scans for it and joins; false when a step failed.
  bool Pair(Node* a, Node* b, uint64_t limitUs = 10000000) {
    if (a->stack->Create("VMABCDEF") != 0) return false;
    if (!Until([&] { return a->Has(0, hostadhoc::kCtlConnected); }, limitUs)) return false;
    // Under loss a scan can end without having heard a beacon, so it is repeated up to five times.
    // The log is cleared each time, or the last scan's completion would be taken for the new
    // one's.
    for (int tries = 0; tries < 5; ++tries) {
      b->events.clear();
      if (b->stack->Scan() != 0) return false;
      if (!Until([&] { return b->Has(0, hostadhoc::kCtlScanComplete); }, limitUs)) return false;
      hostadhoc::ScanRecord rec;
      int n = 0;
      b->stack->GetScanInfo(&rec, 1, &n);
      if (n == 1)
        return b->stack->Join(rec) == 0 && Until([&] { return b->Has(0, hostadhoc::kCtlConnected); }, limitUs);
    }
    return false;
  }

  // Both start matching; B asks, A accepts; false unless both are established.
  bool Match(Node* a, Node* b, const hostadhoc::MatchingParams& p = {}, uint64_t limitUs = 30000000) {
    StartMatching(a, hostadhoc::kParent, p);
    StartMatching(b, hostadhoc::kChild, p);
    // The same call means a request from the child and, further down, an acceptance from the
    // parent.
    if (b->stack->MatchingSelectTarget(b->matchingId, a->stack->OwnAddress(), nullptr, 0) != 0) return false;
    if (!Until([&] { return a->Has(1, hostadhoc::kRequest); }, limitUs)) return false;
    if (a->stack->MatchingSelectTarget(a->matchingId, b->stack->OwnAddress(), nullptr, 0) != 0) return false;
    return Until([&] { return a->Has(1, hostadhoc::kEstablished) && b->Has(1, hostadhoc::kEstablished); }, limitUs);
  }

 protected:
  // A base class member outlives those of the derived rig, so the stacks are gone before the nodes
  // their handlers write to.
  std::vector<std::unique_ptr<Node>> nodes_;
};

class AirRig : public Rig {
 public:
  Stack* Make(const hostadhoc::FaultPlan& faults, std::string* error) override {
    Stack* s = air_.AddStack(faults);
    // Callers may pass no error string.
    if (!s && error) *error = "no free slot";
    return s;
  }
  void Step() override { air_.Run(1, kStepUs); }
  uint64_t Now() const override { return air_.Now(); }
  hostadhoc::FakeAir& Air() { return air_; }

 private:
  hostadhoc::FakeAir air_;
};

class LoopbackRig : public Rig {
 public:
  LoopbackRig() {
    // One base port for the whole rig, so that its stacks find each other.
    base_ = testutil::ReservePortBlock();
  }
  Stack* Make(const hostadhoc::FaultPlan& faults, std::string* error) override {
    hostadhoc::LoopbackConfig c;
    c.basePort = base_;
    // The last byte counts the stacks, which gives each its own address.
    c.address = {0x02, 0x00, 0x00, 0x33, 0x44, static_cast<uint8_t>(stacks_.size() + 1)};
    c.faults = faults;
    // Reads the rig's own clock through this, so time moves for the stacks only in Step.
    c.clockUs = [this] { return now_; };
    auto s = hostadhoc::OpenLoopback(c, error);
    if (!s) return nullptr;
    stacks_.push_back(std::move(s));
    return stacks_.back().get();
  }
  void Step() override {
    // All stacks are pumped at the same time value before the clock moves on.
    for (auto& s : stacks_) s->Pump();
    now_ += kStepUs;
  }
  uint64_t Now() const override { return now_; }
  uint16_t Base() const { return base_; }

 private:
  uint16_t base_;
  uint64_t now_ = 0;
  // Declared after the clock and so destroyed before it, as the stacks hold a function that reads
  // it.
  std::vector<std::unique_ptr<Stack>> stacks_;
};

// Copies exactly eight bytes and adds no terminator, so the text must have at least eight.
inline void Name(char (&out)[8], const char* text) { std::memcpy(out, text, 8); }

// A fault plan from its text, which the test expects to parse.
inline hostadhoc::FaultPlan Faults(const std::string& text) {
  hostadhoc::FaultPlan f;
  std::string error;
  EXPECT_TRUE(hostadhoc::ParseFaults(text, &f, &error)) << error;
  return f;
}

}  // namespace adhoctest
