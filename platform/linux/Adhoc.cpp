// The ad-hoc stack both backends share: group control, matching and
// datagrams over a Medium, with faults applied to what it sends.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "platform/linux/AdhocInternal.h"

namespace hostadhoc {

namespace {

// Must stay well below kScanUs: a one-second scan spans about five beacons, so losing one does not
// hide a group.
constexpr uint64_t kBeaconUs = 200000;
constexpr uint64_t kScanUs = 1000000;
constexpr uint64_t kJoinRetryUs = 250000;
// At one request every 250 ms this allows about twelve tries before the join is dropped.
constexpr uint64_t kJoinGiveUpUs = 3000000;
constexpr size_t kMaxMembers = 16;
constexpr size_t kMaxPeers = 16;
constexpr size_t kSocketQueue = 512;
// Sequence numbers remembered per sender to recognise resends.
constexpr size_t kSeenWindow = 64;
constexpr size_t kMaxRoutes = 64;
// A flood cannot hold one pump for ever.
constexpr int kMaxArrivalsPerPump = 8192;

// The asking side goes kPHello, kPRequestedByMe, kPEstablished; the answering side goes kPHello,
// kPRequestedByThem, kPAcceptedByMe, kPEstablished. A deny or a cancel leads back to kPHello.
enum PeerStatus : uint8_t { kPHello, kPRequestedByThem, kPRequestedByMe, kPAcceptedByMe, kPEstablished };

}  // namespace

// Everything the public calls and Pump share. Calls change flags and queue messages or events;
// Pump moves the traffic, runs the timers and hands the events to the handlers. Timers and faults
// use the cached now, so a call that sends outside Pump must refresh it from clock first.
struct Stack::State {
  std::unique_ptr<Medium> medium;
  Address address{};
  std::function<uint64_t()> clock;
  Faults faults;
  Counters counters;
  uint64_t now = 0;

  bool netInit = false, ctlInit = false;
  char product[kProductLength]{};
  std::map<int, CtlHandler> handlers;
  int nextHandler = 1;
  std::vector<std::pair<int, int32_t>> ctlEvents;

  bool connected = false, creator = false;
  char group[kGroupNameLength]{};
  // The other stations only, never our own address. The creator lists those that joined; a joiner
  // lists just the creator.
  std::vector<Address> members;
  uint64_t nextBeaconUs = 0;
  std::map<Address, int> route;  // kept until CtlTerm

  bool scanning = false;
  uint64_t scanEndUs = 0;
  // heard fills while a scan runs and replaces scanResult when it ends, so GetScanInfo keeps
  // giving the previous result until then.
  std::vector<ScanRecord> heard, scanResult;

  bool joining = false;
  ScanRecord joinTarget;
  uint64_t joinStartUs = 0, nextJoinUs = 0;

  bool wlan = true;
  int32_t channel = 0, dialog = 0;

  // Matching.
  struct Peer {
    Address mac{};
    PeerStatus status = kPHello;
    uint64_t nextPingUs = 0;
    // Set from the sending of a ping until its ack, so a second ping does not start while the
    // first is still being resent.
    bool pingPending = false;
  };
  // A message waiting for its ack. It stays in the outbox until the ack arrives, its resends run
  // out, or its context or peer is dropped.
  struct Reliable {
    Address to{};
    uint8_t type = 0;
    uint16_t seq = 0;
    // A copy of the name at the time of sending, so resends keep it even if we have since entered
    // another group.
    char group[kGroupNameLength]{};
    std::vector<uint8_t> data;
    uint64_t nextUs = 0;
    int resendsLeft = 0;
    bool owned = true;  // false: a goodbye that outlives its context
  };
  struct MatchEvent {
    int event;
    Address mac;
    std::vector<uint8_t> data;
  };
  bool matchingInit = false;
  // ctxId is 0 when no context exists. lastCtxId only counts up, so the id of a deleted context
  // does not match a newer one.
  int ctxId = 0, lastCtxId = 0;
  bool running = false;
  MatchingParams params;
  MatchingHandler matchHandler;
  std::vector<uint8_t> hello;
  uint64_t nextHelloUs = 0;
  std::vector<Peer> peers;
  std::vector<Reliable> outbox;
  uint16_t nextSeq = 0;
  std::map<Address, std::deque<uint16_t>> seen;
  std::vector<MatchEvent> matchEvents;

  // A copy the fault plan delayed. order counts up with each entry and keeps copies with equal due
  // times in sending order.
  struct Held {
    uint64_t dueUs;
    uint64_t order;
    int toSlot, kind, fromKind;
    std::vector<uint8_t> bytes;
  };
  std::vector<Held> held;
  uint64_t heldOrder = 0;

