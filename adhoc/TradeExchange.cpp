/*
 * Trades up to three technique ids a side between two consoles, as a state machine over menu modes
 * 31 to 42. PostValue packs this side's ids and mode into one word; ApplyPeer reads the peer's
 * word and moves this side on until Transfer changes the techniques in memory and starts the save.
 * MessagePageFrame turns the save's result into 39 or 42, and WatchFrame handles a lost link or
 * stick and the closing. Outcome judges the end from what was applied, saved and heard from the
 * peer. Begin has to come first, as it creates the offers and clears the state of an earlier
 * trade.
 */
#include "adhoc/TradeExchange.h"

#include <cstdio>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/NetNotice.h"
#include "core/PowerState.h"
#include "iface/CMSaveMng.h"
#include "menu/CMMenuMng.h"
#include "menu/CMTechniqueMenu.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMVersusRecords.h"
#include "rules/CTCharStatus.h"

namespace {

constexpr int32_t kPageOwn = 36, kPagePeer = 37, kPageMessage = 40;
constexpr int32_t kStepDone = 0, kStepFailed = 1, kStepWaiting = 4, kStepTransfer = 5, kStepUncertain = 9;

// Own ids take bytes 2 to 4 of the offers, the peer's bytes 5 to 7.
uint8_t* OfferSide(uint8_t* offers, int side) { return offers + (side == 0 ? 2 : 5); }

std::string Ids(const std::array<uint8_t, 3>& ids) {
  std::string s;
  for (uint8_t id : ids) {
    if (!s.empty()) s += ',';
    s += std::to_string(id);
  }
  return s;
}

}  // namespace

const char* TradeOutcomeName(TradeOutcome o) {
  switch (o) {
    case TradeOutcome::kComplete: return "complete";
    case TradeOutcome::kUncertain: return "uncertain";
    case TradeOutcome::kNone: break;
  }
  return "none";
}

int32_t TradeExchange::Offer(int side, int slot) const {
  uint8_t* offers = env_->Offers();
  return offers ? OfferSide(offers, side)[slot] : 0;
}

// Counts repeats: offers 7, 7, 0 give 2 for id 7. Id 0 is an empty slot and gives 0.
int32_t TradeExchange::OwnOffersOf(int32_t id) const {
  int32_t n = 0;
  for (int k = 0; k < 3; ++k) n += Offer(0, k) == id && id != 0;
  return n;
}

// The program keeps a single exchange object, so all marks of the last trade must go: a
// sawPeerDone_ left set, for one, could make Outcome call the next trade complete without the
// peer's word.
void TradeExchange::Begin() {
  env_->CreateOffers();
  env_->StartLink();
  readyCount_ = goCount_ = 0;
  requestedStep_ = currentStep_ = messageTimer_ = 0;
  stepChanged_ = exchangeBusy_ = closing_ = false;
  active_ = true;
  closeCount_ = 0;
  peerMode_ = 0;
  transferred_ = applied_ = failed_ = posted37_ = false;
  sawPeerDone_ = sawPeer3940_ = sawPeer42_ = peer42WhileSaving_ = false;
  savedWithTrade_ = undoSaving_ = false;
  ownSnap_ = {}, peerSnap_ = {};
  env_->PostRequest(kPageOwn);
  env_->MoveFocus(kPageOwn);
  env_->SetMode(31);
}

uint32_t TradeExchange::PostValue() {
  // The count-down comes first so that the message ending 35 already says
  // 36: the next pair may take this console on to 37, and a peer still in
  // 36 must have read a 36 from it by then.
  if (env_->Mode() == 35) {
    if (goCount_ > 0) --goCount_;
    if (goCount_ == 0) env_->SetMode(36);
  }
  const int32_t mode = env_->Mode();
  // A console that failed says so until the group closes: a peer still
  // saving must not read a later 41 as success.
  const uint8_t sent = static_cast<uint8_t>(failed_ ? 42 : mode);
  // Once a 37 is out the peer may trade on it, so from here Outcome needs the peer's 42 before it
  // says that nothing moved.
  if (sent == 37) posted37_ = true;
  // Ids 5, 0, 9 in mode 33 make 0x05000921.
  const uint32_t value = static_cast<uint32_t>(Offer(0, 0)) << 24 | static_cast<uint32_t>(Offer(0, 1)) << 16 |
                         static_cast<uint32_t>(Offer(0, 2)) << 8 | sent;
  return value;
}

