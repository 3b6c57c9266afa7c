// The ad-hoc wireless services: group control (create, scan, join, leave),
// matching between group members, and datagram sockets. Two backends share
// one protocol: loopback UDP between copies of the program on one machine
// (nothing leaves 127.0.0.1) and an in-memory air for deterministic tests.
//
// The layer has no threads and never calls back from inside a call: Pump(),
// once a frame on the game thread, reads what arrived, runs the timers and
// invokes the handlers, so what they write needs no lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hostadhoc {

using Address = std::array<uint8_t, 6>;

// Results the callers test for.
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kWouldBlock = static_cast<int32_t>(0x80410709);  // nothing yet: try next frame
inline constexpr int32_t kSocketGone = static_cast<int32_t>(0x80410707);  // already deleted
inline constexpr int32_t kWlanOff = static_cast<int32_t>(0x80410D0C);
// Our own failures: any other negative value is a plain error to the caller.
inline constexpr int32_t kBadArgument = -2;
inline constexpr int32_t kWrongState = -3;
inline constexpr int32_t kUnsupported = -4;  // streams and game mode
inline constexpr int32_t kNoRoute = -5;      // an address no beacon or join told us of
inline constexpr int32_t kInUse = -6;

// Control handler events and GetState values.
enum CtlEvent : int { kCtlError = 0, kCtlConnected = 1, kCtlDisconnected = 2, kCtlScanComplete = 3, kCtlGameMode = 4 };
enum CtlState : int32_t { kStateDisconnected = 0, kStateConnected = 1, kStateScanning = 2, kStateGameMode = 3 };

// Matching modes and events.
enum MatchingMode : int { kParent = 1, kChild = 2, kPeerToPeer = 3 };
enum MatchingEvent : int {
  kHello = 1,
  kRequest = 2,
  kLeave = 3,
  kDeny = 4,
  kCancel = 5,
  kAccept = 6,
  kEstablished = 7,
  kTimeout = 8,
  kError = 9,
  kBye = 10,
};

inline constexpr int kGroupNameLength = 8;
inline constexpr int kProductLength = 9;
inline constexpr int kSlots = 8;
inline constexpr int kMaxMatchingData = 2048;
inline constexpr int kMaxDatagram = 8192;
inline constexpr int kMaxScanRecords = 16;

// One group a scan heard.
struct ScanRecord {
  int32_t channel = 0;
  std::array<char, kGroupNameLength> name{};
  Address creator{};
};

struct MatchingParams {
  int mode = kParent;
  int maxPeers = 2;
  int port = 1;
  int bufferSize = 2048;
  uint32_t helloUs = 5000000;
  uint32_t pingUs = 10000000;
  int retries = 12;
  uint32_t resendUs = 500000;
};

using CtlHandler = std::function<void(int event, int32_t error)>;
using MatchingHandler = std::function<void(int id, int event, const Address& from, int length, const uint8_t* data)>;

// What a stack sent and refused, for the line at exit and for tests.
struct Counters {
  uint64_t sent = 0;     // messages handed to the medium
  uint64_t dropped = 0;  // dropped by loss or a cut, either way
  uint64_t duplicated = 0;
  uint64_t delayed = 0;
  uint64_t badDropped = 0;  // short, wrong magic or version, unknown type, stranger
  uint64_t foreign = 0;     // well formed, another product code
  uint64_t received = 0;    // valid messages taken in
};
std::string DescribeCounters(const Counters& c);

// The fault plan: "loss=P,dup=P,delay=A-Bms,cut=[datagram:|matching:]N[+LEN],
// cuts=random:MEAN:LEN,seed=S" (any subset, comma separated). Applied to
// what a stack sends; a cut drops everything both ways.
struct FaultPlan {
  double loss = 0, dup = 0;
  uint32_t delayMinUs = 0, delayMaxUs = 0;
  enum class CutKind : uint8_t { kNone, kAny, kDatagram, kMatching } cutKind = CutKind::kNone;
  uint64_t cutAt = 0;     // the cut starts at this message of its kind (1-based)
  int64_t cutLenUs = -1;  // -1: for ever
  double randomCutMeanS = 0, randomCutLenS = 0;
  uint64_t seed = 1;
};
// False, with a reason, for a malformed text.
bool ParseFaults(const std::string& text, FaultPlan* out, std::string* error);

class Medium;

class Stack {
 public:
  ~Stack();
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;

  // Library start and end; the product code (9 characters) keeps groups of
  // other games apart.
  int32_t NetInit();
  int32_t NetTerm();
  int32_t CtlInit(const std::string& product);
  int32_t CtlTerm();
  int AddHandler(CtlHandler handler);  // handler id, or < 0
  int32_t DelHandler(int id);