  struct Datagram {
    Address from;
    int port;
    std::vector<uint8_t> bytes;
  };
  struct Socket {
    int port;
    std::deque<Datagram> queue;
  };
  std::map<int, Socket> sockets;
  int nextSocket = 1;

  State(std::unique_ptr<Medium> m, const Address& a, const FaultPlan& f, std::function<uint64_t()> c)
      : medium(std::move(m)), address(a), clock(std::move(c)), faults(f) {
    now = clock();
  }

  wire::Header Header(uint8_t type) const {
    wire::Header h;
    h.type = type;
    h.sender = address;
    h.slot = static_cast<uint8_t>(medium->Slot());
    std::memcpy(h.product, product, kProductLength);
    return h;
  }

  // Outgoing messages pass through here, so faults apply to control, matching and data alike. A
  // drop is silent to the caller. With two copies and a delay of 5000 us, sent rises by 2, delayed
  // by 2 and duplicated by 1, and both copies wait in held until now + 5000.
  void SendRaw(int toSlot, int kind, int fromKind, std::vector<uint8_t> bytes, Faults::Kind fk) {
    const Faults::Decision d = faults.OnSend(fk, now);
    if (d.drop) {
      ++counters.dropped;
      return;
    }
    if (d.copies > 1) ++counters.duplicated;
    for (int i = 0; i < d.copies; ++i) {
      ++counters.sent;
      if (d.delayUs > 0) {
        ++counters.delayed;
        held.push_back({now + d.delayUs, heldOrder++, toSlot, kind, fromKind, bytes});
      } else {
        medium->Send(toSlot, kind, fromKind, bytes.data(), bytes.size());
      }
    }
  }

  void SendControl(int toSlot, uint8_t type, const char* name) {
    SendRaw(toSlot, kKindControl, kKindControl,
            wire::Build(Header(type), name, static_cast<uint8_t>(channel), 0, nullptr, 0), Faults::Kind::kControl);
  }

  // Without a route nothing is sent and no error is given. For a reliable message the resend count
  // still runs down, so an unreachable peer ends in a time-out.
  void SendMatching(const Address& to, uint8_t type, const char* name, uint16_t seq, const uint8_t* data,
                    size_t length) {
    auto r = route.find(to);
    if (r == route.end()) return;
    SendRaw(r->second, kKindMatching, kKindMatching,
            wire::Build(Header(type), name, 0, seq, data, static_cast<uint16_t>(length)), Faults::Kind::kMatching);
  }

  // Sends at once, then lets RunTimers repeat it. With retries = 3 it goes out four times, one
  // resendUs apart, and is given up one resendUs after the last. The sequence number is raised
  // before use, so the first is 1, and resends keep the number so the receiver can spot them.
  void SendReliable(const Address& to, uint8_t type, const uint8_t* data, size_t length, bool owned) {
    Reliable r;
    r.to = to;
    r.type = type;
    r.seq = ++nextSeq;
    std::memcpy(r.group, group, kGroupNameLength);
    if (length) r.data.assign(data, data + length);
    r.nextUs = now + params.resendUs;
    r.resendsLeft = params.retries;
    r.owned = owned;
    SendMatching(to, type, r.group, r.seq, r.data.data(), r.data.size());
    outbox.push_back(std::move(r));
  }

  // The pointer leads into the peers vector and is valid only until a peer is added or removed.
  Peer* FindPeer(const Address& mac) {
    for (Peer& p : peers)
      if (p.mac == mac) return &p;
    return nullptr;
  }

  // A known peer is returned as it is, with its status and ping timer untouched. A new one starts
  // in kPHello; null means that the table is full.
  Peer* AddPeer(const Address& mac) {
    if (Peer* p = FindPeer(mac)) return p;
    if (peers.size() >= kMaxPeers) return nullptr;
    Peer p;
    p.mac = mac;
    p.nextPingUs = now + params.pingUs;
    peers.push_back(p);
    return &peers.back();
  }

  // Unowned goodbyes stay in the outbox. mac must not refer to an element of peers or outbox,
  // because the erasures move those elements.
  void ForgetPeer(const Address& mac) {
    peers.erase(std::remove_if(peers.begin(), peers.end(), [&](const Peer& p) { return p.mac == mac; }), peers.end());
    outbox.erase(
        std::remove_if(outbox.begin(), outbox.end(), [&](const Reliable& r) { return r.owned && r.to == mac; }),
        outbox.end());
  }

  // Only queues the event; Dispatch delivers it at the end of a pump.
  void Raise(int event, const Address& mac, const uint8_t* data = nullptr, size_t length = 0) {
    matchEvents.push_back({event, mac, std::vector<uint8_t>(data, data + length)});
  }

  // An event already waiting is not queued twice, but each error is kept because its code may
  // differ.
  void RaiseCtl(int event, int32_t error = 0) {
    for (const auto& e : ctlEvents)
      if (e.first == event && event != kCtlError) return;
    ctlEvents.push_back({event, error});
  }

