// The ad-hoc link: turns the session into a lock-step channel. Each frame
// both consoles send one record and take the other's last valid one; message
// n of both consoles forms pair n, and pairs run in number order on both
// with three buffered, so both see the same inputs on the same frame.
//
// AdhocLink takes its neighbours through AdhocLinkEnv so two consoles run in
// one test process; CMAdhocLink wraps the program's one link.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "adhoc/AdhocLinkRecord.h"
#include "platform/Adhoc.h"

class CMAdhocSession;

struct AdhocLinkEnv {
  // The session holder (the program's is CMAdhoc).
  std::function<CMAdhocSession*()> session;
  std::function<void()> createSession, destroySession;
  // The wireless layer's frame: what arrived is read and the handlers run
  // (unset where the caller pumps it, as the tests' air does).
  std::function<void()> pump;
  std::function<int()> language;
  // The player's pad this frame, and the two remote channels (2: own, 3: the
  // other console's) the pairs feed.
  std::function<adhoc::LinkMessage()> localPad;
  std::function<void(int kind, uint16_t buttons, int8_t x, int8_t y)> remotePad;
  std::function<void(int32_t code, int32_t frames)> notice;
  std::function<void(uint8_t wait)> linkWait;  // the field holds its step while 1
  // Start's and Stop's other work: the save block, the versus profile, the
  // close-after-notice flags.
  std::function<void()> onStart, onStop;
  // Message values, computed and applied by the versus and exchange code;
  // unset: value 0, no effect.
  std::function<uint32_t(int32_t number)> postValue;
  std::function<void(int32_t number, uint32_t own, uint32_t other)> applyPair;
  // The match words: nextExec as each pair runs; the phase mark cleared with
  // the records.
  std::function<void(int32_t nextExec)> matchClock;
  std::function<int32_t*()> matchMark;  // the phase mark the field stamps; null without
  std::function<bool()> wlanSwitchOff;
};

class AdhocLink {
 public:
  static constexpr int32_t kStaleFrames = 301;

  explicit AdhocLink(AdhocLinkEnv env) : env_(std::move(env)) {}

  void Start();
  void Stop();
  void Update();
  void PollDialog();
  void Host();
  void Scan();
  void Disconnect();
  bool IsConnected() const;
  bool IsTerminated() const;
  bool HasError() const;
  bool IsWlanSwitchOff() const;
  bool IsHost() const;
  uint8_t GetResult() const { return result_; }
  void SetResult(uint8_t r);
  void StartExchange();
  void ResetRecords();
  void AllocRecords();
  void FreeRecords();
  int32_t CountPairs() const;
  int32_t PostMessage(uint16_t buttons, int8_t x, int8_t y, uint32_t value);

  bool IsActive() const { return active_; }
  bool IsFresh() const { return IsConnected() && fresh_; }
  int32_t MatchFrameCount() const { return nextExec_; }
  int32_t MatchPhaseStartFrame() const;
  int32_t StaleCount() const { return staleCount_; }
  int32_t TimeOuts() const { return staleCount_ >> 12; }
  int32_t NextOut() const { return nextOut_; }
  int32_t NextIn() const { return nextIn_; }
  int32_t NextExec() const { return nextExec_; }
  // Pads go out through the pairs: each frame that posts takes the pad once.
  bool Exchanging() const { return active_ && records_ && nextExec_ != 0 && IsConnected(); }
  bool Stalled() const { return stalled_ != 0; }
  int32_t ReceivedThisFrame() const { return receivedThisFrame_; }
  // Pairs run since the exchange started and a running hash of what they
  // carried, the same on both consoles (host's message first).
  int32_t ExecutedPairs() const { return executed_; }
  uint32_t PairHash() const { return pairHash_; }
  const adhoc::LinkRecord* Record(int i) const { return records_ ? &(*records_)[static_cast<size_t>(i)] : nullptr; }
  const adhoc::LinkPairTable* Pairs() const { return pairs_.get(); }
  // Test seam: a record as if it came off the air this frame.
  void TakeRecordForTest(const uint8_t* bytes, int size);

 private:
  CMAdhocSession* Session() const { return env_.session ? env_.session() : nullptr; }
  void TakeIncoming();
  void CheckReceived();
  void ExchangeData();
  void ClearRemotePads();

  AdhocLinkEnv env_;
  uint8_t result_ = 0;
  bool active_ = false;
  bool fresh_ = false;
  int32_t staleCount_ = 0;
  uint32_t lastSequence_ = 0;
  std::unique_ptr<adhoc::LinkPairTable> pairs_;
  std::unique_ptr<std::array<adhoc::LinkRecord, 3>> records_;  // local, peer, received
  std::array<uint8_t, adhoc::kLinkRecordSize> incoming_{};
  int32_t nextOut_ = 0, nextIn_ = 0, nextExec_ = 0;
  int32_t receivedThisFrame_ = 0;
  uint8_t exchangeBusy_ = 0;
  int32_t stalled_ = 0;
  int32_t executed_ = 0;
  uint32_t pairHash_ = 0;
};

// The program's link, as the frame loop, the exit callback, the menus and the
// field call it.
class CMAdhocLink {
 public:
  static void Update();
  static void PollDialog();
  static void Disconnect();
  static bool IsTerminated();
  static void Start();
  static void Stop();
  static bool IsConnected();
  // A fresh record from the peer was taken.
  static bool IsFresh();
  static void Host();
  static void Scan();
  static bool HasError();
  static bool IsWlanSwitchOff();
  static bool IsHost();
  static uint8_t GetResult();
  static void SetResult(uint8_t r);
  static void StartExchange();
  static void ResetRecords();
  static int32_t CountPairs();
  static int32_t PostMessage(uint16_t buttons, int8_t x, int8_t y, uint32_t value);
  static int32_t MatchFrameCount();
  static int32_t MatchPhaseStartFrame();
  static AdhocLink& Get();
  // The program's neighbours: the holder, the pad, the notices, the save
  // block and profile; the start-up adds the field's.
  static AdhocLinkEnv DefaultEnv();
  // Replaces the program's neighbours (the start-up's, or a test's).
  static void SetEnv(const AdhocLinkEnv& env);
  // The loopback layer the program's session opens when the link starts
  // (closed again when it ends, with the counters line on stderr).
  static void SetHostConfig(const hostadhoc::LoopbackConfig& config);
  // Test seam: the link stays unterminated for `updates` more Update calls
  // (-1 for ever) while no session exists.
  static void HoldOpenForTest(int32_t updates);
};