  int32_t GetState(int32_t* state) const;
  int32_t Scan();
  // Copies at most `capacity` records of the last scan; *count gets the number.
  int32_t GetScanInfo(ScanRecord* out, int capacity, int* count) const;
  int32_t Create(const char* name);  // 8 characters
  int32_t Join(const ScanRecord& record);
  int32_t Disconnect();
  int32_t CreateEnterGameMode() { return kUnsupported; }
  int32_t JoinEnterGameMode() { return kUnsupported; }
  int32_t ExitGameMode() { return kUnsupported; }
  const Address& OwnAddress() const;
  int Slot() const;

  // The system's own state the session reads.
  bool WlanSwitchOn() const;
  int32_t SystemChannel() const;  // 0 automatic
  int32_t DialogStatus() const;
  int32_t DialogShutdownStart();

  // Matching: one context at a time.
  int32_t MatchingInit();
  int32_t MatchingTerm();
  int32_t MatchingCreate(const MatchingParams& params, MatchingHandler handler);  // id > 0
  int32_t MatchingStart(int id, const uint8_t* hello, int length);
  int32_t MatchingSelectTarget(int id, const Address& target, const uint8_t* data, int length);
  int32_t MatchingCancelTarget(int id, const Address& target);
  int32_t MatchingStop(int id);
  int32_t MatchingDelete(int id);

  // Datagram sockets on ports 1 and 2; every call is non-blocking.
  int32_t DatagramCreate(const Address& own, int port);  // socket id > 0
  int32_t DatagramSend(int socket, const Address& to, int port, const uint8_t* data, int length);
  // kWouldBlock when nothing waits; *length in: room, out: bytes copied.
  int32_t DatagramRecv(int socket, Address* from, int* port, uint8_t* data, int* length);
  int32_t DatagramDelete(int socket);
  int32_t StreamOpen() { return kUnsupported; }

  void Pump();

  // Test hooks.
  void SetWlanSwitch(bool on);
  void SetSystemChannel(int32_t channel);
  void RaiseFatal(int32_t code);  // an error event at the next pump
  void SetDialogStatus(int32_t status);

  const Counters& GetCounters() const;

  struct State;

 private:
  friend class FakeAir;
  friend std::unique_ptr<Stack> MakeStack(std::unique_ptr<Medium>, const Address&, const FaultPlan&,
                                          std::function<uint64_t()>);
  explicit Stack(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

// The loopback backend: slot s of base port B owns UDP B+8s (control),
// B+8s+1 (matching), B+8s+2 and B+8s+3 (datagram ports 1 and 2).
inline constexpr uint16_t kDefaultBasePort = 51820;
struct LoopbackConfig {
  uint16_t basePort = kDefaultBasePort;
  Address address{};
  FaultPlan faults;
  // Empty: the game clock's system time (real, sped up, or virtual).
  std::function<uint64_t()> clockUs;
};
// Null, with a reason, when no slot is free or a socket cannot be made.
std::unique_ptr<Stack> OpenLoopback(const LoopbackConfig& config, std::string* error);

// The in-memory air: N stacks in one process on a virtual clock.
class FakeAir {
 public:
  FakeAir();
  ~FakeAir();
  // Stacks take slots 0, 1, ... in order; their addresses come from the slot.
  Stack* AddStack(const FaultPlan& faults = {});
  uint64_t Now() const;
  // Moves the clock on; nothing is delivered or pumped by it.
  void Advance(uint64_t us);
  // Runs every stack's Pump, then advances by `us`, `steps` times.
  void Run(int steps, uint64_t us);
  // Everything both ways is dropped from now until Heal.
  void Cut();
  void Heal();
  // Raw bytes arriving at a stack's port kind (0 control, 1 matching, 2/3
  // datagram ports) as if sent from (fromSlot, fromKind).
  void Inject(int slot, int kind, int fromSlot, int fromKind, const uint8_t* data, size_t size);

  struct Air;

 private:
  std::unique_ptr<Air> air_;
  std::vector<std::unique_ptr<Stack>> stacks_;
};

// An instance profile: its own memory stick folder, a persistent address and
// a lock that keeps a second program off the same saves.
struct Profile {
  std::string msRoot;
  Address address{};
  int lockFd = -1;
};
// Profile `instance` (1..8) under $XDG_DATA_HOME/vosk/instance-N (or
// ~/.local/share); `msDir` overrides its ms0: folder and holds the profile.
// False, with a message, when the profile is in use or cannot be made.
bool OpenProfile(int instance, const std::string& msDir, Profile* out, std::string* error);
void CloseProfile(Profile* profile);

}  // namespace hostadhoc