// The two consoles advance in lockstep: each step depends on this side's mode and the one the peer
// last sent, and one word moves this side by one mode at most. Words that do not fit the current
// mode change no mode.
void TradeExchange::ApplyPeer(uint32_t value) {
  if (uint8_t* offers = env_->Offers()) {
    uint8_t* peer = OfferSide(offers, 1);
    bool changed = false;
    for (int k = 0; k < 3; ++k) {
      const uint8_t id = static_cast<uint8_t>(value >> (24 - 8 * k));
      changed |= peer[k] != id;
      peer[k] = id;
    }
    if (changed) env_->PostRequest(kPagePeer);
  }
  const int32_t m = static_cast<int32_t>(value & 0xFF);
  peerMode_ = m;
  const int32_t c = env_->Mode();
  switch (m) {
    case 32:
    case 33:
      if (c == 32) {
        // DeclareReady sets 30, so 30 words from a peer that is ready too must arrive before 33. A
        // peer still in 31 does not count it down.
        if (readyCount_ > 0) --readyCount_;
        if (readyCount_ == 0) env_->SetMode(33);
      }
      break;
    case 34:
    case 35:
      // Both have agreed. PostValue counts the 30 down, one for each word it builds, so the peer
      // has time to read a 35 before this side says 36.
      if (c == 34) env_->SetMode(35), goCount_ = 30;
      break;
    case 36:
      if (c == 36 || c == 37) env_->PostRequest(kPagePeer), env_->SetMode(37);
      break;
    case 37:
      // The peer posts a few more 37s after its transfer, and a save can end
      // within a frame: a console past 37 must not trade again.
      if (c == 37 && !transferred_) Transfer();
      break;
    case 38:
      exchangeBusy_ = true;
      break;
    case 39:
      sawPeerDone_ = sawPeer3940_ = true;
      if (c == 39 || c == 40) env_->MoveFocus(kPageMessage), env_->SetMode(40);
      break;
    case 40:
    case 41:
      if (m == 40) sawPeer3940_ = true;
      if (c == 39) {
        if (m == 41 && !sawPeer3940_) {
          // A 41 straight after our save is no proof the peer kept its side.
          UndoForPeer();
          break;
        }
        sawPeerDone_ = true;
        env_->MoveFocus(kPageMessage), env_->SetMode(40);
      } else if (c == 40) {
        sawPeerDone_ = true;
        exchangeBusy_ = false;
        // Mode 41 waits for this side's own message: MessagePageFrame sets step 0 with 90 frames,
        // and a peer word ends mode 40 only after those have run out.
        if (currentStep_ == 0 && messageTimer_ == 0) env_->SetMode(41);
      }
      break;
    case 42:
      sawPeer42_ = true;
      if (c == 38) {
        // The running save is left to finish; MessagePageFrame then undoes the trade.
        peer42WhileSaving_ = true;
      } else if ((c == 39 || c == 40) && !env_->Suspending()) {
        UndoForPeer();
      }
      break;
    default:
      if ((m < 32 || m > 42) && (c == 33 || c == 34)) {
        // The peer has gone back to choosing, as when Agree gets a no and it sends 31. This side
        // goes back as well and shows the failure for 120 frames.
        env_->SetMode(31);
        env_->MoveFocus(kPageOwn), env_->PostRequest(kPageOwn);
        SetTradeStep(kStepFailed, true);
        messageTimer_ = 120;
      }
      break;
  }
}

// For a trade that may already be on the stick: it is taken back in memory and saved again, and
// MessagePageFrame waits in mode 42 for that save.
void TradeExchange::UndoForPeer() {
  Undo(true);
  env_->SetMode(42);
  failed_ = true;
  SetTradeStep(FailStep(), true);
  messageTimer_ = 120;
  env_->Notice(14, 120);
}

