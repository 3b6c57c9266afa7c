// The session's matching: the candidates that say hello, the requests and
// answers between them, the queued matching events, and the step into game
// mode with the peers' hello and game-mode buffers.
#include "adhoc/CMAdhoc.h"

#include <algorithm>
#include <array>
#include <cstring>

using hostadhoc::Address;

// A slot whose status is 0 counts as empty, so an address left in it cannot match. Both slots are
// searched whatever candidateCount_ says, and -1 means not found.
int CMAdhocSession::FindCandidate(const Address& mac) const {
  for (int k = 0; k < 2; ++k)
    if (candidates_[static_cast<size_t>(k)].status != 0 && candidates_[static_cast<size_t>(k)].mac == mac) return k;
  return -1;
}

// Closes the gap so that the remaining candidate sits in slot 0: removing 0 copies slot 1 down and
// clears slot 1, while removing 1 skips the loop and just clears. An index outside the counted
// range changes nothing, so the count cannot drop below zero here.
void CMAdhocSession::RemoveCandidate(int k) {
  if (k < 0 || k >= candidateCount_) return;
  for (int i = k; i + 1 < 2; ++i) candidates_[static_cast<size_t>(i)] = candidates_[static_cast<size_t>(i + 1)];
  candidates_[1] = adhoc::Candidate{};
  if (targetCandidate_ == k) targetCandidate_ = -1;
  --candidateCount_;
}

void CMAdhocSession::FreePeer(const Address& mac) {
  for (auto& p : peers_)
    if (p.used && p.mac == mac) p = adhoc::Peer{};
}

// Records the candidate in the first unused peer slot. Nothing happens when all slots are taken.
void CMAdhocSession::TakePeer(int k) {
  for (auto& p : peers_) {
    if (p.used) continue;
    p.used = true, p.mac = candidates_[static_cast<size_t>(k)].mac, p.hello = candidates_[static_cast<size_t>(k)].hello;
    return;
  }
}

void CMAdhocSession::StartMatching() {
  for (auto& p : peers_) p = adhoc::Peer{};
  if (net_.MatchingInit() < 0) {
    transportState_ = 0;
    return;
  }
  targetCandidate_ = -1;
  const int mode = role_ == 1 ? hostadhoc::kPeerToPeer : role_ == 2 ? hostadhoc::kParent : hostadhoc::kChild;
  hostadhoc::MatchingParams params;
  params.mode = mode;
  // The callback captures this, so the session must stay at the same address for as long as the
  // matching can deliver events.
  matchingId_ = net_.MatchingCreate(params, [this](int id, int ev, const Address& mac, int len, const uint8_t* d) {
    OnMatching(id, ev, mac, len, d);
  });
  // Roles 1 and 2 fill slot 0 with themselves first, so TakePeer puts the partner after them.
  // IsMaster relies on this order for role 1.
  if (role_ != 3) {
    peers_[0].used = true, peers_[0].mac = ownMac_;
    std::memcpy(peers_[0].hello.data(), helloData_.data(), adhoc::kHelloSize);
    // An id of -1 marks a queue entry as free, for OnMatching to fill and ProcessQueue to release.
    if (role_ == 2)
      for (auto& q : eventQueue_) q.id = -1;
  }
  // Role 3 sends its hello up to the first zero byte, so a zero at index 9 gives length 9. The
  // other roles send 33 bytes, zeros included.
  const int helloLength =
      role_ == 3 ? static_cast<int>(std::find(helloData_.begin(), helloData_.end(), 0) - helloData_.begin()) : 33;
  if (matchingId_ <= 0 || net_.MatchingStart(matchingId_, helloData_.data(), helloLength) != 0) {
    transportState_ = 0;
    return;
  }
  matchingMode_ = role_;
  transportState_ = 3;
}

void CMAdhocSession::StopMatching() {
  // The chain stops before it deletes, and the id is cleared just when both calls return 0.
  if (matchingId_ > 0 && net_.MatchingStop(matchingId_) == 0 && net_.MatchingDelete(matchingId_) == 0) matchingId_ = 0;
  if (net_.MatchingTerm() == 0) candidateCount_ = 0, matchingMode_ = 0;
}

void CMAdhocSession::OnMatching(int id, int event, const Address& mac, int length, const uint8_t* data) {
  adhoc::QueuedEvent e;
  e.id = id, e.event = event, e.mac = mac;
  // A negative length becomes 0 and a long one is cut to kQueueData, so the copy fits the entry's
  // buffer.
  e.length = std::clamp(length, 0, adhoc::kQueueData);
  if (e.length > 0 && data)
    std::memcpy(e.data.data(), data, static_cast<size_t>(e.length));
  else
    e.length = 0;
  // Role 1 acts on the event inside the callback. The other roles queue it for ProcessQueue, and
  // an event that finds no free entry is dropped.
  if (role_ == 1) {
    HandleEvent(e);
    timer_ = 600;
    return;
  }
  for (auto& q : eventQueue_) {
    if (q.id != -1) continue;
    q = e;
    // Stored with its own id of -1, the event would look like a free entry and be lost.
    if (q.id == -1) q.id = 0;
    return;
  }
}

