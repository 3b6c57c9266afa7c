/*
 * Runs a message exchange in step between two consoles on top of a CMAdhocSession. Update is the
 * path of each frame: it pumps the wireless layer, moves received bytes into record 2, copies a
 * record that checks into record 1, runs at most one pair, posts at most one message into record
 * 0, queues that record and steps the session. Start must come first because it allocates the
 * records, and StartExchange must follow before a pair can run, as nextExec_ 0 means no exchange.
 * The CMAdhocLink half binds one such link to the program's stack, pads, notices and message
 * values.
 */
#include "adhoc/CMAdhocLink.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "adhoc/CMAdhoc.h"
#include "adhoc/NetNotice.h"
#include "adhoc/VersusValues.h"
#include "adhoc/TradeExchange.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuState.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMVersusRecords.h"

namespace {

// The shifted copies of h make the result depend on the order of the calls, so both consoles must
// feed the same values in the same order.
uint32_t Mix(uint32_t h, uint32_t v) {
  h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
  return h;
}
// Buttons take bits 0 to 15, x bits 16 to 23 and y bits 24 to 31. The uint8_t casts stop a
// negative stick value from spreading over its neighbours: x = -1 gives 0x00FF0000, not
// 0xFFFF0000.
uint32_t PackMessage(const adhoc::LinkMessage& m) {
  return static_cast<uint32_t>(m.buttons) | static_cast<uint32_t>(static_cast<uint8_t>(m.x)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(m.y)) << 24;
}

}  // namespace

// Zeroes both channels that pairs feed, so a button held in the last pair does not stay down when
// no further pair comes.
void AdhocLink::ClearRemotePads() {
  if (!env_.remotePad) return;
  for (int kind : {2, 3}) env_.remotePad(kind, 0, 0, 0);
}

// Switches the exchange off by zeroing nextExec_, which StartExchange needs before it will start
// again. Works without allocated tables too. The stale count and the last sequence number are left
// alone.
void AdhocLink::ResetRecords() {
  if (pairs_) adhoc::ClearPairs(pairs_.get());
  if (records_) {
    (*records_)[0] = adhoc::LinkRecord{};
    (*records_)[1] = (*records_)[2] = (*records_)[0];
  }
  nextOut_ = nextIn_ = nextExec_ = stalled_ = 0;
  executed_ = 0, pairHash_ = 0;
  if (int32_t* mark = env_.matchMark ? env_.matchMark() : nullptr) *mark = 0;
  ClearRemotePads();
  exchangeBusy_ = 0;
}

void AdhocLink::AllocRecords() {
  if (!pairs_) pairs_ = std::make_unique<adhoc::LinkPairTable>();
  if (!records_) records_ = std::make_unique<std::array<adhoc::LinkRecord, 3>>();
  ResetRecords();
}

// Other methods test these pointers for null to see whether the link is set up. The counters keep
// their values until the next ResetRecords.
void AdhocLink::FreeRecords() {
  pairs_.reset();
  records_.reset();
}

void AdhocLink::Start() {
  // The save block first: the session's hello carries the player's name.
  if (env_.onStart) env_.onStart();
  // A session that already exists is kept. If none can be created the link still becomes active,
  // and Update returns early.
  if (!Session() && env_.createSession) env_.createSession();
  if (CMAdhocSession* s = Session()) s->MakeGroupName();
  AllocRecords();
  active_ = true, staleCount_ = 0, fresh_ = false;
}

void AdhocLink::Stop() {
  if (env_.onStop) env_.onStop();
  FreeRecords();
  active_ = false, fresh_ = false;
}