// Both sides' offers whole before anything moves: ids a technique, every own
// offer owned with a copy out of chains (repeats counted), every peer offer
// fitting under the copy limit.
bool TradeExchange::TransferChecks() const {
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < 3; ++k) {
      const int32_t id = Offer(side, k);
      if (id < 0 || id > kTradeMaxId) return false;
    }
  for (int k = 0; k < 3; ++k) {
    const int32_t own = Offer(0, k), peer = Offer(1, k);
    if (own != 0) {
      // With 3 copies and 1 in a chain, 2 are free: offering the id twice passes, three times is
      // refused.
      const int32_t free = env_->TechniqueCount(own) - env_->TechniqueInChains(own);
      if (free < OwnOffersOf(own)) return false;
    }
    if (peer != 0) {
      int32_t incoming = 0;
      for (int j = 0; j < 3; ++j) incoming += Offer(1, j) == peer;
      // Tests the count after the trade: 5 copies, 1 given away and 2 coming in make 6, and that
      // is held against the limit.
      if (env_->TechniqueCount(peer) - OwnOffersOf(peer) + incoming > kTradeMaxCopies) return false;
    }
  }
  return true;
}

void TradeExchange::Transfer() {
  // Set before the checks, so a refused try is not repeated at the peer's next 37.
  transferred_ = true;
  if (env_->Suspending()) {
    env_->SetMode(42);
    failed_ = true;
    // Step 1 is set at once and 91 requested with the timer at 0, so MessageShowFrame can take it
    // up without delay, strip the 90 and give step 1 its 240 frames.
    SetTradeStep(kStepFailed, true);
    messageTimer_ = 0;
    SetTradeStep(90 + kStepFailed, false);
    return;
  }
  if (!TransferChecks()) {
    Fail(120);
    return;
  }
  // Suspending is barred before memory changes, so the console does not go to sleep halfway
  // through; a refused change allows it again.
  env_->SetPowerLock(false);
  env_->SetMode(38);
  for (int k = 0; k < 3; ++k) {
    // Undo and Finish work from these copies, because ApplyPeer can still overwrite the peer's
    // offers while the save runs.
    ownSnap_[static_cast<size_t>(k)] = static_cast<uint8_t>(Offer(0, k));
    peerSnap_[static_cast<size_t>(k)] = static_cast<uint8_t>(Offer(1, k));
  }
  // Removals first, then the gifts; a refusal on the way takes back what
  // moved so far, so all six changes happen or none.
  std::array<uint8_t, 3> removed{}, given{};
  bool ok = true;
  // GiveTechnique refuses at the copy limit, so removals must make room first: swapping one copy
  // for another of a full id would fail the other way round.
  for (size_t k = 0; ok && k < 3; ++k)
    if (ownSnap_[k] != 0) {
      ok = env_->RemoveTechnique(ownSnap_[k]);
      if (ok) removed[k] = ownSnap_[k];
    }
  for (size_t k = 0; ok && k < 3; ++k)
    if (peerSnap_[k] != 0) {
      ok = env_->GiveTechnique(peerSnap_[k]);
      if (ok) given[k] = peerSnap_[k];
    }
  if (!ok) {
    for (size_t k = 0; k < 3; ++k) {
      if (given[k] != 0) env_->RemoveTechnique(given[k]);
      if (removed[k] != 0) env_->GiveTechnique(removed[k]);
    }
    ownSnap_ = {}, peerSnap_ = {};
    env_->SetPowerLock(true);
    Fail(120);
    return;
  }
  applied_ = true;
  env_->StartSave();
}

// applied_ makes a second call harmless. With restartSave the trade may be on the stick, so a new
// save overwrites it, and undoSaving_ lets MessagePageFrame clear savedWithTrade_ on success.
// Without it the write had failed, and only the save image is rebuilt.
void TradeExchange::Undo(bool restartSave) {
  if (!applied_) return;
  for (int k = 0; k < 3; ++k) {
    if (ownSnap_[static_cast<size_t>(k)] != 0) env_->GiveTechnique(ownSnap_[static_cast<size_t>(k)]);
    if (peerSnap_[static_cast<size_t>(k)] != 0) env_->RemoveTechnique(peerSnap_[static_cast<size_t>(k)]);
  }
  applied_ = false;
  if (restartSave) {
    env_->StartSave();
    undoSaving_ = true;
  } else {
    env_->RefreshSaveImage();
  }
}