void CMAdhocSession::ProcessQueue() {
  if (role_ != 2 && role_ != 3) return;
  bool handled = false;
  for (auto& q : eventQueue_) {
    if (q.id == -1) continue;
    // The entry is copied and released before handling, so a new event can use the slot while
    // HandleEvent runs on the copy.
    const adhoc::QueuedEvent e = q;
    q.id = -1;
    // This is worked out before HandleEvent, which may add or remove the candidate. An empty list
    // counts as known because HandleEvent then takes the sender in.
    const bool known = FindCandidate(e.mac) >= 0 || candidateCount_ == 0;
    HandleEvent(e);
    handled = handled || known;
  }
  if (handled && role_ == 2) timer_ = 600;
}

void CMAdhocSession::HandleEvent(const adhoc::QueuedEvent& e) {
  // While this is set, RequestMatch and AnswerMatch return 0. Each way out of this method has to
  // clear it again.
  inCallback_ = true;
  if (FindCandidate(e.mac) < 0 && candidateCount_ == 0) {
    candidates_[0] = adhoc::Candidate{};
    candidates_[0].status = 2, candidates_[0].mac = e.mac, candidates_[0].helloTimer = 900;
    candidateCount_ = 1;
  }
  const int k = FindCandidate(e.mac);
  if (k < 0) {
    if (role_ == 2 && e.event == hostadhoc::kRequest) net_.MatchingCancelTarget(matchingId_, e.mac);
    inCallback_ = false;
    return;
  }
  adhoc::Candidate& c = candidates_[static_cast<size_t>(k)];
  const bool host = role_ == 2, guest = role_ == 3;
  switch (e.event) {
    case hostadhoc::kHello:
      if (!host) c.status = 2, adhoc::ReadHello(&c, e.data.data(), e.length), c.helloTimer = 900;
      break;
    case hostadhoc::kRequest:
      // ReadRequest stands last in the condition, so requestGroupName_ is not handed to it until
      // the state checks have passed. A guest accepts the request without parsing it.
      if (host) {
        if (targetCandidate_ == -1 && transportState_ == 3 && c.status == 2 &&
            adhoc::ReadRequest(e.data.data(), e.length, &requestGroupName_))
          c.status = 3, transportState_ = 4, targetCandidate_ = k;
      } else if (transportState_ == 3 && (guest || adhoc::ReadRequest(e.data.data(), e.length, &requestGroupName_))) {
        c.status = 3, transportState_ = 4, targetCandidate_ = k;
      }
      break;
    case hostadhoc::kLeave:
      c.status = 2, FreePeer(c.mac);
      if (!host) transportState_ = 3;
      break;
    case hostadhoc::kDeny:
      if (!host) c.status = 2, transportState_ = 6;
      break;
    case hostadhoc::kCancel:
      c.status = 2;
      if (!host) transportState_ = 6;
      break;
    case hostadhoc::kAccept:
      if (!host) adhoc::ReadAccept(e.data.data(), e.length, &groupName_);
      break;
    case hostadhoc::kEstablished:
      if (!guest) c.status = 6;
      TakePeer(k);
      transportState_ = 10;
      break;
    case hostadhoc::kBye:
      // A bye from an established partner keeps the candidate and its peer entry, marked 7.
      // Otherwise it is treated like a timeout.
      if (!guest && c.status == 6) {
        c.status = 7;
        break;
      }
      [[fallthrough]];
    case hostadhoc::kTimeout: {
      // The address is copied because c refers to a slot that RemoveCandidate overwrites, and
      // FreePeer still needs it.
      const Address mac = c.mac;
      RemoveCandidate(k), FreePeer(mac);
      if (!host) transportState_ = 3;
      if (guest && e.event == hostadhoc::kBye) Disconnect(false), state_ = adhoc::kUnDef, Notice(10, 90);
      break;
    }
    case hostadhoc::kError:
      state_ = adhoc::kMesDisp;
      break;
    default:
      break;
  }
  inCallback_ = false;
}

int32_t CMAdhocSession::GetCandidateCount() const { return transportState_ == 3 ? candidateCount_ : 0; }

int32_t CMAdhocSession::GetCandidates(adhoc::Candidate* out) const {
  if (transportState_ != 3) return 0;
  for (int i = 0; i < candidateCount_; ++i) out[i] = candidates_[static_cast<size_t>(i)];
  return candidateCount_;
}