void AdhocLink::PollDialog() {
  if (CMAdhocSession* s = Session()) s->PollDialog();
}
void AdhocLink::Host() {
  if (CMAdhocSession* s = Session()) s->Host();
}
void AdhocLink::Scan() {
  if (CMAdhocSession* s = Session()) s->Scan(false);
}
void AdhocLink::Disconnect() {
  if (CMAdhocSession* s = Session()) s->Disconnect(false);
}
bool AdhocLink::IsConnected() const {
  const CMAdhocSession* s = Session();
  return s && s->IsConnected();
}
// No session counts as terminated, so a caller waiting for the end is not left hanging after
// Update has destroyed it.
bool AdhocLink::IsTerminated() const {
  const CMAdhocSession* s = Session();
  return !s || s->IsTerminated();
}
bool AdhocLink::HasError() const {
  const CMAdhocSession* s = Session();
  return s && s->HasError();
}
bool AdhocLink::IsWlanSwitchOff() const { return env_.wlanSwitchOff && env_.wlanSwitchOff(); }
bool AdhocLink::IsHost() const {
  const CMAdhocSession* s = Session();
  return !s || s->IsHost();
}
// ExchangeData sets 1 before it looks for a pair and 0 once one has run, so the value stays 1 on a
// frame that ran none.
void AdhocLink::SetResult(uint8_t r) {
  result_ = r;
  if (env_.linkWait) env_.linkWait(r);
}

int32_t AdhocLink::MatchPhaseStartFrame() const {
  const int32_t* mark = env_.matchMark ? env_.matchMark() : nullptr;
  return mark ? *mark : 0;
}

int32_t AdhocLink::CountPairs() const { return pairs_ ? adhoc::CountWholePairs(*pairs_) : 0; }

// Does nothing while an exchange is running. Numbers start at 1 because 0 marks the exchange as
// off, and the local Base of 1 matches the first number that PostMessage hands out.
void AdhocLink::StartExchange() {
  if (!pairs_ || !records_ || nextExec_ != 0) return;
  ClearRemotePads();
  nextOut_ = nextIn_ = nextExec_ = 1;
  adhoc::LinkRecord& local = (*records_)[0];
  adhoc::LinkRecord& peer = (*records_)[1];
  local.Base() = 1, local.Ack() = 0, local.Count() = 0;
  peer.Ack() = 0, peer.Base() = 0, peer.Count() = 0;
  executed_ = 0, pairHash_ = 0;
  exchangeBusy_ = 0;
}

// Returns 1 when the message was taken. On 0 (no tables, a full window, or StorePair refusing)
// nextOut_ and Count stay as they were, so the same number can be tried again.
int32_t AdhocLink::PostMessage(uint16_t buttons, int8_t x, int8_t y, uint32_t value) {
  if (!records_ || !pairs_) return 0;
  adhoc::LinkRecord& local = (*records_)[0];
  if (local.Count() >= adhoc::kLinkWindow) return 0;
  const adhoc::LinkMessage m{value, buttons, x, y};
  // The pair table comes first: if it refuses, the record must not send a message whose own half
  // is missing here.
  if (!adhoc::StorePair(pairs_.get(), static_cast<uint32_t>(nextOut_), false, m)) return 0;
  local.SetSlot(static_cast<int>(local.Count()), m);
  ++local.Count(), ++nextOut_;
  return 1;
}

// Only a whole record is taken: a short payload would leave part of the last
// one in place.
void AdhocLink::TakeIncoming() {
  CMAdhocSession* s = Session();
  if (s && s->TakeReceivedLength() == adhoc::kLinkRecordSize)
    (*records_)[2] = adhoc::LinkRecord::FromBytes(incoming_.data());
}

void AdhocLink::TakeRecordForTest(const uint8_t* bytes, int size) {
  if (!records_ || size != adhoc::kLinkRecordSize) return;
  (*records_)[2] = adhoc::LinkRecord::FromBytes(bytes);
}

