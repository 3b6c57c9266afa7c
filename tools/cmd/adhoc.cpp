// vosktool adhoc: the ad-hoc host layer alone, without the game. Two copies
// pair up over loopback and trade numbered datagrams; scan lists the groups.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "platform/Adhoc.h"
#include "platform/Time.h"
#include "tools/Command.h"
#include "tools/cmd/AdhocSoak.h"

namespace {

const char kHelp[] =
    "usage: vosktool adhoc pair --port B --instance N --role create|join [--product CODE]\n"
    "                           [--datagrams K] [--faults SPEC] [--timeout S]\n"
    "       vosktool adhoc scan --port B [--product CODE] [--timeout S]\n"
    "       vosktool adhoc session --port B --instance N --role create|join [--exchange]\n"
    "                              [--faults SPEC] [--timeout S] [--hold S]\n"
    "pair creates a group (or scans and joins one), runs matching to established,\n"
    "trades K numbered datagrams each way (default 1000), says goodbye and leaves,\n"
    "printing one line per event: connected, matching EVENT, received N,\n"
    "bad-dropped N, done. Exit 0 when done, 1 on time-out or a silent peer.\n"
    "session runs the game's own session as the connection pages drive it (create,\n"
    "or scan and ask the first group; accept the first requester), printing\n"
    "state NAME, transport N and notice CODE as they change, then ready once the\n"
    "sockets are open; the game's link then trades its records. Exit 0 when ready,\n"
    "1 on time-out. --hold S keeps the link running S seconds after ready (until\n"
    "the session ends), printing the same lines, so a lost peer shows its notice.\n"
    "scan prints the groups of the product it hears, one a line: NAME CHANNEL ADDRESS.\n"
    "N is the instance profile 1..8; CODE the 9-character product (QTUA52732);\n"
    "SPEC as vosk --adhoc-faults (loss=P,dup=P,delay=A-Bms,cut=[datagram:|matching:]N[+LEN],\n"
    "cuts=random:MEAN:LEN,seed=S). The run is bounded by --timeout (20 s); nothing\n"
    "is sent beyond 127.0.0.1.\n";

// The port default of -1 lies outside the accepted range, so leaving out --port is caught by the
// range check. A holdS of 0 means no extra time after ready.
struct Args {
  std::string op, role, product = "QTUA52732", faults;
  long port = -1, instance = 0, datagrams = 1000;
  double timeoutS = 20, holdS = 0;
  bool exchange = false;
};

bool ParseArgs(const std::vector<std::string>& a, Args* out, std::string* error) {
  if (a.empty()) return *error = "no form given", false;
  out->op = a[0];
  // Options come as name and value, so the loop steps by two. --exchange has no value and takes
  // one step back: at index 3 it goes to 2, and the loop moves on to 4.
  for (size_t i = 1; i < a.size(); i += 2) {
    if (a[i] == "--exchange") {
      out->exchange = true;
      --i;
      continue;
    }
    if (i + 1 >= a.size()) return *error = a[i] + " needs a value", false;
    const std::string& k = a[i];
    const char* v = a[i + 1].c_str();
    char* end = nullptr;
    if (k == "--port") {
      out->port = std::strtol(v, &end, 10);
    } else if (k == "--instance") {
      out->instance = std::strtol(v, &end, 10);
    } else if (k == "--datagrams") {
      out->datagrams = std::strtol(v, &end, 10);
    } else if (k == "--timeout") {
      out->timeoutS = std::strtod(v, &end);
    } else if (k == "--hold") {
      out->holdS = std::strtod(v, &end);
    } else if (k == "--role") {
      out->role = v;
    } else if (k == "--product") {
      out->product = v;
    } else if (k == "--faults") {
      out->faults = v;
    } else {
      return *error = "unknown option " + k, false;
    }
    // end stays null for the text options, which skips this test for them. For numbers it must sit
    // at the end of the value, so "12x" is refused.
    if (end && *end) return *error = "bad value for " + k, false;
  }
  // The limit leaves 64 port numbers above the base: 65471 + 64 = 65535.
  if (out->port <= 0 || out->port > 65535 - 64) return *error = "--port B is needed (1..65471)", false;
  if (out->product.size() != 9) return *error = "--product needs 9 characters", false;
  if (out->datagrams < 0 || out->datagrams > 1000000) return *error = "--datagrams out of range", false;
  // strtod also accepts "nan". Asking for the range to hold and negating the result refuses it,
  // where separate out-of-range comparisons would let it through. --hold is tested in the same
  // way.
  if (!(out->timeoutS > 0 && out->timeoutS < 3600)) return *error = "--timeout out of range", false;
  if (!(out->holdS >= 0 && out->holdS < 3600)) return *error = "--hold out of range", false;
  return true;
}

void Nap() {
  // 2 ms, the pause between two pumps of the stack and between two looks at the frame clock.
  const timespec ts{0, 2000000};
  nanosleep(&ts, nullptr);
}

// The group name carries the address, so two pairs on one port stay apart.
void GroupName(const hostadhoc::Address& a, char (&out)[8]) {
  // The last three address bytes become six base-32 digits, highest first, with 0 to 25 as A to Z
  // and 26 to 31 as 0 to 5. Bytes 00 00 1F give VMAAAAA5. The name fills all 8 characters and has
  // no terminator.
  const uint32_t v = (static_cast<uint32_t>(a[3]) << 16) | (static_cast<uint32_t>(a[4]) << 8) | a[5];
  out[0] = 'V';
  out[1] = 'M';
  for (int i = 0; i < 6; ++i) {
    const uint32_t d = (v >> (5 * (5 - i))) & 31;
    out[2 + i] = static_cast<char>(d < 26 ? 'A' + d : '0' + d - 26);
  }
}

// State shared by the pair and scan forms. Callbacks append events to ctl and matching, and the
// waiting code looks for them there between pumps. The handler that Open installs keeps a pointer
// to this object, so it must stay where it is afterwards.
struct Run {
  std::unique_ptr<hostadhoc::Stack> stack;
  std::vector<int> ctl;
  struct M {
    int event;
    hostadhoc::Address from;
  };
  // This list is never cleared, so an event that came before its wait began is still found. It
  // also means that one time-out event keeps Silent true for the rest of the run.
  std::vector<M> matching;
  uint64_t deadline = 0;

