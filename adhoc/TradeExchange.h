// The item exchange: both consoles offer up to three techniques, agree over
// the lock-step link, trade under the power lock and save. Every executed
// pair brings the other console's offers and exchange mode (menu modes
// 31..42); each console moves on its own input and on that mode.
//
// A dropped link must not lose or duplicate a technique: the trade happens at
// most once per exchange, is checked whole before anything moves, and is
// undone from a snapshot taken when it happened. The one window no protocol
// over a lossy link closes (a cut between the two transfers or during a save)
// is reported as an uncertain outcome.
//
// TradeExchange takes its neighbours through TradeEnv so two consoles run in
// one test process; GetTradeExchange is the program's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int32_t kTradeMaxId = 169;      // techniques are 1..169
inline constexpr int32_t kTradeMaxCopies = 99;
inline constexpr int32_t kTradeRewardBase = 75;  // reward id + 75 gives technique id

// What the exchange needs of its console.
class TradeEnv {
 public:
  virtual ~TradeEnv() = default;
  // The 8-byte offers record (side 0 at 2, side 1 at 5), null when none.
  virtual uint8_t* Offers() = 0;
  virtual void CreateOffers() = 0;
  virtual int32_t Mode() = 0;
  virtual void SetMode(int32_t mode) = 0;
  virtual void MoveFocus(int32_t page) = 0;
  virtual void PostRequest(int32_t n) = 0;
  // The player's techniques.
  virtual int32_t TechniqueCount(int32_t id) = 0;
  virtual int32_t TechniqueInChains(int32_t id) = 0;
  virtual bool RemoveTechnique(int32_t id) = 0;
  virtual bool GiveTechnique(int32_t id) = 0;
  // The save after a trade: 0 running, -1 saved, else the failure code.
  virtual void StartSave() = 0;
  virtual int32_t PollSave() = 0;
  virtual void RefreshSaveImage() = 0;
  virtual void DestroySaveManager() = 0;
  virtual bool Suspending() = 0;
  virtual void SetPowerLock(bool allowSuspend) = 0;
  // The link: the holder exists, the session has ended.
  virtual void StartLink() = 0;
  virtual bool LinkPresent() = 0;
  virtual bool LinkTerminated() = 0;
  virtual void Disconnect() = 0;
  virtual bool StickInserted() = 0;
  virtual void Notice(int32_t code, int32_t frames) = 0;
  virtual void SetNoticeCloses() = 0;
  virtual void CloseMenu() = 0;  // group 0 and flags 4, 8, 64 cleared
  virtual void QuitMenu() = 0;   // flags 4, 8, 64 cleared, the group left to the notice
  virtual std::string PeerName() = 0;
  virtual void Log(const std::string& line) = 0;
};

enum class TradeOutcome : uint8_t { kNone, kComplete, kUncertain };
const char* TradeOutcomeName(TradeOutcome o);

class TradeExchange {
 public:
  explicit TradeExchange(TradeEnv* env) : env_(env) {}

  // Page 35's construction: the offers, the link's exchange, mode 31 with
  // the focus on page 36; forgets the last exchange.
  void Begin();
  // The message value of the posting step (runs mode 35's count-down).
  uint32_t PostValue();
  // Every executed pair, on the other console's value.
  void ApplyPeer(uint32_t value);

  // Page duties, once a frame each. Page 35's watch of the link and the
  // stick and its close count; false: no input this frame.
  bool WatchFrame(bool linkLost, bool stickMissing);
  // Page 39 keeps the message page on step 4, then 5.
  void ConfirmPageFrame(bool messageHidden);
  // Page 40's mode duties (the save poll, the ends of 40 and 42).
  void MessagePageFrame(bool messageHidden);
  // Page 40's Show: false when the window must hide (a waiting step is
  // taken then).
  bool MessageShowFrame();

  // The players' choices.
  bool DeclareReady();  // page 38's exchange choice; false without an offer
  void Agree(bool yes);  // page 39 in mode 33
  void Quit();          // START on pages 35..39
  // The group closed: the outcome is recorded (and logged when uncertain).
  TradeOutcome Finish();

  void SetTradeStep(int32_t step, bool commit);
  int32_t GetTradeStep() const { return currentStep_; }
  int32_t RequestedStep() const { return requestedStep_; }
  void SetTradeTimer(int32_t frames) { messageTimer_ = static_cast<uint8_t>(frames); }
  int32_t GetTradeTimer() const { return messageTimer_; }
  int32_t TickTradeTimer();
  bool TakeStepChanged();

  // What the outcome would be if the group closed now.
  TradeOutcome Outcome() const;
  bool Kept() const { return applied_; }
  bool Transferred() const { return transferred_; }
  int32_t ReadyCount() const { return readyCount_; }
  int32_t GoCount() const { return goCount_; }
  int32_t CloseCount() const { return closeCount_; }
  bool ExchangeBusy() const { return exchangeBusy_; }
  bool Closing() const { return closing_; }
  // The mode byte of the last executed pair's peer value, 0 before any.
  int32_t PeerMode() const { return peerMode_; }
  // Between Begin and Finish.
  bool Active() const { return active_; }
  // The offers as traded (own, peer), zeros before the transfer.
  const std::array<uint8_t, 3>& OwnSnapshot() const { return ownSnap_; }
  const std::array<uint8_t, 3>& PeerSnapshot() const { return peerSnap_; }
  // The own offers of id, as the free counts of the pages subtract them.
  int32_t OwnOffersOf(int32_t id) const;

 private:
  int32_t Offer(int side, int slot) const;
  bool TransferChecks() const;
  void Transfer();
  void Undo(bool restartSave);
  void Fail(int32_t timer);
  int32_t FailStep() const;
  void ShowUncertain(int32_t frames);
  void UndoForPeer();

  TradeEnv* env_;
  uint8_t readyCount_ = 0, goCount_ = 0;
  uint8_t requestedStep_ = 0, currentStep_ = 0, messageTimer_ = 0;
  bool stepChanged_ = false;
  bool exchangeBusy_ = false;
  int32_t closeCount_ = 0;
  int32_t peerMode_ = 0;
  bool closing_ = false;
  bool active_ = false;
  // Once per exchange; cleared by Begin.
  bool transferred_ = false;
  bool applied_ = false;          // the trade is in memory
  bool failed_ = false;           // the messages carry 42 until the group closes
  bool posted37_ = false;
  bool sawPeerDone_ = false;      // the peer's 39, 40 or 41
  bool sawPeer3940_ = false;
  bool sawPeer42_ = false;
  bool peer42WhileSaving_ = false;
  bool savedWithTrade_ = false;   // the last save holds the trade
  bool undoSaving_ = false;
  std::array<uint8_t, 3> ownSnap_{}, peerSnap_{};
};

class CMAdhocSession;
// The link counts as lost with no holder, and also once a session that had
// paired fell back to no group: a rebuild after a time-out waits there for a
// peer that may never come back.
bool TradeLinkLost(const CMAdhocSession* session);

TradeExchange& GetTradeExchange();
// Program-wide byte process 24 sets before the exchange opens.
int32_t SetTradeSaveFlag();
bool TradeSaveFlag();
