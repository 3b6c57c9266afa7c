/*
 * Runs two consoles against each other, exchange after exchange, and counts techniques that went
 * missing or doubled. RunTradeSoak opens a session and link on both, drives frames until both
 * close, then compares the blocks with copies taken at the start. In a frame, time and the stacks
 * move first, then each console steps: connection, link, pages, notice, save. The link calls into
 * the exchange for the value to post and with the value that came, and the exchange acts on the
 * console through TradeEnv. Blocks carry over to the next exchange, while sessions and links are
 * rebuilt.
 */
#include "adhoc/TradeSoak.h"

#include <memory>
#include <random>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/NetNotice.h"
#include "adhoc/TradeExchange.h"

namespace {

constexpr uint64_t kFrameUs = 16667;
constexpr int32_t kStartCopies = 20;
constexpr int64_t kExchangeFrames = 30000;  // one exchange, connection included
// A meeting that has not paired by then starts again from the connection
// screen: a lost matching datagram can leave both sides waiting.
constexpr int64_t kConnectFrames = 1800;

// One console: its block (in memory and as last saved), its session and link
// for the current exchange, and the exchange itself.
class SoakConsole : public TradeEnv {
 public:
  bool host = false;
  hostadhoc::Stack* stack = nullptr;
  // A save copies block to pending at its start and pending to saved at its end, so a change to
  // memory while a save runs is not in saved.
  std::array<uint8_t, kSoakBlockSize> block{}, saved{}, pending{};
  std::array<uint8_t, 8> offers{};
  bool hasOffers = false;
  int32_t mode = 0;
  NetNotices notices;
  std::unique_ptr<CMAdhocSession> session;
  std::unique_ptr<AdhocLink> link;
  TradeExchange ex{this};
  bool begun = false, closed = false, finished = false, closeFlag = false, hidden = true;
  TradeOutcome outcome = TradeOutcome::kNone;
  int32_t saveLeft = -1, saveResult = 999, saveFrames = 1;
  std::mt19937_64* rng = nullptr;