// A negative index is the player's refusal, sent by the list page's second line: it disconnects
// instead of asking for a match.
int32_t CMAdhocSession::RequestMatch(int i) {
  if (i < 0) {
    Disconnect(false);
    state_ = adhoc::kDisconnectedToNon;
    return 0;
  }
  if (inCallback_ || transportState_ != 3 || i >= 2 || candidates_[static_cast<size_t>(i)].status != 2) return 0;
  requestGroupName_ = ownGroupName_;
  // Bytes 0 to 7 carry the group name and bytes 8 to 40 the hello, 41 in all.
  uint8_t req[41] = {};
  std::memcpy(req, requestGroupName_.data(), 8);
  std::memcpy(req + 8, helloData_.data(), 33);
  adhoc::Candidate& c = candidates_[static_cast<size_t>(i)];
  if (net_.MatchingSelectTarget(matchingId_, c.mac, req, 41) != 0) {
    c.status = 0;
  } else {
    c.status = 4, transportState_ = 5, timer_ = 1800;
  }
  return 1;
}

// Accepting needs a target in status 3 and sends it the 8-byte group name. Refusing returns the
// target to status 2 and frees targetCandidate_ for another request.
int32_t CMAdhocSession::AnswerMatch(bool accept) {
  if (inCallback_ || targetCandidate_ < 0) return 0;
  adhoc::Candidate& t = candidates_[static_cast<size_t>(targetCandidate_)];
  if (accept) {
    if (t.status != 3) return 0;
    if (net_.MatchingSelectTarget(matchingId_, t.mac, reinterpret_cast<const uint8_t*>(groupName_.data()), 8) == 0)
      t.status = 5;
    timer_ = 600;
    return 1;
  }
  net_.MatchingCancelTarget(matchingId_, t.mac);
  t.status = 2, transportState_ = 9, targetCandidate_ = -1;
  return 1;
}

void CMAdhocSession::EnterGameMode() {
  if (transportKind_ == 3) return;  // game mode is not offered by the host layer
  if (ctlEvent_ == 3 || ctlEvent_ == 0) {
    // Just the first two characters change: "AB123456" becomes "TR123456" for an exchange and
    // "VS123456" otherwise. The scan below looks for the same prefixes.
    std::array<char, 8> name = requestGroupName_;
    name[0] = env_.exchange ? 'T' : 'V';
    name[1] = env_.exchange ? 'R' : 'S';
    groupName_ = name;
    if (JoinOrCreateGroup(name.data())) {
      transportState_ = 14;
      sockets_ = {-1, -1}, openMarks_ = {-1, -1}, socketCount_ = 0;
    }
  } else if (ctlEvent_ == 4 && timer_ > 0) {
    scanCount_ = CollectScanResults(env_.exchange ? "TR" : "VS");
    ctlEvent_ = 0;
    // If nothing was found and no new scan starts, ctlEvent_ goes back to 4 so that a later call
    // collects again while the timer lasts.
    if (scanCount_ == 0 && !Scan(true)) ctlEvent_ = 4;
  }
}

bool CMAdhocSession::IsMaster() const {
  if (role_ == 2) return true;
  if (role_ == 3) return false;
  const Address& a = peers_[0].mac;
  const Address& b = peers_[1].mac;
  // Bytes 2, 1, 0 form the first number compared and bytes 5, 4, 3 break a tie. Bytes 0 to 2 of 2,
  // 0, 1 give 0x010002, which beats 0x010001 from 1, 0, 1. Each side has itself in slot 0, so
  // different addresses give opposite answers.
  const uint32_t ah = static_cast<uint32_t>(a[2] << 16 | a[1] << 8 | a[0]),
                 bh = static_cast<uint32_t>(b[2] << 16 | b[1] << 8 | b[0]);
  const uint32_t al = static_cast<uint32_t>(a[5] << 16 | a[4] << 8 | a[3]),
                 bl = static_cast<uint32_t>(b[5] << 16 | b[4] << 8 | b[3]);
  return ah != bh ? ah > bh : al >= bl;
}

// The pointer leads into peers_ and is no copy, so FreePeer or StartMatching changes what it
// shows. An unused or invalid slot gives null.
const uint8_t* CMAdhocSession::GetPeerHello(int slot) const {
  return slot >= 0 && slot < 2 && peers_[static_cast<size_t>(slot)].used
             ? peers_[static_cast<size_t>(slot)].hello.data()
             : nullptr;
}

uint8_t* CMAdhocSession::GetGameModeBuffer(int slot) {
  return slot >= 0 && slot < 2 && peers_[static_cast<size_t>(slot)].used
             ? peers_[static_cast<size_t>(slot)].gameMode.data()
             : nullptr;
}