// Runs on each connected frame, with or without new bytes. If nothing arrived, record 2 still
// holds the old sequence number, and that is what makes the stale count rise.
void AdhocLink::CheckReceived() {
  const adhoc::LinkRecord& received = (*records_)[2];
  if (adhoc::RecordChecks(received)) {
    (*records_)[1] = received;
    if (received.Sequence() != lastSequence_) lastSequence_ = received.Sequence(), fresh_ = true, staleCount_ = 0;
    else ++staleCount_;
  } else {
    ++staleCount_;
  }
  // The low 12 bits count stale frames and the bits above count time-outs. At 301 the count
  // becomes 0x1000, one time-out with the frames back at 0; another 301 stale frames make it
  // 0x2000. A fresh record clears both parts.
  if ((staleCount_ & 0xFFF) < kStaleFrames) return;
  staleCount_ = (staleCount_ & ~0xFFF) + 0x1000;
  const int language = env_.language ? env_.language() : 1;
  const int32_t limit = language == 0 || language == 2 || language == 3 ? 3 : 1;
  CMAdhocSession* s = Session();
  // With limit 1 the first time-out reconnects and the second ends the link; with limit 3 the
  // fourth ends it. Notice 10 follows Disconnect, which puts up a notice of its own, and the
  // session's retry state gives up when it sees 10.
  if (TimeOuts() > limit) {
    if (s) s->Disconnect(false);
    if (env_.notice) env_.notice(10, 90);
  } else if (s) {
    s->Disconnect(true);
  }
  fresh_ = false;
}

void AdhocLink::ExchangeData() {
  if (nextExec_ == 0) return;
  adhoc::LinkRecord& local = (*records_)[0];
  if (nextIn_ > 0) {
    receivedThisFrame_ = adhoc::ReceiveMessages(pairs_.get(), &local, (*records_)[1], &nextIn_);
    SetResult(1);
  }
  adhoc::LinkPair* pair = nullptr;
  for (adhoc::LinkPair& p : *pairs_)
    if (p.number == static_cast<uint32_t>(nextExec_) && p.Whole()) pair = &p;
  bool run = pair != nullptr;
  if (!pair) stalled_ = 1;
  // The first pair, and the first after a gap, wait for three whole pairs. If pair 5 was late, it
  // runs only once three are whole, for example 5, 6 and 7; after that one runs per frame.
  if (run && (stalled_ || nextExec_ == 1)) {
    if (CountPairs() >= 3) stalled_ = 0;
    else run = false;
  }
  if (run) {
    // Copied out because the slot is emptied before the values are applied.
    const adhoc::LinkMessage own = pair->own, other = pair->other;
    // Pairs 1 to 3 feed no pads, but their values still reach applyPair.
    if (nextExec_ >= 4 && env_.remotePad) {
      env_.remotePad(2, own.buttons, own.x, own.y);
      env_.remotePad(3, other.buttons, other.x, other.y);
    }
    *pair = adhoc::LinkPair{};
    if (env_.applyPair) env_.applyPair(nextExec_, own.value, other.value);
    const bool host = IsHost();
    // Ordering by host instead of by own and other gives both consoles the same hash.
    const adhoc::LinkMessage& first = host ? own : other;
    const adhoc::LinkMessage& second = host ? other : own;
    pairHash_ = Mix(Mix(Mix(Mix(pairHash_, static_cast<uint32_t>(nextExec_)), first.value), PackMessage(first)),
                    second.value);
    pairHash_ = Mix(pairHash_, PackMessage(second));
    ++executed_, ++nextExec_;
    // Gets the number of the next pair: after pair 1 has run it is told 2.
    if (env_.matchClock) env_.matchClock(nextExec_);
    SetResult(0);
  }
  // Posting runs at most three messages ahead, and only 1..3 before the
  // first pair.
  if (nextOut_ == 0 || nextOut_ > nextExec_ + 3) return;
  // The general limit would let number 4 out here, since 4 is not above 1 + 3. This stops at the
  // three messages that pair 1 waits for.
  if (nextExec_ == 1 && nextOut_ >= 4) {
    stalled_ = 0;
    return;
  }
  const adhoc::LinkMessage pad = env_.localPad ? env_.localPad() : adhoc::LinkMessage{0, 0, 0, 0};
  const uint32_t value = env_.postValue ? env_.postValue(nextOut_) : 0;
  // A pad word equal to kLinkAbsent goes out as 0, so no message posted here carries that value as
  // its buttons. If the post is refused, postValue is asked for the same number again on a later
  // frame.
  PostMessage(pad.buttons == adhoc::kLinkAbsent ? 0 : pad.buttons, pad.x, pad.y, value);
}

