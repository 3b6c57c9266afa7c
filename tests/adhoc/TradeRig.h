// Two consoles trading over the fake air: each has its own link, exchange
// and a console stand-in (techniques, a save that takes a chosen number of
// frames and ends with a chosen result, the stick, the suspend state). The
// pages' frame duties run as the pages run them; a player function acts
// where a page would take input.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adhoc/TradeExchange.h"
#include "tests/adhoc/AdhocLinkRig.h"
#include "tests/adhoc/RunUntil.h"

namespace tradetest {

using linktest::kFrameUs;

struct SaveStandIn {
  int32_t frames = 1;
  std::deque<int32_t> results;  // per save started; -1 saved (the default)
  int32_t left = -1;            // frames to go, -1 idle
  int32_t result = 999;         // what a poll reads once ended; 999 before any
  std::array<int32_t, 256> pending{}, last{};
  int32_t started = 0;
};

class TradeConsole : public TradeEnv {
 public:
  std::string name;
  linktest::LinkSide ls;  // link, session and notices
  std::unique_ptr<TradeExchange> ex;
  std::array<uint8_t, 8> offers{};
  bool hasOffers = false;
  int32_t mode = 0, focus = 0;
  std::vector<int32_t> requests;
  std::array<int32_t, 256> copies{}, chains{};
  std::vector<int32_t> badIds;  // ids outside 1..169 that reached the techniques
  SaveStandIn save;
  bool suspending = false, stick = true, powerLockHeld = false;
  bool closeFlag = false, begun = false, closed = false, finished = false, quitting = false;
  TradeOutcome outcome = TradeOutcome::kNone;
  std::vector<std::string> log;
  bool messageHidden = true;
  std::function<void(TradeConsole&)> player;
  std::vector<int32_t> modes;  // each mode change, in order
  std::vector<int32_t> pairsAtMode;  // executed pairs at each change

  void Make(hostadhoc::Stack* stack, bool host) {
    name = host ? "A" : "B";
    ls.Make(stack, host);
    AdhocLinkEnv e;
    e.session = [this] { return ls.side.s.get(); };
    e.destroySession = [this] { ls.side.s.reset(); };
    e.language = [] { return 1; };
    e.notice = [this](int32_t code, int32_t frames) { ls.side.notices.SetNetNotice(code, frames); };
    e.postValue = [this](int32_t) { return begun && !closed ? ex->PostValue() : 0u; };
    e.applyPair = [this](int32_t, uint32_t, uint32_t other) {
      if (begun && !closed) ex->ApplyPeer(other);
    };
    ls.link = std::make_unique<AdhocLink>(e);
    ls.link->Start();
    ex = std::make_unique<TradeExchange>(this);
  }
  // Offers as page 35 adds them.
  void Offer(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids)
      for (int k = 0; k < 3; ++k)
        if (offers[static_cast<size_t>(2 + k)] == 0) {
          offers[static_cast<size_t>(2 + k)] = static_cast<uint8_t>(id);
          break;
        }
  }
  void Step() {
    ++ls.frame;
    if (ls.side.s && !begun) ls.side.Drive();  // the connection pages are gone once group 12 opens
    ls.link->Update();
    if (begun && !closed) {
      const bool input = ex->WatchFrame(TradeLinkLost(ls.side.s.get()), !stick);
      if (!closed) {
        ex->ConfirmPageFrame(messageHidden);
        ex->MessagePageFrame(messageHidden);
        messageHidden = !ex->MessageShowFrame();
        if (input && player && !quitting) player(*this);
      }
    }
    if (ls.side.notices.Tick() == 14 && closeFlag) closed = true;
    if (closed && begun && !finished) {
      finished = true;
      outcome = ex->Finish();
      hasOffers = false;
      powerLockHeld = false;
    }
    if (save.left > 0 && --save.left == 0) {
      save.left = -1;
      save.result = save.results.empty() ? -1 : save.results.front();
      if (!save.results.empty()) save.results.pop_front();
      if (save.result < 0) save.last = save.pending;
    }
  }