// Takes nothing back itself: with a trade in memory, Undo has to come first. The timer is cut to 8
// bits, so 255 is the most it can hold.
void TradeExchange::Fail(int32_t timer) {
  env_->SetMode(42);
  failed_ = true;
  SetTradeStep(FailStep(), true);
  messageTimer_ = static_cast<uint8_t>(timer);
}

// The broken-off message; whether the peer kept its side is known only at
// the end (ShowUncertain).
int32_t TradeExchange::FailStep() const { return kStepFailed; }

void TradeExchange::ShowUncertain(int32_t frames) {
  if (Outcome() != TradeOutcome::kUncertain) return;
  requestedStep_ = currentStep_ = kStepUncertain, stepChanged_ = true;
  messageTimer_ = static_cast<uint8_t>(frames);
}

// Complete needs the trade in memory and saved, the peer's report of its own save and no 42. None
// needs it in neither place, and either no 37 sent or a 42 from the peer. The rest is uncertain: a
// side that saved but lost the link before the peer's 39, for example.
TradeOutcome TradeExchange::Outcome() const {
  if (applied_ && savedWithTrade_ && sawPeerDone_ && !sawPeer42_) return TradeOutcome::kComplete;
  if (!applied_ && !savedWithTrade_ && (!posted37_ || sawPeer42_)) return TradeOutcome::kNone;
  return TradeOutcome::kUncertain;
}

// Returns true only while link and stick are there and no closing has begun. Mode 41 starts a
// count of 90 calls, after which the menu closes; while a close count runs, a lost link is no
// longer looked at.
bool TradeExchange::WatchFrame(bool linkLost, bool stickMissing) {
  if (closing_) return false;
  if (closeCount_ > 0) {
    if (--closeCount_ == 0) {
      env_->DestroySaveManager();
      closing_ = true;
      if (!env_->LinkTerminated()) env_->Disconnect();
      env_->CloseMenu();
    }
    return false;
  }
  const int32_t mode = env_->Mode();
  if (mode == 41) {
    closeCount_ = 90;
    return false;
  }
  if (!linkLost && !stickMissing) return true;
  env_->MoveFocus(kPageMessage);
  // A console in 39 keeps its side only once the peer reported its own save
  // (39 or later); a peer last seen saving may end without it.
  const bool bothSaved = savedWithTrade_ && applied_ && sawPeerDone_;
  // In 38 this side's own save is still running, so the decision waits a frame at a time. When the
  // save ends in 39, this branch undoes the trade unless the peer's save is known too.
  if (exchangeBusy_ && !stickMissing && !bothSaved && mode != 40 && mode != 42) {
    // The peer began its transfer; this side cannot know whether it ended.
    if (mode == 38) return false;
    Undo(true);
    exchangeBusy_ = false;
    Fail(180);
  } else if (mode == 39) {
    // A save that holds the trade is kept: going to 42 would make the peer
    // undo its side.
    env_->SetMode(40);
  } else if (mode == 38 || mode == 42) {
  } else if (mode == 40) {
    // Mode 40 otherwise ends through a word from the peer, which a lost link no longer brings, so
    // the close is counted here.
    closeCount_ = 120;
    ShowUncertain(120);
  } else {
    Fail(180);
  }
  return false;
}

// Refilling the timer to 2 keeps a message up as long as its mode lasts, since MessageShowFrame
// takes off 1 a frame; after a mode change it runs out by itself. The transfer message waits until
// the one before is hidden.
void TradeExchange::ConfirmPageFrame(bool messageHidden) {
  const int32_t mode = env_->Mode();
  if (mode == 34) {
    if (currentStep_ == kStepWaiting) messageTimer_ = 2;
    else SetTradeStep(kStepWaiting, false);
  } else if (mode >= 35 && mode <= 38) {
    if (currentStep_ == kStepTransfer) messageTimer_ = 2;
    else if (messageTimer_ == 0 && messageHidden) SetTradeStep(kStepTransfer, false);
  }
}