void AdhocLink::Update() {
  if (env_.pump) env_.pump();
  CMAdhocSession* s = Session();
  if (!s) return;
  if (active_ && records_ && s->IsConnected()) {
    TakeIncoming();
    CheckReceived();
    // A time-out may have ended the link's data group.
    if (s->IsConnected()) {
      ExchangeData();
      adhoc::LinkRecord& local = (*records_)[0];
      // The sequence rises even when no message was posted, because the peer tells a live record
      // from a repeated one by it. The check is taken last, once the other fields are final.
      ++local.Sequence();
      local.Check() = static_cast<uint32_t>(adhoc::CountRecordBits(local));
      uint8_t out[adhoc::kLinkRecordSize];
      local.ToBytes(out);
      const int index = s->IsMaster() ? 1 : 0;
      s->QueueSend(index, out, adhoc::kLinkRecordSize);
      // The session keeps this pointer and writes through it in a later step, so the buffer is a
      // member. The outgoing bytes may be local, as QueueSend copies them at once.
      s->QueueReceive(index, incoming_.data(), adhoc::kLinkRecordSize);
    }
  }
  s->Update();
  if (s->IsTerminated()) {
    // The pointer s is dead after this call and must not be used below it.
    if (env_.destroySession) env_.destroySession();
    Stop();
  }
}

// The program's link.
namespace {

hostadhoc::LoopbackConfig hostConfig;
bool hostConfigured = false;
std::unique_ptr<hostadhoc::Stack> hostStack;
int32_t holdOpen = 0;

// The session goes first: it holds handlers and sockets on the stack.
void CloseHostStack() {
  // Makes a second call harmless, as the exit handler, the menu reset and the end of a session can
  // each get here.
  if (!hostStack) return;
  CMAdhoc::Destroy();
  std::fprintf(stderr, "adhoc: %s\n", hostadhoc::DescribeCounters(hostStack->GetCounters()).c_str());
  hostStack.reset();
}

struct ProgramLink {
  // Registered inside the constructor, so at exit it runs after the link has been destroyed;
  // CloseHostStack must not call Program().
  ProgramLink() : link(CMAdhocLink::DefaultEnv()) { std::atexit(CloseHostStack); }
  AdhocLink link;
};
ProgramLink& Program() {
  static ProgramLink p;
  return p;
}

void ResetLink() {
  // Needed besides CloseHostStack, which returns before emptying the holder when no stack is open.
  CMAdhoc::Destroy();
  CloseHostStack();
  Program().link.Stop();
  GetNetNotices().Reset();
}

void CreateProgramSession() {
  if (!hostStack) {
    if (!hostConfigured) return;  // no ad-hoc layer in this program
    std::string error;
    hostStack = hostadhoc::OpenLoopback(hostConfig, &error);
    // The stack stays empty on failure, so the next Start tries to open it again.
    if (!hostStack) {
      std::fprintf(stderr, "adhoc: %s\n", error.c_str());
      return;
    }
  }
  AdhocEnv env;
  env.stack = hostStack.get();
  env.notices = &GetNetNotices();
  env.exchange = CMMenuMng::TestFlags(64);
  env.language = GetSystemConfig() ? GetSystemConfig()->GetLanguage() : 1;
  if (const uint8_t* block = GetSaveBlock()) {
    std::memcpy(env.playerName.data(), block, 30);  // at most 15 units, terminated
    env.level = static_cast<int8_t>(GetSaveBlockLevel());
  }
  // Must precede Create, which hands the stored environment to the new session. Role 1 is only the
  // starting value; Host makes it 2 and Join 3.
  CMAdhoc::SetEnv(env);
  CMAdhoc::Create(1, 1, 2);
}

}  // namespace