  // Reports its own errors and returns false when the fault text is bad or the stack does not
  // open. The other members may be used only after it succeeds, since they rely on the stack.
  bool Open(const Args& args, const hostadhoc::Address& address) {
    hostadhoc::LoopbackConfig c;
    c.basePort = static_cast<uint16_t>(args.port);
    c.address = address;
    std::string error;
    if (!args.faults.empty() && !hostadhoc::ParseFaults(args.faults, &c.faults, &error)) {
      std::fprintf(stderr, "vosktool adhoc: %s\n", error.c_str());
      return false;
    }
    stack = hostadhoc::OpenLoopback(c, &error);
    if (!stack) {
      std::fprintf(stderr, "vosktool adhoc: %s\n", error.c_str());
      return false;
    }
    stack->NetInit();
    stack->CtlInit(args.product);
    stack->AddHandler([this](int ev, int32_t) { ctl.push_back(ev); });
    // One deadline bounds the whole run, not each wait: 20 s becomes 20000000 microseconds from
    // this moment.
    deadline = hosttime::HostMicros() + static_cast<uint64_t>(args.timeoutS * 1e6);
    return true;
  }
  bool TimedOut() const { return hosttime::HostMicros() >= deadline; }
  // Pumps until pred holds; false on the time-out or a silent peer.
  template <typename Pred>
  bool Until(Pred pred) {
    for (;;) {
      // The condition is tested before the clock and the peer, so something already true succeeds
      // even after the deadline. The predicate runs on every pass and may do work itself, as the
      // datagram exchange in Pair does.
      if (pred()) return true;
      if (TimedOut() || Silent()) return false;
      Nap();
      stack->Pump();
    }
  }
  bool Silent() const {
    for (const M& m : matching)
      if (m.event == hostadhoc::kTimeout) return true;
    return false;
  }
  bool HasCtl(int ev) const {
    for (int e : ctl)
      if (e == ev) return true;
    return false;
  }
  // Returns the first such event, as a pointer into the vector. The next event added may move the
  // storage, so callers use the result at once or copy from it.
  const M* Find(int ev) const {
    for (const M& m : matching)
      if (m.event == ev) return &m;
    return nullptr;
  }
  int Fail() {
    // The counters are printed on failure as well, with the bad-dropped line on stdout beside the
    // other event lines. A silent peer is not called a time-out, because its own matching event
    // has already been printed.
    std::printf("bad-dropped %llu\n", static_cast<unsigned long long>(stack->GetCounters().badDropped));
    std::fprintf(stderr, "adhoc: %s\n", hostadhoc::DescribeCounters(stack->GetCounters()).c_str());
    if (!Silent()) std::fprintf(stderr, "vosktool adhoc: timed out\n");
    return 1;
  }
};

// The instance's profile for a run that takes a role; false, after saying
// why, without a role or a profile.
bool OpenRoleProfile(const Args& args, hostadhoc::Profile* profile) {
  if (args.role != "create" && args.role != "join") {
    std::fprintf(stderr, "vosktool adhoc: --role create|join is needed\n");
    return false;
  }
  std::string error;
  if (!hostadhoc::OpenProfile(static_cast<int>(args.instance), "", profile, &error)) {
    std::fprintf(stderr, "vosktool adhoc: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Both roles follow the same stages: get into a group, match with one peer, trade datagrams, say
// goodbye and disconnect. Each stage waits in Run::Until, so a time-out or silent peer ends the
// run with 1, while a bad role, profile or stack ends it with 2.
int Pair(const Args& args) {
  hostadhoc::Profile profile;
  if (!OpenRoleProfile(args, &profile)) return 2;
  Run r;
  if (!r.Open(args, profile.address)) return 2;
  hostadhoc::Stack& s = *r.stack;
  const bool create = args.role == "create";
  if (create) {
    char name[8];
    GroupName(profile.address, name);
    s.Create(name);
  } else {
    bool joined = false;
    while (!joined && !r.TimedOut()) {
      // Without this, the scan-complete event of an earlier round would end the wait at once,
      // before the new scan has any result.
      r.ctl.clear();
      if (s.Scan() != 0 || !r.Until([&] { return r.HasCtl(hostadhoc::kCtlScanComplete); })) return r.Fail();
      hostadhoc::ScanRecord rec;
      int n = 0;
      s.GetScanInfo(&rec, 1, &n);
      // Only the first group heard is tried. When there is none, or joining fails, the loop scans
      // again until the deadline, so the joining side may be started before the creating one.
      joined = n == 1 && s.Join(rec) == 0;
    }
    if (!joined) return r.Fail();
  }
  if (!r.Until([&] { return r.HasCtl(hostadhoc::kCtlConnected); })) return r.Fail();
  std::printf("connected\n");
  std::fflush(stdout);

  // Open before matching ends: the peer may send as soon as it is established.
  const int out = s.DatagramCreate(profile.address, 1), in = s.DatagramCreate(profile.address, 2);
  // The two sockets above are created with the numbers 1 and 2. Each side sends from the first and
  // names 2 as the destination, so the peer's datagrams arrive on the second.
  s.MatchingInit();
  hostadhoc::MatchingParams p;
  p.mode = create ? hostadhoc::kParent : hostadhoc::kChild;
  // The callback keeps a reference to r, which lives to the end of this function. Events are
  // flushed as they come, so a reader of the output sees them without delay.
  const int id = s.MatchingCreate(p, [&r](int, int ev, const hostadhoc::Address& from, int, const uint8_t*) {
    r.matching.push_back({ev, from});
    std::printf("matching %d\n", ev);
    std::fflush(stdout);
  });
  const uint8_t hello[] = {'v', 'o', 's', 'k'};
  s.MatchingStart(id, hello, 4);
  // The creator waits for a request and selects the one who sent it. The joiner waits for a hello
  // and selects its sender. Both sides then wait for the established event.
  if (create) {
    if (!r.Until([&] { return r.Find(hostadhoc::kRequest) != nullptr; })) return r.Fail();
    s.MatchingSelectTarget(id, r.Find(hostadhoc::kRequest)->from, nullptr, 0);
  } else {
    if (!r.Until([&] { return r.Find(hostadhoc::kHello) != nullptr; })) return r.Fail();
    s.MatchingSelectTarget(id, r.Find(hostadhoc::kHello)->from, nullptr, 0);
  }
  if (!r.Until([&] { return r.Find(hostadhoc::kEstablished) != nullptr; })) return r.Fail();
  // A copy, because later matching events may move the entry that Find points to.
  const hostadhoc::Address peer = r.Find(hostadhoc::kEstablished)->from;

  const uint32_t k = static_cast<uint32_t>(args.datagrams);
  uint32_t sent = 0, received = 0;
  uint64_t lastHeard = hosttime::HostMicros();
  // Done once all came, or nothing has come for a second after our last send.
  const bool ok = r.Until([&] {
    // At most 20 datagrams go out in a pass, so receiving and pumping get their turn. When a send
    // is refused, the break skips the increment and the same number is tried again on the next
    // pass.
    for (int i = 0; i < 20 && sent < k; ++i, ++sent) {
      uint8_t payload[16] = {};
      std::memcpy(payload, &sent, 4);
      if (s.DatagramSend(out, peer, 2, payload, sizeof payload) != 0) break;
    }
    uint8_t buf[16];
    int len = sizeof buf;
    // The length is passed in as the buffer's size and comes back changed, so it is reset before
    // each further receive.
    while (s.DatagramRecv(in, nullptr, nullptr, buf, &len) == 0)
      ++received, len = sizeof buf, lastHeard = hosttime::HostMicros();
    // The second is counted from the last arrival, or from the start if nothing came. With 1000
    // sent and 990 received, a second of quiet ends the exchange successfully and the count
    // printed is 990. With --datagrams 0 it ends on the first test.
    return sent == k && (received >= k || hosttime::HostMicros() - lastHeard > 1000000);
  });
  std::printf("received %u\n", received);
  std::fflush(stdout);
  if (!ok) return r.Fail();
  // The creator stays until it hears the goodbye and the joiner is the one that says it, so the
  // two do not leave at the same moment.
  if (create) {
    if (!r.Until([&] { return r.Find(hostadhoc::kBye) != nullptr; })) return r.Fail();
  } else {
    s.MatchingStop(id);
    // Long enough for the goodbye's resends to land.
    const uint64_t until = hosttime::HostMicros() + 1500000;
    // Until serves here only to keep the stack pumped for 1.5 s, so its result is not used.
    r.Until([&] { return hosttime::HostMicros() >= until; });
  }
  s.MatchingStop(id);
  s.MatchingDelete(id);
  s.MatchingTerm();
  s.Disconnect();
  // The result is ignored: the exchange is already complete, and a missing disconnect event does
  // not turn it into a failure.
  r.Until([&] { return r.HasCtl(hostadhoc::kCtlDisconnected); });
  std::printf("bad-dropped %llu\ndone\n", static_cast<unsigned long long>(s.GetCounters().badDropped));
  std::fprintf(stderr, "adhoc: %s\n", hostadhoc::DescribeCounters(s.GetCounters()).c_str());
  hostadhoc::CloseProfile(&profile);
  return 0;
}

int Scan(const Args& args) {
  Run r;
  // The name is pid but the value is the clock. Its low two bytes end the scanner's address, so
  // scanners started at different moments seldom share one. The leading 0x02 marks a locally
  // administered address.
  const uint32_t pid = static_cast<uint32_t>(hosttime::HostMicros());
  // A scanner is nobody's peer: any address does.
  if (!r.Open(args, {0x02, 0x00, 0x00, 0xFE, static_cast<uint8_t>(pid >> 8), static_cast<uint8_t>(pid)})) return 2;
  // One scan is made and not repeated. Hearing no groups prints nothing and still returns 0.
  if (r.stack->Scan() != 0 || !r.Until([&] { return r.HasCtl(hostadhoc::kCtlScanComplete); })) return r.Fail();
  hostadhoc::ScanRecord recs[hostadhoc::kMaxScanRecords];
  int n = 0;
  r.stack->GetScanInfo(recs, hostadhoc::kMaxScanRecords, &n);
  for (int i = 0; i < n; ++i) {
    const hostadhoc::Address& a = recs[i].creator;
    // The precision of 8 is needed because a group name may fill its 8 characters without a
    // terminator.
    std::printf("%.8s %d %02x:%02x:%02x:%02x:%02x:%02x\n", recs[i].name.data(), recs[i].channel, a[0], a[1], a[2], a[3],
                a[4], a[5]);
  }
  return 0;
}

// One session over loopback, a frame every 1/60 s.
int Session(const Args& args) {
  // This form opens the stack without Run, because the session object drives the stack here. Every
  // frame pumps the stack, makes the role's next move, updates the link and then prints what
  // changed.
  hostadhoc::Profile profile;
  if (!OpenRoleProfile(args, &profile)) return 2;
  std::string error;
  hostadhoc::LoopbackConfig c;
  c.basePort = static_cast<uint16_t>(args.port);
  c.address = profile.address;
  if (!args.faults.empty() && !hostadhoc::ParseFaults(args.faults, &c.faults, &error)) {
    std::fprintf(stderr, "vosktool adhoc: %s\n", error.c_str());
    return 2;
  }
  std::unique_ptr<hostadhoc::Stack> stack = hostadhoc::OpenLoopback(c, &error);
  if (!stack) {
    std::fprintf(stderr, "vosktool adhoc: %s\n", error.c_str());
    return 2;
  }
  NetNotices notices;
  notices.log = true;
  AdhocEnv env;
  env.stack = stack.get(), env.notices = &notices, env.exchange = args.exchange;
  const std::string name = "Player " + std::to_string(args.instance);
  // Each character takes two bytes with the low byte first: in "Player 1" the P goes to byte 0 and
  // the l to byte 2. No more than 15 characters are copied.
  for (size_t i = 0; i < name.size() && i < 15; ++i) env.playerName[2 * i] = static_cast<uint8_t>(name[i]);
  auto s = std::make_unique<CMAdhocSession>(env, 1, 1, 2);
  AdhocLinkEnv linkEnv;
  // The link reaches the session through these functions and may destroy it, which empties s. For
  // that reason s is captured by reference and tested again after each link update.
  linkEnv.session = [&s] { return s.get(); };
  linkEnv.destroySession = [&s] { s.reset(); };
  linkEnv.notice = [&notices](int32_t code, int32_t frames) { notices.SetNetNotice(code, frames); };
  AdhocLink link(linkEnv);
  link.Start();
  const bool create = args.role == "create";
  const uint64_t start = hosttime::HostMicros(), deadline = start + static_cast<uint64_t>(args.timeoutS * 1e6);
  int32_t lastState = -1, lastTransport = -1;
  bool ready = false;
  uint64_t lingerUntil = 0;
  // After ready the session stays until the peer's first record came and a
  // second more, so a side that is ready first does not leave the other
  // stranded; --hold keeps it longer.
  for (uint64_t frame = 1; s && hosttime::HostMicros() < (lingerUntil ? lingerUntil : deadline); ++frame) {
    while (hosttime::HostMicros() < start + frame * 16667) Nap();
    stack->Pump();
    const int32_t st = s->GetState();
    if (create) {
      // Hosting is started only before ready, so a session lost later is not created again.
      // Requests are still accepted afterwards.
      if (st == adhoc::kNon && !ready) s->Host();
      if (st == adhoc::kMatchingAccept && s->GetTransportState() == 4) s->AnswerMatch(true);
    } else if (!ready) {
      // The joiner's steps are chosen by the state read at the top of the frame, so at most one is
      // taken per frame: start a scan, join the first group, then ask the first candidate.
      if (st == adhoc::kNon) s->Scan(false);
      if (st == adhoc::kScan && s->GetScanCount() > 0) s->Join(0);
      if (st == adhoc::kMatching && s->GetTransportState() == 3 && s->CandidateAt(0).status == 2) s->RequestMatch(0);
    }
    link.Update();
    notices.Tick();
    // The update above may have destroyed the session, and the lines below use it.
    if (!s) break;
    // The state is stored in the same expression that prints it, so a line appears only on a
    // change. The transport line works the same way.
    if (s->GetState() != lastState) std::printf("state %s\n", adhoc::StateName(lastState = s->GetState()));
    if (s->GetTransportState() != lastTransport) std::printf("transport %d\n", lastTransport = s->GetTransportState());
    if (!ready && s->GetState() == adhoc::kGame && s->GetTransportState() == 15) {
      ready = true;
      std::printf("ready\n");
      // The hold replaces the deadline in the loop's condition and may run past it. With --timeout
      // 20, --hold 30 and ready after 3 s, the run may last until about 33 s.
      if (args.holdS > 0) lingerUntil = hosttime::HostMicros() + static_cast<uint64_t>(args.holdS * 1e6);
    }
    if (ready && link.IsConnected() && link.NextExec() == 0) link.StartExchange();
    // Without --hold this starts the last second once the link has fresh data. If none ever comes,
    // the original deadline ends the loop, and the result is still 0 because ready was reached.
    if (ready && !lingerUntil && link.IsFresh()) lingerUntil = hosttime::HostMicros() + 1000000;
    // Once ready, a session that gave up has nothing more to show.
    if (ready && s->GetState() == adhoc::kUnDef && notices.Code() == 0) break;
    std::fflush(stdout);
  }
  std::fflush(stdout);
  std::fprintf(stderr, "adhoc: %s\n", hostadhoc::DescribeCounters(stack->GetCounters()).c_str());
  // The session goes before the profile is closed and before the stack, to which its environment
  // holds a plain pointer.
  s.reset();
  hostadhoc::CloseProfile(&profile);
  if (!ready) std::fprintf(stderr, "vosktool adhoc: timed out\n");
  return ready ? 0 : 1;
}

int Main(const std::vector<std::string>& a) {
  if (vosktool::WantsHelp(a)) return std::fputs(kHelp, stdout), std::fputs(kAdhocSoakHelp, stdout), 0;
  // soak has its own options, so it is passed on before ParseArgs could refuse them.
  if (a[0] == "soak") return RunAdhocSoak(std::vector<std::string>(a.begin() + 1, a.end()));
  Args args;
  std::string error;
  // Options are checked before the form's name, so an unknown form given without --port is
  // answered with the message about the port. Usage errors return 2, which keeps them apart from
  // the 1 of a run that failed.
  if (!ParseArgs(a, &args, &error)) {
    std::fprintf(stderr, "vosktool adhoc: %s\n%s", error.c_str(), kHelp);
    return 2;
  }
  if (args.op == "pair") return Pair(args);
  if (args.op == "scan") return Scan(args);
  if (args.op == "session") return Session(args);
  std::fprintf(stderr, "vosktool adhoc: unknown form %s\n%s", args.op.c_str(), kHelp);
  return 2;
}

}  // namespace

VOSKTOOL_COMMAND("adhoc", "pair two copies over the loopback ad-hoc layer, run a session, or list the groups heard", Main);