// PollSave gives 0 while a save runs, a negative value for success and a positive one for failure.
// This is where 38 turns into 39 or 42, and where 42 waits for the save of an undo before it ends.
void TradeExchange::MessagePageFrame(bool messageHidden) {
  const int32_t mode = env_->Mode();
  if (mode == 38) {
    const int32_t r = env_->PollSave();
    if (r == 0) return;
    env_->MoveFocus(kPageMessage);
    if (r < 0) {
      savedWithTrade_ = applied_;
      if (peer42WhileSaving_) {
        UndoForPeer();
        return;
      }
      env_->SetMode(39);
      return;
    }
    // The trade leaves memory for every failure, 999 too: the peer undoes
    // on our 42.
    Undo(false);
    Fail(120);
    env_->Notice(r == 999 ? 18 : r == 3 || r == 5 ? 21 : r == 6 ? 23 : 20, 120);
  } else if (mode == 42) {
    const int32_t r = env_->PollSave();
    if (r == 0) return;
    if (undoSaving_) {
      undoSaving_ = false;
      // Cleared only when the undo was written. If that write fails the stick may still hold the
      // trade, and Outcome stays uncertain.
      if (r < 0) savedWithTrade_ = false;
    }
    if (messageTimer_ == 0 && messageHidden && currentStep_ < 90 && currentStep_ != kStepUncertain) {
      // Mode 41 starts the closing count in WatchFrame, while failed_ keeps PostValue sending 42
      // to the peer.
      env_->SetMode(41);
      ShowUncertain(90);
    }
  } else if (mode == 40) {
    if (messageTimer_ == 0 && messageHidden && currentStep_ != kStepDone)
      requestedStep_ = currentStep_ = kStepDone, messageTimer_ = 90;
  }
}

// Returns true while a message has time left, and a requested step waits until then. A step of 90
// or more carries a time with it: 91 becomes step 1 for 240 frames.
bool TradeExchange::MessageShowFrame() {
  if (TickTradeTimer() != 0) return true;
  if (requestedStep_ != currentStep_) {
    currentStep_ = requestedStep_;
    if (currentStep_ >= 90) {
      currentStep_ = requestedStep_ = static_cast<uint8_t>(currentStep_ - 90);
      messageTimer_ = 240;
    }
    stepChanged_ = true;
  }
  return false;
}

bool TradeExchange::DeclareReady() {
  // The first slot decides: with it empty the offer is refused, even if the others hold ids.
  if (Offer(0, 0) == 0) return false;
  env_->SetMode(32);
  env_->MoveFocus(kPageOwn), env_->PostRequest(kPageOwn);
  readyCount_ = 30;
  return true;
}

void TradeExchange::Agree(bool yes) {
  // An answer that comes late, after the peer has sent this side back to 31, is dropped.
  if (env_->Mode() != 33) return;
  if (yes) {
    env_->SetMode(34);
  } else {
    env_->SetMode(31);
    env_->MoveFocus(kPageOwn), env_->PostRequest(kPageOwn);
  }
}

void TradeExchange::Quit() {
  env_->SetNoticeCloses();
  env_->Notice(14, 240);
  env_->Disconnect();
  env_->QuitMenu();
}

// Outcome is taken before the flags change. The log uses the copies made by Transfer, and "kept"
// or "returned" tells whether the trade is still in this side's memory. closing_ then keeps
// WatchFrame idle until the next Begin.
TradeOutcome TradeExchange::Finish() {
  const TradeOutcome o = Outcome();
  if (o == TradeOutcome::kUncertain)
    env_->Log("exchange uncertain: own " + Ids(ownSnap_) + " peer " + Ids(peerSnap_) + " with " + env_->PeerName() +
              (applied_ ? " kept" : " returned"));
  closing_ = true;
  active_ = false;
  return o;
}

// Without commit the step is only requested, and MessageShowFrame takes it once the current
// message's time is over; with commit it replaces that message at once.
void TradeExchange::SetTradeStep(int32_t step, bool commit) {
  requestedStep_ = static_cast<uint8_t>(step);
  if (commit) currentStep_ = static_cast<uint8_t>(step), stepChanged_ = true;
}

int32_t TradeExchange::TickTradeTimer() {
  if (messageTimer_ > 0) --messageTimer_;
  return messageTimer_;
}

bool TradeExchange::TakeStepChanged() {
  const bool c = stepChanged_;
  stepChanged_ = false;
  return c;
}

