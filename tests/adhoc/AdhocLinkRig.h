// Two consoles' links over the fake air: each side's session is driven as
// the connection pages drive it, its pad is a fixed pseudo-random script, and
// once both are connected both start the message exchange.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "adhoc/CMAdhocLink.h"
#include "tests/adhoc/AdhocSessionRig.h"
#include "tests/adhoc/RunUntil.h"

namespace linktest {

using sessiontest::kFrameUs;

struct LinkSide {
  sessiontest::Side side;
  std::unique_ptr<AdhocLink> link;
  int language = 1;
  uint32_t frame = 0;
  bool muted = false;  // the session runs, the link sends nothing
  std::vector<uint32_t> hashes;  // hashes[n - 1]: after n pairs
  struct PadSet {
    int32_t atExec;
    int kind;
    uint16_t buttons;
  };
  std::vector<PadSet> pads;
  std::vector<int32_t> applied;
  std::vector<int32_t> wholeAtApply;  // whole pairs left in the table as each ran
  // Set before Make: replaces the link's neighbours the test cares about.
  std::function<void(AdhocLinkEnv&)> adjust;

  void Make(hostadhoc::Stack* stack, bool host) {
    side.Make(stack, host);
    AdhocLinkEnv e;
    e.session = [this] { return side.s.get(); };
    e.destroySession = [this] { side.s.reset(); };
    e.language = [this] { return language; };
    e.localPad = [this] {
      const uint32_t h = (frame + 1) * 2654435761u ^ (side.host ? 0x5A5A5A5Au : 0x3C3C3C3Cu);
      return adhoc::LinkMessage{0, static_cast<uint16_t>(h >> 7 & 0x3FFF), static_cast<int8_t>(h >> 3),
                                static_cast<int8_t>(h >> 19)};
    };
    e.remotePad = [this](int kind, uint16_t buttons, int8_t, int8_t) {
      pads.push_back({link->NextExec(), kind, buttons});
    };
    e.notice = [this](int32_t code, int32_t frames) { side.notices.SetNetNotice(code, frames); };
    e.postValue = [this](int32_t n) { return static_cast<uint32_t>(n) * 7u + (side.host ? 1000u : 2000u); };
    e.applyPair = [this](int32_t n, uint32_t, uint32_t) {
      applied.push_back(n);
      wholeAtApply.push_back(link->CountPairs());
    };
    if (adjust) adjust(e);
    link = std::make_unique<AdhocLink>(e);
    link->Start();
  }
  void Step() {
    ++frame;
    if (side.s) side.Drive();
    if (muted) {
      if (side.s) side.s->Update();
    } else {
      link->Update();
    }
    side.notices.Tick();
    if (link->ExecutedPairs() > static_cast<int32_t>(hashes.size())) hashes.push_back(link->PairHash());
  }
};

class LinkRig : public sessiontest::FreshVersusTest {
 protected:
  void Pair(const hostadhoc::FaultPlan& faults = {}) {
    host.Make(air.AddStack(faults), true);
    guest.Make(air.AddStack(faults), false);
  }
  void Frame() {
    air.Run(1, kFrameUs);
    host.Step();
    guest.Step();
    for (LinkSide* s : {&host, &guest})
      if (s->link->IsConnected() && s->link->NextExec() == 0 && startExchange) s->link->StartExchange();
  }
  template <typename F>
  int RunUntil(F done, int limit) {
    return adhoctest::RunUntil([this] { Frame(); }, done, limit);
  }
  bool BothConnected() const { return host.link->IsConnected() && guest.link->IsConnected(); }
  // Pair counts both reached give the same hashes.
  ::testing::AssertionResult SameHashes() const {
    const size_t n = std::min(host.hashes.size(), guest.hashes.size());
    for (size_t i = 0; i < n; ++i)
      if (host.hashes[i] != guest.hashes[i]) return ::testing::AssertionFailure() << "pair " << i + 1 << " differs";
    return ::testing::AssertionSuccess();
  }

  hostadhoc::FakeAir air;
  LinkSide host, guest;
  bool startExchange = true;
};

}  // namespace linktest