// linkWait, matchClock and matchMark stay unset here, and the link skips each callback that is
// empty.
AdhocLinkEnv CMAdhocLink::DefaultEnv() {
  AdhocLinkEnv e;
  e.session = [] { return CMAdhoc::Get(); };
  e.createSession = CreateProgramSession;
  e.destroySession = [] {
    CMAdhoc::Destroy();
    CloseHostStack();
  };
  e.pump = [] {
    if (hostStack) hostStack->Pump();
  };
  e.language = [] { return GetSystemConfig() ? GetSystemConfig()->GetLanguage() : 1; };
  e.localPad = [] {
    adhoc::LinkMessage m{0, 0, 0, 0};
    if (const CMPadState* pad = GetPadState(0)) m.buttons = pad->buttons.current, m.x = pad->stickX, m.y = pad->stickY;
    return m;
  };
  e.remotePad = [](int kind, uint16_t buttons, int8_t x, int8_t y) {
    if (CMPadMng* mng = GetPadMng()) mng->SetExternalButtons(kind, buttons), mng->SetExternalStick(kind, x, y);
  };
  e.notice = [](int32_t code, int32_t frames) { GetNetNotices().SetNetNotice(code, frames); };
  e.onStart = [] {
    if (!GetSaveBlock()) CreateSaveBlock();
    if (!GetVersusProfile()) CreateVersusProfile();
    GetNetNotices().errorClose = false;
  };
  e.onStop = FreeVersusProfile;
  // The exchange's values while it is open, else the versus set-up's and
  // the match's.
  e.postValue = [](int32_t n) {
    return GetTradeExchange().Active() ? GetTradeExchange().PostValue() : versus::Program().Post(n);
  };
  // A trade needs only the peer's value, while the versus code gets both halves and the pair
  // number.
  e.applyPair = [](int32_t n, uint32_t own, uint32_t other) {
    if (GetTradeExchange().Active())
      GetTradeExchange().ApplyPeer(other);
    else
      versus::Program().Apply(n, own, other);
  };
  e.wlanSwitchOff = [] { return hostStack && !hostStack->WlanSwitchOn(); };
  return e;
}

AdhocLink& CMAdhocLink::Get() {
  static const bool registered = (RegisterMenuReset(ResetLink), true);
  (void)registered;
  return Program().link;
}
// Replaces the whole link, so records, counters and the active flag are lost; call it before
// Start.
void CMAdhocLink::SetEnv(const AdhocLinkEnv& env) { Get() = AdhocLink(env); }
void CMAdhocLink::SetHostConfig(const hostadhoc::LoopbackConfig& config) { hostConfig = config, hostConfigured = true; }

void CMAdhocLink::Update() {
  // Only a positive count runs down, so a negative one never reaches the 0 that IsTerminated asks
  // for.
  if (holdOpen > 0) --holdOpen;
  Get().Update();
}
void CMAdhocLink::PollDialog() { Get().PollDialog(); }
void CMAdhocLink::Disconnect() { Get().Disconnect(); }
bool CMAdhocLink::IsTerminated() { return holdOpen == 0 && Get().IsTerminated(); }
void CMAdhocLink::Start() { Get().Start(); }
void CMAdhocLink::Stop() { Get().Stop(); }
bool CMAdhocLink::IsConnected() { return Get().IsConnected(); }
bool CMAdhocLink::IsFresh() { return Get().IsFresh(); }
void CMAdhocLink::Host() { Get().Host(); }
void CMAdhocLink::Scan() { Get().Scan(); }
bool CMAdhocLink::HasError() { return Get().HasError(); }
bool CMAdhocLink::IsWlanSwitchOff() { return Get().IsWlanSwitchOff(); }
bool CMAdhocLink::IsHost() { return Get().IsHost(); }
uint8_t CMAdhocLink::GetResult() { return Get().GetResult(); }
void CMAdhocLink::SetResult(uint8_t r) { Get().SetResult(r); }
void CMAdhocLink::StartExchange() { Get().StartExchange(); }
void CMAdhocLink::ResetRecords() { Get().ResetRecords(); }
int32_t CMAdhocLink::CountPairs() { return Get().CountPairs(); }
int32_t CMAdhocLink::PostMessage(uint16_t buttons, int8_t x, int8_t y, uint32_t value) {
  return Get().PostMessage(buttons, x, y, value);
}
int32_t CMAdhocLink::MatchFrameCount() { return Get().MatchFrameCount(); }
int32_t CMAdhocLink::MatchPhaseStartFrame() { return Get().MatchPhaseStartFrame(); }
void CMAdhocLink::HoldOpenForTest(int32_t updates) { holdOpen = updates; }