  bool IsMember(const Address& mac) const { return std::find(members.begin(), members.end(), mac) != members.end(); }

  // Each slot's ports are bound by one process, so the slot an arrival comes
  // from proves who sent it: an address keeps the slot it was first heard
  // from until the ad-hoc control ends, and a claim from another slot is a
  // forgery. A silent peer then times out; nobody can speak in its name.
  bool RouteAllows(const Address& from, int slot) const {
    auto r = route.find(from);
    return r == route.end() || r->second == slot;
  }

  // Goes to the other slots rather than to members, since a scanning station is not a member yet.
  void BroadcastControl(uint8_t type) {
    for (int s = 0; s < kSlots; ++s)
      if (s != medium->Slot()) SendControl(s, type, group);
  }

  void OnArrival(const uint8_t* bytes, const Medium::Arrival& a);
  void OnControl(const wire::Message& m);
  void OnMatching(const wire::Message& m);
  void OnDatagram(const uint8_t* bytes, const Medium::Arrival& a);
  void RunTimers();
  void Dispatch();
};

// Filters an arrival from the outside in: fault cut, envelope, message format, product, then
// sender address. Only what passes them all reaches the control or matching handler.
void Stack::State::OnArrival(const uint8_t* bytes, const Medium::Arrival& a) {
  if (faults.CutActive(now)) {
    ++counters.dropped;
    return;
  }
  if (a.truncated || a.fromSlot < 0 || a.fromSlot >= kSlots || a.fromSlot == medium->Slot()) {
    ++counters.badDropped;
    return;
  }
  // Data messages carry their own prefix instead of the common header, so they must leave before
  // wire::Parse.
  if (a.kind >= kKindData1) return OnDatagram(bytes, a);
  wire::Message m;
  // The header must agree with how the message arrived: same slot, sent from the port kind it was
  // sent to, and a control type exactly when it came on the control port. Messages bearing our own
  // address are dropped too.
  if (wire::Parse(bytes, a.size, &m) != wire::Verdict::kOk || m.header.slot != a.fromSlot || a.fromKind != a.kind ||
      (a.kind == kKindControl) != wire::IsControl(m.header.type) || m.header.sender == address) {
    ++counters.badDropped;
    return;
  }
  // Traffic of another product is well formed, so it is counted apart from bad messages. Before
  // CtlInit everything that gets this far counts as foreign.
  if (!ctlInit || std::memcmp(m.header.product, product, kProductLength) != 0) {
    ++counters.foreign;
    return;
  }
  if (!RouteAllows(m.header.sender, a.fromSlot)) {
    ++counters.badDropped;
    return;
  }
  ++counters.received;
  if (a.kind == kKindControl) {
    OnControl(m);
  } else {
    OnMatching(m);
  }
}

void Stack::State::OnControl(const wire::Message& m) {
  const Address& from = m.header.sender;
  // Forged addresses cannot grow the table without bound.
  if (route.size() < kMaxRoutes || route.count(from)) route[from] = m.header.slot;
  // Names are compared over their full fixed length, so bytes after a terminator count as well.
  const bool sameGroup = std::memcmp(m.group, group, kGroupNameLength) == 0;
  switch (m.header.type) {
    case wire::kBeacon:
      if (scanning) {
        // The creator sends its beacon again and again, so creator and name together decide
        // whether the group is already listed.
        auto it = std::find_if(heard.begin(), heard.end(), [&](const ScanRecord& r) {
          return r.creator == from && std::memcmp(r.name.data(), m.group, kGroupNameLength) == 0;
        });
        if (it == heard.end() && heard.size() < static_cast<size_t>(kMaxScanRecords)) {
          ScanRecord r;
          r.channel = m.channel;
          std::memcpy(r.name.data(), m.group, kGroupNameLength);
          r.creator = from;
          heard.push_back(r);
        }
      }
      break;
    case wire::kJoin:
      if (connected && creator && sameGroup) {
        if (!IsMember(from) && members.size() < kMaxMembers) members.push_back(from);
        // A repeated join from a member is acknowledged again, because the first ack may have been
        // lost. A full group sends no answer, and the joiner gives up on its own.
        if (IsMember(from)) SendControl(m.header.slot, wire::kJoinAck, group);
      }
      break;
    case wire::kJoinAck:
      // Clearing joining makes later copies of the ack fall through here, so the connected event
      // is raised once per join.
      if (joining && from == joinTarget.creator &&
          std::memcmp(m.group, joinTarget.name.data(), kGroupNameLength) == 0) {
        joining = false;
        connected = true;
        creator = false;
        std::memcpy(group, joinTarget.name.data(), kGroupNameLength);
        members = {from};
        RaiseCtl(kCtlConnected);
      }
      break;
    case wire::kLeave:
      if (sameGroup) members.erase(std::remove(members.begin(), members.end(), from), members.end());
      break;
    default:
      break;
  }
}

// Works in three steps: an ack settles an outbox entry, any other type but a hello is acknowledged
// and checked for repeats, and what remains drives the peer's status. Acks skip the group test, so
// a goodbye can still be settled after Disconnect has cleared the members.
void Stack::State::OnMatching(const wire::Message& m) {
  const Address& from = m.header.sender;
  const uint8_t type = m.header.type;
  // Only a member of our own group is heard; a goodbye is heard after the
  // peer left, so the host that waits for it still gets it.
  const bool fromGroup = std::memcmp(m.group, group, kGroupNameLength) == 0 && IsMember(from);
  if (type == wire::kMAck) {
    for (auto it = outbox.begin(); it != outbox.end(); ++it) {
      if (it->to == from && it->seq == m.seq) {
        // The next ping is timed from the ack, not from the sending of the last one.
        if (it->type == wire::kMPing)
          if (Peer* p = FindPeer(from)) p->pingPending = false, p->nextPingUs = now + params.pingUs;
        outbox.erase(it);
        break;
      }
    }
    return;
  }
  // The completion and the goodbye travel on the matching port while the
  // peer's leave takes the control port and may overtake them.
  const bool afterLeave = type == wire::kMBye || type == wire::kMComplete;
  // Hellos are sent unreliably with sequence number 0 and repeated by a timer, so they need
  // neither an ack nor the repeat check.
  if (type != wire::kMHello) {
    if (!fromGroup && (!afterLeave || !FindPeer(from))) return;
    // The ack goes out before the repeat check: a resend usually means that the earlier ack was
    // lost, and without a new one the sender would time us out.
    SendMatching(from, wire::kMAck, m.group, m.seq, nullptr, 0);
    std::deque<uint16_t>& s = seen[from];
    if (std::find(s.begin(), s.end(), m.seq) != s.end()) return;
    s.push_back(m.seq);
    if (s.size() > kSeenWindow) s.pop_front();
  }
  if (!running || (!fromGroup && !afterLeave)) return;
  // Only a hello or a request may create a peer; other types from an unknown station are ignored.
  Peer* p = type == wire::kMHello || type == wire::kMRequest ? AddPeer(from) : FindPeer(from);
  if (!p) return;
  switch (type) {
    case wire::kMHello:
      Raise(kHello, from, m.data, m.length);
      break;
    case wire::kMRequest:
      if (p->status == kPHello) {
        p->status = kPRequestedByThem;
        Raise(kRequest, from, m.data, m.length);
      }
      break;
    case wire::kMAccept:
      // An accept counts only as the answer to our own request. The accept event is queued before
      // the established one, and kMComplete tells the other side to finish its half.
      if (p->status == kPRequestedByMe) {
        Raise(kAccept, from, m.data, m.length);
        p->status = kPEstablished;
        SendReliable(from, wire::kMComplete, nullptr, 0, true);
        Raise(kEstablished, from);
      }
      break;
    case wire::kMComplete:
      if (p->status == kPAcceptedByMe) {
        p->status = kPEstablished;
        Raise(kEstablished, from);
      }
      break;
    case wire::kMDeny:
      if (p->status == kPRequestedByMe) {
        p->status = kPHello;
        Raise(kDeny, from);
      }
      break;
    case wire::kMCancel:
      // The event depends on how far the pairing had come: kLeave once established, kCancel while
      // their request was open. If we were the one asking, the status falls back without an event.
      if (p->status == kPEstablished) {
        Raise(kLeave, from);
      } else if (p->status == kPRequestedByThem || p->status == kPAcceptedByMe) {
        Raise(kCancel, from);
      }
      p->status = kPHello;
      break;
    case wire::kMBye:
      Raise(kBye, from);
      ForgetPeer(from);
      break;
    default:
      break;
  }
}

void Stack::State::OnDatagram(const uint8_t* bytes, const Medium::Arrival& a) {
  wire::DataPrefix p;
  // The port named in the prefix must match the one it was sent from: a fromKind of kKindData1 + 1
  // means port 2.
  if (wire::ParseData(bytes, a.size, &p) != wire::Verdict::kOk || a.fromKind < kKindData1 ||
      p.port != a.fromKind - kKindData1 + 1) {
    ++counters.badDropped;
    return;
  }
  // The source address must be the one beacons and joins placed at that slot.
  auto r = route.find(p.source);
  // Stricter than RouteAllows: an address not yet heard on the control port is refused here.
  if (r == route.end() || r->second != a.fromSlot) {
    ++counters.badDropped;
    return;
  }
  ++counters.received;
  const int port = a.kind - kKindData1 + 1;
  // DatagramCreate allows one socket per port, so the first match is the only one. With no socket
  // on the port the datagram is discarded.
  for (auto& [id, sock] : sockets) {
    if (sock.port != port) continue;
    // A full queue loses the newest datagram and keeps the older ones.
    if (sock.queue.size() >= kSocketQueue) {
      ++counters.dropped;
      return;
    }
    sock.queue.push_back({p.source, p.port, std::vector<uint8_t>(bytes + wire::kDataPrefixSize, bytes + a.size)});
    return;
  }
}

// Runs after the arrivals of the same pump, with each timer compared against the cached now.
void Stack::State::RunTimers() {
  if (connected && creator && now >= nextBeaconUs) {
    BroadcastControl(wire::kBeacon);
    nextBeaconUs = now + kBeaconUs;
  }
  if (scanning && now >= scanEndUs) {
    scanning = false;
    scanResult = heard;
    RaiseCtl(kCtlScanComplete);
  }
  if (joining) {
    if (now - joinStartUs >= kJoinGiveUpUs) {
      // The session's own time-outs take over.
      joining = false;
    } else if (now >= nextJoinUs) {
      auto r = route.find(joinTarget.creator);
      if (r != route.end()) SendControl(r->second, wire::kJoin, joinTarget.name.data());
      // Set even when there was no route to send to, so the next try waits its turn as well.
      nextJoinUs = now + kJoinRetryUs;
    }
  }
  if (running) {
    if (now >= nextHelloUs) {
      for (const Address& m : members) SendMatching(m, wire::kMHello, group, 0, hello.data(), hello.size());
      nextHelloUs = now + params.helloUs;
    }
    // Peers are pinged whatever their status. With pingUs = 1000000, resendUs = 200000 and retries
    // = 3, a peer that falls silent is reported about 1.8 s after its last ack. SendReliable grows
    // only the outbox, so walking peers here is allowed.
    for (Peer& p : peers) {
      if (!p.pingPending && now >= p.nextPingUs) {
        p.pingPending = true;
        SendReliable(p.mac, wire::kMPing, nullptr, 0, true);
      }
    }
  }
  // The addresses are copied out first because ForgetPeer erases from the outbox, which would
  // break the loop that walks it.
  std::vector<Address> silent;
  for (auto it = outbox.begin(); it != outbox.end();) {
    if (now < it->nextUs) {
      ++it;
    } else if (it->resendsLeft > 0) {
      --it->resendsLeft;
      it->nextUs = now + params.resendUs;
      SendMatching(it->to, it->type, it->group, it->seq, it->data.data(), it->data.size());
      ++it;
    } else {
      // An unanswered goodbye just expires; its context may be gone, so nobody is told.
      if (it->owned) silent.push_back(it->to);
      it = outbox.erase(it);
    }
  }
  for (const Address& mac : silent) {
    // Several messages to one peer can expire in the same pass. The first removes the peer, so the
    // rest raise no second time-out.
    if (!running || !FindPeer(mac)) continue;
    ForgetPeer(mac);
    Raise(kTimeout, mac);
  }
}

// Handlers run last, on copies, so one may call back into the stack.
void Stack::State::Dispatch() {
  std::vector<std::pair<int, int32_t>> ctl;
  // Taking the queue by swap leaves events raised by a handler for the next pump.
  ctl.swap(ctlEvents);
  for (const auto& [event, error] : ctl) {
    // Copied anew for each event: a handler added or deleted during one event makes a difference
    // from the next event on.
    const auto handlers_ = handlers;
    for (const auto& [id, h] : handlers_)
      if (h) h(event, error);
  }
  std::vector<MatchEvent> ev;
  ev.swap(matchEvents);
  // Handler and id are read once, so the rest of this batch still goes to them even if a handler
  // deletes the context.
  const MatchingHandler h = matchHandler;
  const int id = ctxId;
  for (const MatchEvent& e : ev)
    if (h && id > 0) h(id, e.event, e.mac, static_cast<int>(e.data.size()), e.data.empty() ? nullptr : e.data.data());
}

Stack::Stack(std::unique_ptr<State> state) : s_(std::move(state)) {}
Stack::~Stack() = default;

std::unique_ptr<Stack> MakeStack(std::unique_ptr<Medium> medium, const Address& address, const FaultPlan& faults,
                                 std::function<uint64_t()> clockUs) {
  return std::unique_ptr<Stack>(
      new Stack(std::make_unique<Stack::State>(std::move(medium), address, faults, std::move(clockUs))));
}

// The order matters: delayed copies go out first, then arrivals are read, then the timers run. An
// ack already waiting thus settles its message before a resend or a time-out is considered. Events
// come last, when no loop over the state is open.
void Stack::Pump() {
  State& s = *s_;
  s.now = s.clock();
  if (!s.held.empty()) {
    // Sorting by due time lets faults reorder traffic: a copy held at 1000 for 500 us leaves after
    // one held at 1100 for 100 us.
    std::stable_sort(s.held.begin(), s.held.end(), [](const State::Held& a, const State::Held& b) {
      return a.dueUs != b.dueUs ? a.dueUs < b.dueUs : a.order < b.order;
    });
    size_t n = 0;
    while (n < s.held.size() && s.held[n].dueUs <= s.now) {
      const State::Held& h = s.held[n++];
      s.medium->Send(h.toSlot, h.kind, h.fromKind, h.bytes.data(), h.bytes.size());
    }
    s.held.erase(s.held.begin(), s.held.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Reused for each arrival, so whatever must outlive OnArrival has to be copied out of it.
  static thread_local std::vector<uint8_t> buffer(65536);
  Medium::Arrival a;
  for (int i = 0; i < kMaxArrivalsPerPump && s.medium->Receive(buffer.data(), buffer.size(), &a); ++i)
    s.OnArrival(buffer.data(), a);
  s.RunTimers();
  s.Dispatch();
}

int32_t Stack::NetInit() { return s_->netInit = true, kOk; }
int32_t Stack::NetTerm() { return s_->netInit = false, kOk; }

// The product code must have exactly kProductLength characters; it is stored without a terminator
// and compared as raw bytes.
int32_t Stack::CtlInit(const std::string& product) {
  State& s = *s_;
  if (product.size() != static_cast<size_t>(kProductLength)) return kBadArgument;
  if (s.ctlInit) return kInUse;
  std::memcpy(s.product, product.data(), kProductLength);
  s.ctlInit = true;
  return kOk;
}

int32_t Stack::CtlTerm() {
  State& s = *s_;
  // Must come before the routes are cleared, since the leave messages need them. The disconnected
  // event it raises is discarded just below.
  if (s.connected) Disconnect();
  s.scanning = s.joining = false;
  s.ctlEvents.clear();
  s.route.clear();
  s.ctlInit = false;
  return kOk;
}

int Stack::AddHandler(CtlHandler handler) {
  if (!handler) return kBadArgument;
  s_->handlers[s_->nextHandler] = std::move(handler);
  return s_->nextHandler++;
}

int32_t Stack::DelHandler(int id) { return s_->handlers.erase(id) ? kOk : kBadArgument; }

// A join in progress reads as disconnected until its ack arrives.
int32_t Stack::GetState(int32_t* state) const {
  if (!s_->ctlInit) return kWrongState;
  *state = s_->connected ? kStateConnected : s_->scanning ? kStateScanning : kStateDisconnected;
  return kOk;
}

// Only listens: the results come from beacons that Pump reads during the next second, so the
// caller must keep pumping until the scan-complete event.
int32_t Stack::Scan() {
  State& s = *s_;
  if (!s.ctlInit || s.connected || s.scanning || s.joining) return kWrongState;
  if (!s.wlan) return kWlanOff;
  s.scanning = true;
  s.heard.clear();
  s.scanEndUs = s.clock() + kScanUs;
  return kOk;
}

// count returns the number copied, not the number found: three results with a capacity of 2 give
// 2.
int32_t Stack::GetScanInfo(ScanRecord* out, int capacity, int* count) const {
  if (capacity < 0 || !count) return kBadArgument;
  const int n = std::min(capacity, static_cast<int>(s_->scanResult.size()));
  for (int i = 0; i < n; ++i) out[i] = s_->scanResult[static_cast<size_t>(i)];
  *count = n;
  return kOk;
}

// Reads exactly kGroupNameLength bytes from name, so the buffer must be that long even for a
// shorter name. The group counts as connected at once, with no members yet.
int32_t Stack::Create(const char* name) {
  State& s = *s_;
  if (!name) return kBadArgument;
  if (!s.ctlInit || s.connected || s.scanning || s.joining) return kWrongState;
  if (!s.wlan) return kWlanOff;
  std::memcpy(s.group, name, kGroupNameLength);
  s.connected = s.creator = true;
  s.members.clear();
  // Zero makes the first beacon due at the next pump.
  s.nextBeaconUs = 0;
  s.RaiseCtl(kCtlConnected);
  return kOk;
}

// Needs a route to the creator, which control traffic from it, such as the beacon a scan picks up,
// provides. No message leaves here; RunTimers sends the requests.
int32_t Stack::Join(const ScanRecord& record) {
  State& s = *s_;
  if (!s.ctlInit || s.connected || s.scanning || s.joining) return kWrongState;
  if (!s.wlan) return kWlanOff;
  if (s.route.find(record.creator) == s.route.end()) return kNoRoute;
  s.joining = true;
  s.joinTarget = record;
  s.joinStartUs = s.clock();
  s.nextJoinUs = 0;
  return kOk;
}

// Also abandons a join in progress. Each member is sent one leave, without ack or resend, and this
// must happen before the list is cleared. Matching is not stopped here.
int32_t Stack::Disconnect() {
  State& s = *s_;
  if (!s.ctlInit) return kWrongState;
  if (s.scanning) return kWrongState;
  if (s.connected) {
    s.now = s.clock();
    for (const Address& m : s.members) {
      auto r = s.route.find(m);
      if (r != s.route.end()) s.SendControl(r->second, wire::kLeave, s.group);
    }
  }
  s.connected = s.creator = s.joining = false;
  s.members.clear();
  // Also when already apart: a caller waiting for the event must get it.
  s.RaiseCtl(kCtlDisconnected);
  return kOk;
}

const Address& Stack::OwnAddress() const { return s_->address; }
int Stack::Slot() const { return s_->medium->Slot(); }
bool Stack::WlanSwitchOn() const { return s_->wlan; }
int32_t Stack::SystemChannel() const { return s_->channel; }
int32_t Stack::DialogStatus() const { return s_->dialog; }
// Only status 3 may move on, and it moves to 4; any other status is refused and left as it is.
int32_t Stack::DialogShutdownStart() { return s_->dialog == 3 ? (s_->dialog = 4, kOk) : kWrongState; }
void Stack::SetWlanSwitch(bool on) { s_->wlan = on; }
void Stack::SetSystemChannel(int32_t channel) { s_->channel = channel; }
void Stack::RaiseFatal(int32_t code) { s_->ctlEvents.push_back({kCtlError, code}); }
void Stack::SetDialogStatus(int32_t status) { s_->dialog = status; }
const Counters& Stack::GetCounters() const { return s_->counters; }

int32_t Stack::MatchingInit() { return s_->matchingInit = true, kOk; }

int32_t Stack::MatchingTerm() {
  if (!s_->matchingInit) return kWrongState;
  if (s_->ctxId) {
    // MatchingDelete refuses a running context, so the stop has to come first.
    MatchingStop(s_->ctxId);
    MatchingDelete(s_->ctxId);
  }
  s_->matchingInit = false;
  return kOk;
}

// One context exists at a time. The periods must not be zero, as their timers would then fire on
// every pump.
int32_t Stack::MatchingCreate(const MatchingParams& p, MatchingHandler handler) {
  State& s = *s_;
  if (!s.matchingInit || s.ctxId) return kWrongState;
  if (p.mode < kParent || p.mode > kPeerToPeer || p.maxPeers < 2 || p.retries < 0 || p.retries > 100 ||
      p.helloUs == 0 || p.pingUs == 0 || p.resendUs == 0 || p.bufferSize <= 0)
    return kBadArgument;
  s.params = p;
  s.matchHandler = std::move(handler);
  s.ctxId = ++s.lastCtxId;
  return s.ctxId;
}

int32_t Stack::MatchingStart(int id, const uint8_t* hello, int length) {
  State& s = *s_;
  if (id <= 0 || id != s.ctxId || s.running) return kWrongState;
  if (length < 0 || length > kMaxMatchingData || (length > 0 && !hello)) return kBadArgument;
  s.hello.assign(hello, hello + length);
  s.running = true;
  s.peers.clear();
  s.now = s.clock();
  // Zero sends the first hello at the next pump.
  s.nextHelloUs = 0;
  return kOk;
}

// One call serves both sides of the handshake: it accepts if the target has already asked, and
// otherwise sends a request. A second call while an answer is pending, or once established, is
// refused. The target need not have sent a hello, but its address must have a route.
int32_t Stack::MatchingSelectTarget(int id, const Address& target, const uint8_t* data, int length) {
  State& s = *s_;
  if (id <= 0 || id != s.ctxId || !s.running) return kWrongState;
  if (length < 0 || length > kMaxMatchingData || (length > 0 && !data)) return kBadArgument;
  if (s.route.find(target) == s.route.end()) return kNoRoute;
  s.now = s.clock();
  State::Peer* p = s.AddPeer(target);
  if (!p) return kInUse;
  if (p->status == kPRequestedByThem) {
    p->status = kPAcceptedByMe;
    s.SendReliable(target, wire::kMAccept, data, static_cast<size_t>(length), true);
  } else if (p->status == kPHello) {
    p->status = kPRequestedByMe;
    s.SendReliable(target, wire::kMRequest, data, static_cast<size_t>(length), true);
  } else {
    return kWrongState;
  }
  return kOk;
}

int32_t Stack::MatchingCancelTarget(int id, const Address& target) {
  State& s = *s_;
  if (id <= 0 || id != s.ctxId || !s.running) return kWrongState;
  State::Peer* p = s.FindPeer(target);
  if (!p || p->status == kPHello) return kWrongState;
  s.now = s.clock();
  // Must be read before the status is reset. Turning down their open request is a deny; anything
  // later, or our own request, is a cancel.
  const uint8_t type = p->status == kPRequestedByThem ? wire::kMDeny : wire::kMCancel;
  // Drops unacknowledged requests and accepts so that a resend cannot arrive after the cancel. A
  // ping stays, because only its ack clears pingPending; removing it would end the pings to this
  // peer.
  s.outbox.erase(
      std::remove_if(s.outbox.begin(), s.outbox.end(),
                     [&](const State::Reliable& r) { return r.owned && r.to == target && r.type != wire::kMPing; }),
      s.outbox.end());
  p->status = kPHello;
  s.SendReliable(target, type, nullptr, 0, true);
  return kOk;
}

// Stopping twice is allowed. Events not yet dispatched are thrown away, so the handler hears
// nothing of peers dropped here.
int32_t Stack::MatchingStop(int id) {
  State& s = *s_;
  if (id <= 0 || id != s.ctxId) return kWrongState;
  if (!s.running) return kOk;
  s.now = s.clock();
  s.outbox.erase(std::remove_if(s.outbox.begin(), s.outbox.end(), [](const State::Reliable& r) { return r.owned; }),
                 s.outbox.end());
  // Sent as unowned, so the goodbyes keep being resent by later pumps after the context is stopped
  // and deleted.
  for (const State::Peer& p : s.peers)
    if (p.status == kPEstablished) s.SendReliable(p.mac, wire::kMBye, nullptr, 0, false);
  s.peers.clear();
  s.matchEvents.clear();
  s.running = false;
  return kOk;
}

int32_t Stack::MatchingDelete(int id) {
  State& s = *s_;
  if (id <= 0 || id != s.ctxId || s.running) return kWrongState;
  s.ctxId = 0;
  s.matchHandler = nullptr;
  return kOk;
}

// A socket can be bound only to our own address and to port 1 or 2, with one socket per port.
int32_t Stack::DatagramCreate(const Address& own, int port) {
  State& s = *s_;
  if (own != s.address || (port != 1 && port != 2)) return kBadArgument;
  for (const auto& [id, sock] : s.sockets)
    if (sock.port == port) return kInUse;
  s.sockets[s.nextSocket] = State::Socket{port, {}};
  return s.nextSocket++;
}

// kOk means that the datagram was handed on, not that it arrived: a fault may drop it, and there
// is no ack. A length of 0 is allowed.
int32_t Stack::DatagramSend(int socket, const Address& to, int port, const uint8_t* data, int length) {
  State& s = *s_;
  auto it = s.sockets.find(socket);
  if (it == s.sockets.end()) return kBadArgument;
  if ((port != 1 && port != 2) || length < 0 || length > kMaxDatagram || (length > 0 && !data)) return kBadArgument;
  auto r = s.route.find(to);
  if (r == s.route.end()) return kNoRoute;
  s.now = s.clock();
  std::vector<uint8_t> bytes;
  wire::BuildData({s.address, static_cast<uint16_t>(it->second.port)}, data, static_cast<size_t>(length), &bytes);
  // Both port kinds are offsets from kKindData1, so port 2 becomes kKindData1 + 1. The second one
  // names our own socket's port, which the receiver checks against the prefix.
  s.SendRaw(r->second, kKindData1 + port - 1, kKindData1 + it->second.port - 1, std::move(bytes),
            Faults::Kind::kDatagram);
  return kOk;
}

// length holds the buffer size on entry and the copied size on return. A 100-byte datagram read
// with a length of 64 gives 64 bytes, and the other 36 are lost because the entry is removed
// whole.
int32_t Stack::DatagramRecv(int socket, Address* from, int* port, uint8_t* data, int* length) {
  auto it = s_->sockets.find(socket);
  if (it == s_->sockets.end() || !length || *length < 0) return kBadArgument;
  std::deque<State::Datagram>& q = it->second.queue;
  if (q.empty()) return kWouldBlock;
  // A reference into the queue, so everything has to be copied out before pop_front.
  const State::Datagram& d = q.front();
  const int n = std::min(*length, static_cast<int>(d.bytes.size()));
  if (n > 0) std::memcpy(data, d.bytes.data(), static_cast<size_t>(n));
  *length = n;
  if (from) *from = d.from;
  if (port) *port = d.port;
  q.pop_front();
  return kOk;
}

// Datagrams still queued on the socket are discarded with it.
int32_t Stack::DatagramDelete(int socket) { return s_->sockets.erase(socket) ? kOk : kSocketGone; }

}  // namespace hostadhoc