  // TradeEnv.
  uint8_t* Offers() override { return hasOffers ? offers.data() : nullptr; }
  void CreateOffers() override { hasOffers = true, offers = {}; }
  int32_t Mode() override { return mode; }
  void SetMode(int32_t m) override {
    if (m != mode) modes.push_back(m), pairsAtMode.push_back(ls.link->ExecutedPairs());
    mode = m;
  }
  void MoveFocus(int32_t page) override { focus = page; }
  void PostRequest(int32_t n) override { requests.push_back(n); }
  int32_t TechniqueCount(int32_t id) override { return id >= 0 && id < 256 ? copies[static_cast<size_t>(id)] : 0; }
  int32_t TechniqueInChains(int32_t id) override { return id >= 0 && id < 256 ? chains[static_cast<size_t>(id)] : 0; }
  bool RemoveTechnique(int32_t id) override {
    if (id < 1 || id > kTradeMaxId) return badIds.push_back(id), false;
    if (copies[static_cast<size_t>(id)] == 0) return false;
    --copies[static_cast<size_t>(id)];
    return true;
  }
  bool GiveTechnique(int32_t id) override {
    if (id < 1 || id > kTradeMaxId) return badIds.push_back(id), false;
    if (copies[static_cast<size_t>(id)] >= kTradeMaxCopies) return false;
    ++copies[static_cast<size_t>(id)];
    return true;
  }
  void StartSave() override {
    ++save.started;
    save.pending = copies;
    save.left = save.frames;
    save.result = 0;
  }
  int32_t PollSave() override { return save.result; }
  void RefreshSaveImage() override {}
  void DestroySaveManager() override {}
  bool Suspending() override { return suspending; }
  void SetPowerLock(bool allowSuspend) override { powerLockHeld = !allowSuspend; }
  void StartLink() override { ls.link->StartExchange(); }
  bool LinkPresent() override { return ls.side.s != nullptr; }
  bool LinkTerminated() override { return ls.link->IsTerminated(); }
  void Disconnect() override { ls.link->Disconnect(); }
  bool StickInserted() override { return stick; }
  void Notice(int32_t code, int32_t frames) override { ls.side.notices.SetNetNotice(code, frames); }
  void SetNoticeCloses() override { closeFlag = true; }
  void CloseMenu() override { closed = true; }
  void QuitMenu() override { quitting = true; }
  std::string PeerName() override { return name == "A" ? "Gil" : "Hana"; }
  void Log(const std::string& line) override { log.push_back(line); }
};

// The usual player: declares ready once it has offered, agrees when asked.
inline void Agreeing(TradeConsole& c) {
  if (c.mode == 31 && c.offers[2] != 0) c.ex->DeclareReady();
  if (c.mode == 33) c.ex->Agree(true);
}

// Two consoles on one air; a test that runs several exchanges from fresh
// makes one a case.
struct Duo {
  Duo() { adhoc::ResetGroupCounterForTest(); }
  void Pair(const hostadhoc::FaultPlan& faults = {}) {
    a.Make(air.AddStack(faults), true);
    b.Make(air.AddStack(faults), false);
    for (TradeConsole* c : {&a, &b}) {
      for (int id = 1; id <= kTradeMaxId; ++id) c->copies[static_cast<size_t>(id)] = 3;
      c->save.last = c->copies;
      c->player = Agreeing;
    }
  }
  // Paired, with the one-for-one offer most trades make: A's 5 for B's 7.
  void PairFiveForSeven() {
    Pair();
    a.Offer({5});
    b.Offer({7});
  }
  void Frame() {
    air.Run(1, kFrameUs);
    for (TradeConsole* c : {&a, &b}) {
      c->Step();
      if (!c->begun && c->ls.link->IsConnected()) {
        c->begun = true;
        std::array<uint8_t, 8> chosen = c->offers;
        c->ex->Begin();
        c->offers = chosen;  // the test's offers stand for page 35's choices
      }
    }
  }
  template <typename F>
  int RunUntil(F done, int limit) {
    return adhoctest::RunUntil([this] { Frame(); }, done, limit);
  }
  bool BothClosed() const { return a.finished && b.finished; }
  int RunToClose(int limit = 4000) { return RunUntil([this] { return BothClosed(); }, limit); }

  hostadhoc::FakeAir air;
  TradeConsole a, b;
};

class TradeRig : public ::testing::Test, public Duo {
 protected:
  void SetUp() override { CreateVersusProfile(); }
  void TearDown() override { FreeVersusProfile(); }
};

}  // namespace tradetest