bool TradeLinkLost(const CMAdhocSession* session) {
  if (!session) return true;
  const int32_t st = session->GetState();
  return st == adhoc::kNon || st == adhoc::kDisconnected || st == adhoc::kUnDef || st == adhoc::kDisconnectedToNon ||
         session->IsTerminated();
}

// The program's exchange, over the menu, the player's status, the save and
// the program's link.
namespace {

bool g_tradeSaveFlag = false;

class ProgramTradeEnv : public TradeEnv {
 public:
  uint8_t* Offers() override { return GetTradeOffers(); }
  void CreateOffers() override { CreateTradeOffers(); }
  int32_t Mode() override { return CMMenuMng::GetMode(); }
  void SetMode(int32_t mode) override { CMMenuMng::SetMode(mode); }
  void MoveFocus(int32_t page) override { CMMenuMng::MoveFocus(page); }
  void PostRequest(int32_t n) override { CMMenuMng::PostRequest(n); }
  int32_t TechniqueCount(int32_t id) override {
    const CTCharStatus* s = techmenu::Player();
    // Without a player the count is 0, so an own offer fails TransferChecks and the trade ends
    // before anything moves.
    return s ? s->GetTechniqueCount(id) : 0;
  }
  int32_t TechniqueInChains(int32_t id) override {
    const CTCharStatus* s = techmenu::Player();
    return s ? s->CountTechniqueInChains(id) : 0;
  }
  bool RemoveTechnique(int32_t id) override {
    CTCharStatus* s = techmenu::Player();
    return id >= 1 && id <= kTradeMaxId && s && s->RemoveTechnique(id);
  }
  bool GiveTechnique(int32_t id) override {
    CTCharStatus* s = techmenu::Player();
    if (id < 1 || id > kTradeMaxId || !s || s->GetTechniqueCount(id) >= kTradeMaxCopies) return false;
    // The reward call's own result is not used; the gift counts as given only if the copies went
    // up by exactly one, and Transfer rolls back otherwise.
    const int32_t before = s->GetTechniqueCount(id);
    s->GiveReward(id + kTradeRewardBase, 1);
    return s->GetTechniqueCount(id) == before + 1;
  }
  void StartSave() override { SaveAfterTrade(); }
  int32_t PollSave() override { return PollSaveResult(); }
  void RefreshSaveImage() override { MakeBlockOnlyImage(); }
  void DestroySaveManager() override {
    if (GetSaveMng()) DestroySaveMng();
  }
  bool Suspending() override { return g_powerState.suspendState.load() != 0; }
  void SetPowerLock(bool allowSuspend) override { ::SetPowerLock(allowSuspend); }
  void StartLink() override { CMAdhocLink::StartExchange(); }
  bool LinkPresent() override { return CMAdhoc::Get() != nullptr; }
  bool LinkTerminated() override { return CMAdhocLink::IsTerminated(); }
  void Disconnect() override { CMAdhocLink::Disconnect(); }
  bool StickInserted() override { return IsMemoryStickInserted(0) != 0; }
  void Notice(int32_t code, int32_t frames) override { GetNetNotices().SetNetNotice(code, frames); }
  void SetNoticeCloses() override { GetNetNotices().closeFlag = true; }
  void CloseMenu() override {
    CMMenuMng::RequestGroup(0);
    CMMenuMng::ClearFlags(76);
  }
  void QuitMenu() override { CMMenuMng::ClearFlags(76); }
  std::string PeerName() override {
    const CMAdhocSession* s = CMAdhoc::Get();
    if (!s || s->GetCandidateCount() == 0) return "?";
    char text[20];
    const hostadhoc::Address& m = s->CandidateAt(0).mac;
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return text;
  }
  void Log(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
};

}  // namespace

TradeExchange& GetTradeExchange() {
  // The exchange keeps a pointer to env, so env is built first and, as a static, destroyed last.
  static ProgramTradeEnv env;
  static TradeExchange exchange(&env);
  return exchange;
}

int32_t SetTradeSaveFlag() {
  g_tradeSaveFlag = true;
  return 1;
}
bool TradeSaveFlag() { return g_tradeSaveFlag; }