  // Builds a new session and link on the same stack. The block stays, and so does ex, which holds
  // the last exchange's results until Begin; readers of Kept check begun first.
  void Open() {
    notices.Reset();
    AdhocEnv env;
    env.stack = stack, env.notices = &notices, env.exchange = true;
    const char* name = host ? "Ada" : "Bo";
    for (int i = 0; name[i]; ++i) env.playerName[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(name[i]);
    session = std::make_unique<CMAdhocSession>(env, 1, 1, 2);
    AdhocLinkEnv e;
    // The callbacks look the session up at each call, because destroySession can empty the pointer
    // while the link lives on.
    e.session = [this] { return session.get(); };
    e.destroySession = [this] { session.reset(); };
    e.notice = [this](int32_t code, int32_t frames) { notices.SetNetNotice(code, frames); };
    e.postValue = [this](int32_t) { return begun && !closed ? ex.PostValue() : 0u; };
    e.applyPair = [this](int32_t, uint32_t, uint32_t other) {
      if (begun && !closed) ex.ApplyPeer(other);
    };
    link = std::make_unique<AdhocLink>(e);
    link->Start();
    begun = closed = finished = closeFlag = false, hidden = true;
    outcome = TradeOutcome::kNone;
    mode = 0;
  }
  void Close() {
    link.reset();
    session.reset();
    hasOffers = false;
  }
  // Plays the connection screen by the session's state: the host opens a group and accepts the
  // match, the other scans, joins the first find and asks for the match. Does nothing once the
  // exchange has begun.
  void Drive() {
    if (!session || begun) return;
    CMAdhocSession& s = *session;
    const int32_t st = s.GetState();
    if (host) {
      if (st == adhoc::kNon) s.Host();
      if (st == adhoc::kMatchingAccept && s.GetTransportState() == 4) s.AnswerMatch(true);
    } else {
      if (st == adhoc::kNon) s.Scan(false);
      if (st == adhoc::kScan && s.GetScanCount() > 0) s.Join(0);
      if (st == adhoc::kMatching && s.GetTransportState() == 3 && s.CandidateAt(0).status == 2) s.RequestMatch(0);
    }
  }
  // Up to three offers of techniques with a copy to spare.
  void Choose(int32_t n) {
    // A slot takes a random id only if the copies exceed the offers of that id already made: with
    // 2 copies a third offer fails, as 2 > 2 is false. After 64 misses the slot stays 0.
    for (int k = 0; k < n; ++k) {
      for (int tries = 0; tries < 64; ++tries) {
        const int32_t id = static_cast<int32_t>((*rng)() % kTradeMaxId) + 1;
        int32_t offered = 0;
        for (int j = 0; j < 3; ++j) offered += offers[static_cast<size_t>(2 + j)] == id;
        if (TechniqueCount(id) > offered) {
          offers[static_cast<size_t>(2 + k)] = static_cast<uint8_t>(id);
          break;
        }
      }
    }
  }
  // The link runs first so the pages work on this frame's pair. The save counts down last, so with
  // saveFrames 1 a save started by the pages lands in the same step.
  void Step() {
    Drive();
    if (link) link->Update();
    if (begun && !closed) {
      const bool input = ex.WatchFrame(TradeLinkLost(session.get()), false);
      // WatchFrame can close the group through CloseMenu, and then the page duties must not run.
      if (!closed) {
        ex.ConfirmPageFrame(hidden);
        ex.MessagePageFrame(hidden);
        hidden = !ex.MessageShowFrame();
        if (input) {
          if (mode == 31 && offers[2] != 0) ex.DeclareReady();
          if (mode == 33) ex.Agree(true);
        }
      }
    }
    if (notices.Tick() == 14 && closeFlag) closed = true;
    if (closed && begun && !finished) finished = true, outcome = ex.Finish();
    if (saveLeft > 0 && --saveLeft == 0) {
      saveLeft = -1, saveResult = -1;
      saved = pending;
    }
  }

  uint8_t* Offers() override { return hasOffers ? offers.data() : nullptr; }
  void CreateOffers() override { hasOffers = true, offers = {}; }
  int32_t Mode() override { return mode; }
  void SetMode(int32_t m) override { mode = m; }
  void MoveFocus(int32_t) override {}
  void PostRequest(int32_t) override {}
  int32_t TechniqueCount(int32_t id) override {
    return id >= 1 && id <= kTradeMaxId ? block[kSoakTechniqueAt + static_cast<size_t>(id)] : 0;
  }
  int32_t TechniqueInChains(int32_t) override { return 0; }
  bool RemoveTechnique(int32_t id) override {
    if (TechniqueCount(id) == 0) return false;
    --block[kSoakTechniqueAt + static_cast<size_t>(id)];
    return true;
  }
  bool GiveTechnique(int32_t id) override {
    if (id < 1 || id > kTradeMaxId || TechniqueCount(id) >= kTradeMaxCopies) return false;
    ++block[kSoakTechniqueAt + static_cast<size_t>(id)];
    return true;
  }
  void StartSave() override {
    pending = block;
    saveLeft = saveFrames, saveResult = 0;
  }
  int32_t PollSave() override { return saveResult; }
  void RefreshSaveImage() override {}
  void DestroySaveManager() override {}
  bool Suspending() override { return false; }
  void SetPowerLock(bool) override {}
  void StartLink() override {
    if (link) link->StartExchange();
  }
  bool LinkPresent() override { return session != nullptr; }
  bool LinkTerminated() override { return !link || link->IsTerminated(); }
  void Disconnect() override {
    if (link) link->Disconnect();
  }
  bool StickInserted() override { return true; }
  void Notice(int32_t code, int32_t frames) override { notices.SetNetNotice(code, frames); }
  void SetNoticeCloses() override { closeFlag = true; }
  void CloseMenu() override { closed = true; }
  void QuitMenu() override {}
  std::string PeerName() override { return host ? "Bo" : "Ada"; }
  void Log(const std::string&) override {}
};

std::vector<int32_t> Ids(const std::array<uint8_t, 3>& ids) {
  std::vector<int32_t> out;
  for (uint8_t id : ids)
    if (id) out.push_back(id);
  return out;
}

}  // namespace

TradeSoakResult RunTradeSoak(const TradeSoakConfig& config) {
  TradeSoakResult r;
  std::mt19937_64 rng(config.seed);
  uint64_t now = 0;
  hostadhoc::FakeAir air;
  std::unique_ptr<hostadhoc::Stack> owned[2];
  SoakConsole c[2];
  for (int i = 0; i < 2; ++i) {
    hostadhoc::FaultPlan plan = config.faults;
    // Each stack needs a fault pattern of its own, yet a repeatable one: fault seed 3 with soak
    // seed 1 gives 6 + 7919 = 7925 for the first console and 7926 for the second.
    plan.seed = config.faults.seed * 2 + static_cast<uint64_t>(i) + config.seed * 7919;
    if (config.loopback) {
      hostadhoc::LoopbackConfig lc;
      lc.basePort = config.basePort;
      lc.address = {0x02, 0x00, 0x00, 0x54, 0x52, static_cast<uint8_t>(i + 1)};
      lc.faults = plan;
      // Time comes from now, which moves only in frame, so time-outs count simulated frames and
      // not real time.
      lc.clockUs = [&now] { return now; };
      std::string error;
      owned[i] = hostadhoc::OpenLoopback(lc, &error);
      if (!owned[i]) {
        r.error = error;
        return r;
      }
      c[i].stack = owned[i].get();
    } else {
      c[i].stack = air.AddStack(plan);
    }
    c[i].host = i == 0;
    c[i].rng = &rng;
    for (int32_t id = 1; id <= kTradeMaxId; ++id) c[i].block[kSoakTechniqueAt + static_cast<size_t>(id)] = kStartCopies;
    c[i].saved = c[i].block;
    r.before[static_cast<size_t>(i)] = c[i].block;
  }
  const auto frame = [&] {
    if (config.loopback) {
      now += kFrameUs;
      for (SoakConsole& x : c) x.stack->Pump();
    } else {
      air.Run(1, kFrameUs);
    }
    for (SoakConsole& x : c) x.Step();
  };
  int64_t frames = 0;
  while (r.moved < config.items && frames < config.frameLimit) {
    ++r.exchanges;
    const int32_t k = r.exchanges;
    std::array<std::array<uint8_t, kSoakBlockSize>, 2> start = {c[0].block, c[1].block};
    for (SoakConsole& x : c) x.Open(), x.saveFrames = 1 + static_cast<int32_t>(rng() % 40);
    int64_t f = 0;
    for (; f < kExchangeFrames && frames < config.frameLimit; ++f, ++frames) {
      frame();
      // Each console begins on the frame its own link connects, which can differ between the two.
      // Choose must follow Begin, since CreateOffers clears the offers.
      for (SoakConsole& x : c)
        if (!x.begun && x.link && x.link->IsConnected()) {
          x.begun = true;
          x.ex.Begin();
          x.Choose(1 + static_cast<int32_t>(rng() % 3));
        }
      // Done once every console that began has closed and the others gave
      // up on their session.
      bool done = true;
      for (SoakConsole& x : c) done = done && (x.begun ? x.finished : !x.session && f > 0);
      if (c[0].finished && c[1].finished) break;
      if (done && (c[0].begun || c[1].begun)) break;
      // Neither began: give up at kConnectFrames or once both sessions are gone. The next round
      // opens both again, and this one still counts in exchanges.
      if (!c[0].begun && !c[1].begun && (f >= kConnectFrames || (!c[0].session && !c[1].session))) break;
    }
    // A console still open here ran into a frame limit; Finish records what its outcome is at this
    // point.
    for (SoakConsole& x : c)
      if (x.begun && !x.finished) x.finished = true, x.outcome = x.ex.Finish();
    // Both sessions leave as the game's do, so the stacks are free for the
    // next meeting.
    for (SoakConsole& x : c)
      if (x.link) x.link->Disconnect();
    // Disconnect is asked again every 60 frames, up to 600, while a session is still there. These
    // frames count toward frameLimit.
    for (int i = 0; i < 600 && (c[0].session || c[1].session); ++i, ++frames) {
      frame();
      if (i % 60 == 59)
        for (SoakConsole& x : c)
          if (x.link) x.link->Disconnect();
    }
    for (SoakConsole& x : c) x.Close();
    for (int i = 0; i < 4; ++i) frame();
    bool uncertain = false;
    for (int i = 0; i < 2; ++i) {
      SoakConsole& x = c[i];
      TradeSoakLine line;
      line.exchange = k, line.console = i == 0 ? 'A' : 'B';
      line.offers = Ids(x.ex.OwnSnapshot());
      line.peer = Ids(x.ex.PeerSnapshot());
      // Before the transfer the snapshot is zeros, so the line lists what the console had offered.
      if (line.offers.empty() && x.begun)
        for (int j = 0; j < 3; ++j)
          if (x.offers[static_cast<size_t>(2 + j)]) line.offers.push_back(x.offers[static_cast<size_t>(2 + j)]);
      line.outcome = x.begun ? TradeOutcomeName(x.outcome) : "none";
      line.kept = x.begun && x.ex.Kept();
      uncertain = uncertain || (x.begun && x.outcome == TradeOutcome::kUncertain);
      if (x.block != x.saved) ++r.saveMismatches;
      r.lines.push_back(line);
    }
    // Adds 1 for the exchange even when both consoles report uncertain.
    r.uncertain += uncertain;
    const bool keptA = c[0].begun && c[0].ex.Kept(), keptB = c[1].begun && c[1].ex.Kept();
    // One side kept the trade, the other did not, and neither reported it: a technique was lost or
    // doubled unseen.
    if (keptA != keptB && !uncertain) ++r.silentImbalances;
    // Totals per id must hold whenever both sides did the same.
    if (keptA == keptB) {
      // Each id is checked on its own, so a loss of one cannot hide behind a gain of another: from
      // 20 and 20, one copy moved gives 19 + 21 = 40.
      for (int32_t id = 1; id <= kTradeMaxId; ++id) {
        const size_t at = kSoakTechniqueAt + static_cast<size_t>(id);
        if (c[0].block[at] + c[1].block[at] != start[0][at] + start[1][at]) ++r.silentImbalances;
      }
    }
    // Both directions count: three offers against two add 5. An exchange with an uncertain side
    // adds nothing.
    if (keptA && keptB && c[0].outcome == TradeOutcome::kComplete && c[1].outcome == TradeOutcome::kComplete)
      r.moved += static_cast<int32_t>(Ids(c[0].ex.OwnSnapshot()).size() + Ids(c[1].ex.OwnSnapshot()).size());
  }
  // The result is what was saved, not what is in memory.
  for (int i = 0; i < 2; ++i) r.after[static_cast<size_t>(i)] = c[i].saved;
  r.faults = "A " + hostadhoc::DescribeCounters(c[0].stack->GetCounters()) + "\nB " +
             hostadhoc::DescribeCounters(c[1].stack->GetCounters());
  return r;
}

std::string FormatSoakLines(const std::vector<TradeSoakLine>& lines) {
  // An empty list prints as -, so each label is still followed by a value.
  const auto list = [](const std::vector<int32_t>& ids) {
    std::string s;
    for (int32_t id : ids) s += (s.empty() ? "" : ",") + std::to_string(id);
    return s.empty() ? std::string("-") : s;
  };
  std::string out;
  for (const TradeSoakLine& l : lines)
    out += "exchange " + std::to_string(l.exchange) + " console " + l.console + " offers " + list(l.offers) +
           " peer " + list(l.peer) + " outcome " + l.outcome + " kept " + (l.kept ? "1" : "0") + "\n";
  return out;
}
