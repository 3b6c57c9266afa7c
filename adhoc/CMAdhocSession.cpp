/*
 * Takes one console through an ad-hoc connection: scan or host, match a partner, open the data
 * sockets, and take it all down again. Update does one step per frame: switch and error checks,
 * queued events, StepState, StepTransport, then hello time-outs. state_ is the goal,
 * transportState_ how far the network has got, and ctlEvent_ the last event of the control
 * handler; the two step methods advance by reading these. Records pass through one send and one
 * receive slot, filled by the Queue calls and served by ServiceDatagrams. CMAdhoc holds one
 * session and gives fixed answers when there is none.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adhoc/CMAdhoc.h"
#include "core/ModuleLoader.h"
#include "platform/Power.h"
#include "rules/CMVersusRecords.h"

using hostadhoc::Address;

namespace {

// Errors that also raise errorClose and notice 14 in SetError. StepState clears them in kNon and
// kGameConnect.
constexpr int32_t kCloseCodes[] = {static_cast<int32_t>(0x80410B0F), static_cast<int32_t>(0x80410A0A),
                                   static_cast<int32_t>(0x80410D16)};
bool IsCloseCode(int32_t c) { return std::find(std::begin(kCloseCodes), std::end(kCloseCodes), c) != std::end(kCloseCodes); }

// Outlives the session, so that one session after another gets a different group name on the same
// console. Stays within 0 to 35, the range CounterChar can show.
int groupCounter = 0;
// Also runs on across sessions. It is written into each packet header, but ReadPacket does not
// look at it.
uint32_t packetSequence = 0;

// Listed in load order. Init passes 1 with the first three and 2 with the rest, so moving an entry
// changes its argument.
const char* const kModulePaths[7] = {"kmodule/ifhandle.prx",         "kmodule/memab.prx",
                                     "kmodule/pspnet_adhoc_auth.prx", "module/pspnet.prx",
                                     "module/pspnet_adhoc.prx",       "module/pspnet_adhocctl.prx",
                                     "module/pspnet_adhoc_matching.prx"};

// Maps 0 to 25 to A to Z and 26 to 35 to 0 to 9, so 31 gives '5'. These are just the characters
// NameChar accepts, which keeps our own group names visible to a scan.
char CounterChar(int v) { return v < 26 ? static_cast<char>('A' + v) : static_cast<char>('0' + v - 26); }
bool NameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Written byte by byte, low byte first, so the packet does not depend on the machine's byte order
// or alignment.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// At most 15 units of what arrived, never past it, then a terminator.
void ProfileNameFrom(const uint8_t* data, int length) {
  uint16_t name[16] = {};
  // An odd last byte is dropped: 5 bytes give 2 units.
  const int units = std::min(length / 2, 15);
  for (int i = 0; i < units; ++i) {
    name[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    if (!name[i]) break;
  }
  SetVersusProfileName(name);
}

// Each character goes into the low byte of a unit and the high byte stays 0 from the fill, so only
// plain ASCII text comes out right.
void PutUtf16(std::array<uint8_t, adhoc::kHelloSize + 2>* out, const char* text) {
  out->fill(0);
  for (size_t i = 0; text[i] && 2 * i + 1 < out->size(); ++i) (*out)[2 * i] = static_cast<uint8_t>(text[i]);
}

}  // namespace

namespace adhoc {

// The state number is the index, so the names must stay in the order of the states.
const char* StateName(int32_t state) {
  static const char* const kNames[20] = {"NON", "SCAN", "SELECT_IBSS", "MATCHING_CONNECT", "MATCHING", "MATCHING_REQ",
                                         "MATCHING_ACCEPT", "MATCHING_RETRY_CONNECT", "GAME_CONNECT", "GAME",
                                         "GAME_DISCONNECT", "GAME_RETRY_CONNECT", "DISCONNECTED", "netTERM", "TERM",
                                         "DISCONNECTEDtoNON", "SCANtoNON", "MESDISP", "unDef", "unDef"};
  return state >= 0 && state < 20 ? kNames[state] : "?";
}

// Accepts data that holds a zero byte or is shorter than kHelloSize; anything else, an empty or
// negative length included, becomes the placeholder name and leaves the versus profile unchanged.
// The buffer is two bytes longer than the largest copy, so a zero unit always ends it.
void ReadHello(Candidate* c, const uint8_t* data, int length) {
  c->hello.fill(0);
  const int n = std::clamp(length, 0, kHelloSize);
  const bool terminated = n > 0 && std::memchr(data, 0, static_cast<size_t>(n)) != nullptr;
  if (n > 0 && (terminated || n < kHelloSize)) {
    std::memcpy(c->hello.data(), data, static_cast<size_t>(n));
    ProfileNameFrom(data, n);
    // Byte 32 follows the 32-byte name, as Init lays out helloData_.
    if (n > 32) SetVersusProfileValue(static_cast<int8_t>(data[32]));
  } else {
    PutUtf16(&c->hello, "Unknown Player");
  }
}

// The layout is 8 bytes of group, 32 of name and 1 of level, 41 in all. Anything shorter is
// refused before a byte is written.
bool ReadRequest(const uint8_t* data, int length, std::array<char, 8>* requestGroup) {
  if (length < 41) return false;
  std::memcpy(requestGroup->data(), data, 8);
  ProfileNameFrom(data + 8, 32);
  SetVersusProfileValue(static_cast<int8_t>(data[40]));
  return true;
}

// A name of 1 to 8 bytes is padded with zeros. With 8 bytes there is no terminator, so readers
// must stop at 8. The fallback is 7 letters plus its zero.
void ReadAccept(const uint8_t* data, int length, std::array<char, 8>* group) {
  group->fill(0);
  if (length >= 1 && length <= 8)
    std::memcpy(group->data(), data, static_cast<size_t>(length));
  else
    std::memcpy(group->data(), "Unknown", 8);
}

// The length in the header must equal the size that arrived, else -1. A payload larger than
// destSize is cut to fit, and the return value is the number of bytes copied; 0 is a valid empty
// packet.
int ReadPacket(const uint8_t* packet, int size, uint8_t* dest, int destSize) {
  if (size < kHeaderSize || GetU32(packet) != static_cast<uint32_t>(size)) return -1;
  const int n = std::min(size - kHeaderSize, std::max(destSize, 0));
  if (n > 0) std::memcpy(dest, packet + kHeaderSize, static_cast<size_t>(n));
  return n;
}

// Byte 0 is left out, so two addresses that differ only there compare as equal.
int CompareMac(const Address& a, const Address& b) {
  for (int i = 1; i < 6; ++i)
    if (a[static_cast<size_t>(i)] != b[static_cast<size_t>(i)])
      return a[static_cast<size_t>(i)] > b[static_cast<size_t>(i)] ? 1 : -1;
  return 0;
}

// Bytes 1 to 5 make 40 bits, read as eight 5-bit digits from the top. The first three are then
// overwritten, so the name keeps the low 25 bits of the address. With counter 1 and no exchange it
// begins "VMB"; StepState scans for the "VM" or "TM" part.
std::array<char, 8> GroupNameFor(const Address& mac, bool exchange, int counter) {
  uint64_t v = 0;
  for (int i = 1; i < 6; ++i) v = v << 8 | mac[static_cast<size_t>(i)];
  std::array<char, 8> name{};
  for (int i = 0; i < 8; ++i) name[static_cast<size_t>(i)] = CounterChar(static_cast<int>(v >> (35 - 5 * i) & 31));
  name[0] = exchange ? 'T' : 'V';
  name[1] = 'M';
  name[2] = CounterChar(counter);
  return name;
}

void ResetGroupCounterForTest() { groupCounter = 0; }

}  // namespace adhoc

// env.stack is dereferenced here and used until the destructor ends, so it must not be null and
// must outlive the session.
CMAdhocSession::CMAdhocSession(const AdhocEnv& env, int32_t role, int32_t transportKind, int32_t peerCount)
    : env_(env), net_(*env.stack), role_(role), peerCount_(peerCount), transportKind_(transportKind) {
  sendPacket_.assign(adhoc::kPacketSize, 0);
  receivePacket_.assign(adhoc::kPacketSize, 0);
  Init();
}

CMAdhocSession::~CMAdhocSession() {
  // A session torn down early must leave no handler pointing at it.
  if (ctlHandlerId_ >= 0) net_.DelHandler(ctlHandlerId_);
  // A matching context is deleted only if stopping it worked.
  if (matchingId_ > 0 && net_.MatchingStop(matchingId_) == 0) net_.MatchingDelete(matchingId_);
  for (int s : sockets_)
    if (s >= 0) net_.DatagramDelete(s);
  if (powerHeld_) power::Unlock();
  // Slot 0 holds the module loaded last, so this walk unloads in the reverse of the load order.
  for (int i = 6; i >= 0; --i) StopUnloadModule(moduleIds_[static_cast<size_t>(6 - i)]);
}

void CMAdhocSession::Init() {
  transportState_ = 0, ctlEvent_ = 0, errorCode_ = 0, ctlHandlerId_ = -1, matchingId_ = -1;
  candidateCount_ = 0, inCallback_ = false, matchingMode_ = 0;
  // Kept in the matching-first order the teardown walks.
  for (int i = 0; i < 7; ++i)
    moduleIds_[static_cast<size_t>(6 - i)] = LoadStartModule(kModulePaths[i], static_cast<int8_t>(i < 3 ? 1 : 2));
  static const char* const kProducts[9] = {"QTJA52731", "QTUA52732", "QTAA52733", "QTKA52734", "QTEA52735",
                                           "QTEA52735", "QTEA52735", "QTEA52735", "QTEA52735"};
  net_.NetInit();
  // Languages 4 to 8 share one code, and a value outside 0 to 8 takes the nearest end of the
  // table.
  net_.CtlInit(kProducts[std::clamp(env_.language, 0, 8)]);
  ctlHandlerId_ = net_.AddHandler([this](int e, int32_t err) { OnCtlEvent(e, err); });
  sendIdle_ = receiveDone_ = false;
  helloData_.fill(0);
  std::memcpy(helloData_.data(), env_.playerName.data(), 32);
  helloData_[32] = static_cast<uint8_t>(env_.level);
  wlanOn_ = true, targetCandidate_ = -1, state_ = adhoc::kNon;
  if (env_.notices) env_.notices->errorClose = false;
  // An id of -1 marks a queue slot as empty.
  for (auto& q : eventQueue_) q.id = -1;
  ownMac_ = net_.OwnAddress();
  // Steps before the name is made, so the program's first session uses 1, the letter B. After 35
  // comes 0 again. MakeGroupName also needs ownMac_, read just above.
  groupCounter = groupCounter >= 35 ? 0 : groupCounter + 1;
  MakeGroupName();
  scanPending_ = false, scanCount_ = 0;
  Notice(0, -1);
}

void CMAdhocSession::Notice(int32_t code, int32_t frames) {
  if (env_.notices) env_.notices->SetNetNotice(code, frames);
}
int32_t CMAdhocSession::Showing() const { return env_.notices ? env_.notices->Code() : 0; }
// Notice 18 always stays up; 14 stays only when the caller asks for it.
void CMAdhocSession::ClearNoticeUnless(bool also14) {
  const int32_t n = Showing();
  if (n != 18 && !(also14 && n == 14)) Notice(0, -1);
}

// The flag reads backwards: true lets go, false takes the lock. powerHeld_ pairs each Lock with
// one Unlock however often either is asked for.
void CMAdhocSession::SetPowerLock(bool release) {
  if (release && powerHeld_) power::Unlock(), powerHeld_ = false;
  if (!release && !powerHeld_) power::Lock(), powerHeld_ = true;
}

// Only notes what happened; StepState and StepTransport act on it later. There is one slot, so a
// newer event replaces one that was not yet read.
void CMAdhocSession::OnCtlEvent(int event, int32_t error) {
  switch (event) {
    case hostadhoc::kCtlError: ctlEvent_ = 1, SetError(error); break;
    case hostadhoc::kCtlConnected:
      if (Showing() != 18) Notice(0, -1);
      ctlEvent_ = 2;
      break;
    case hostadhoc::kCtlDisconnected: ctlEvent_ = 3; break;
    // Gives back the lock that Scan took.
    case hostadhoc::kCtlScanComplete: ctlEvent_ = 4, SetPowerLock(true), scanPending_ = false; break;
    case hostadhoc::kCtlGameMode: ctlEvent_ = 5; break;
    default: break;
  }
}

void CMAdhocSession::SetError(int32_t code) {
  errorCode_ = code;
  if (IsCloseCode(code) && env_.notices) env_.notices->errorClose = true, Notice(14, 240);
}

// dialogUp_ stays set through status 3, the shutdown, and drops only at status 4.
void CMAdhocSession::PollDialog() {
  const int32_t s = net_.DialogStatus();
  if (s == 1 || s == 2) dialogUp_ = true;
  if (s == 3) net_.DialogShutdownStart();
  if (s == 4) dialogUp_ = false;
}

// Works only from kNon. The name is made afresh because an earlier Join may have left another
// console's group in groupName_.
void CMAdhocSession::Host() {
  if (state_ != adhoc::kNon) return;
  hostFlag_ = true, state_ = adhoc::kMatchingConnect, role_ = 2;
  MakeGroupName();
}

// Starts only with no event noted or after a disconnect (3), so an unread scan result blocks it.
// keepState lets a guest search again without leaving kMatchingConnect. The power lock is held
// until the scan ends.
int32_t CMAdhocSession::Scan(bool keepState) {
  if (ctlEvent_ != 0 && ctlEvent_ != 3) return 0;
  if (net_.Scan() != 0) return 0;
  scanPending_ = true;
  SetPowerLock(false);
  if (!keepState) state_ = adhoc::kScan;
  return 1;
}

void CMAdhocSession::MakeGroupName() {
  ownGroupName_ = adhoc::GroupNameFor(ownMac_, env_.exchange, groupCounter);
  groupName_ = ownGroupName_;
}

// Keeps at most 8 groups. An entry whose name starts with zero ends the list, and a name with any
// other character than A to Z or 0 to 9 is passed over, shorter padded names included. A failed
// query returns 0, the same as nothing found.
int32_t CMAdhocSession::CollectScanResults(const char* prefix) {
  scanEntries_ = {};
  hostadhoc::ScanRecord heard[hostadhoc::kMaxScanRecords];
  int n = 0;
  if (net_.GetScanInfo(heard, hostadhoc::kMaxScanRecords, &n) != 0) return 0;
  const size_t plen = std::strlen(prefix);
  int count = 0;
  for (int i = 0; i < std::clamp(n, 0, hostadhoc::kMaxScanRecords) && count < 8; ++i) {
    const auto& name = heard[i].name;
    if (name[0] == 0) break;
    if (!std::all_of(name.begin(), name.end(), NameChar) || std::memcmp(name.data(), prefix, plen) != 0) continue;
    scanEntries_[static_cast<size_t>(count++)] = heard[i];
  }
  return count;
}

// out needs room for 8 characters. A full name gets no terminator, so use the returned length.
int32_t CMAdhocSession::GetScanName(int i, char* out) const {
  if (i < 0 || i >= scanCount_) return -1;
  const auto& name = scanEntries_[static_cast<size_t>(i)].name;
  int n = 0;
  while (n < 8 && name[static_cast<size_t>(n)]) out[n] = name[static_cast<size_t>(n)], ++n;
  if (n < 8) out[n] = 0;
  return n;
}

// Compares exactly 8 characters and refuses shorter names, since memcmp would read past their end.
int32_t CMAdhocSession::FindScanEntry(const char* name) const {
  if (std::strlen(name) < 8) return -1;
  for (int i = 0; i < std::max(scanCount_, 0); ++i)
    if (std::memcmp(scanEntries_[static_cast<size_t>(i)].name.data(), name, 8) == 0) return i;
  return -1;
}

int32_t CMAdhocSession::GetScanChannel(int i) const {
  return i >= 0 && i < scanCount_ ? scanEntries_[static_cast<size_t>(i)].channel : -1;
}

// Joins only when the system channel is 0 or equals the group's; with the setting at 1 and a group
// on channel 6 only notice 11 appears. Both outcomes return 8, so success shows in state_, not in
// the result.
int32_t CMAdhocSession::Join(int i) {
  if (Showing() == 5 || i < 0 || i >= scanCount_) return -1;
  const int32_t setting = net_.SystemChannel();
  groupName_ = scanEntries_[static_cast<size_t>(i)].name;
  if (scanEntries_[static_cast<size_t>(i)].channel == setting || setting == 0) {
    selectedScanEntry_ = i, role_ = 3, state_ = adhoc::kMatchingConnect, hostFlag_ = false;
  } else {
    Notice(11, 90);
  }
  return 8;
}

// kMatchingConnect calls this each frame until it returns 1. A host creates the group; a guest
// must find it among the scan entries first. Transport state 1 then waits for the connected event.
int32_t CMAdhocSession::JoinOrCreateGroup(const char* name) {
  if (transportState_ != 0) return 0;
  int32_t r;
  if (hostFlag_) {
    r = net_.Create(name);
  } else {
    // The ninth byte ends the name, which may fill all 8 characters, for the strlen in
    // FindScanEntry.
    char key[9] = {};
    std::memcpy(key, name, 8);
    const int k = FindScanEntry(key);
    if (k < 0) {
      scanCount_ = -1;
      if (!Scan(true)) ctlEvent_ = 4;
      return 0;
    }
    r = net_.Join(scanEntries_[static_cast<size_t>(k)]);
  }
  if (r != 0) return 0;
  Notice(1, -1);
  transportState_ = 1;
  return 1;
}

// Takes one packet at a time and returns 0, dropping the new data, while the last one is unsent or
// the sockets are not open. The data is copied, so the caller's buffer is free on return. The
// length written first counts the header too, as ReadPacket expects.
int32_t CMAdhocSession::QueueSend(int socketIndex, const uint8_t* data, int length) {
  if (!sendIdle_) return 0;
  if (length < 0 || length > adhoc::kMaxPayload) std::abort();  // a caller's fault, not the peer's
  PutU32(sendPacket_.data(), static_cast<uint32_t>(length + adhoc::kHeaderSize));
  PutU32(sendPacket_.data() + 4, packetSequence++);
  if (length > 0) std::memcpy(sendPacket_.data() + adhoc::kHeaderSize, data, static_cast<size_t>(length));
  sendSocket_ = socketIndex, sendTotal_ = length + adhoc::kHeaderSize, sendIdle_ = false;
  return 1;
}

// Keeps dest and fills it in a later ServiceDatagrams, so the buffer must live until then. While a
// receive is pending the earlier target stays and 0 is returned.
int32_t CMAdhocSession::QueueReceive(int socketIndex, uint8_t* dest, int size) {
  if (!receiveDone_) return 0;
  receiveSocket_ = socketIndex, receiveSize_ = size, receiveDest_ = dest, receiveDone_ = false;
  PutU32(receivePacket_.data(), 0);
  return 1;
}

// Opens at most one socket per call, port 1 for sending and port 2 for receiving. From no delay,
// call 1 opens the first, calls 2 to 16 count the 15 frames down, call 17 opens the second and
// call 18 finds both and moves to state 15.
void CMAdhocSession::OpenDatagrams() {
  for (int i = 0; i < 2; ++i) {
    if (sockets_[static_cast<size_t>(i)] >= 0) continue;
    if (socketDelay_ > 0) {
      --socketDelay_;
      return;
    }
    const int32_t r = net_.DatagramCreate(ownMac_, i + 1);
    if (r > 0) {
      sockets_[static_cast<size_t>(i)] = r, socketDelay_ = 15, ++socketCount_;
    } else if (r != hostadhoc::kWouldBlock) {
      // Disconnect can return before it sets a state, so the retry state is set here as well. A
      // would-block result changes nothing and the next frame tries again.
      Disconnect(true);
      state_ = adhoc::kGameRetryConnect;
    }
    return;
  }
  openMarks_[0] = 1, sendIdle_ = receiveDone_ = true;
  transportState_ = 15;
}

void CMAdhocSession::ServiceDatagrams() {
  // A guest finds its partner in slot 0, the other roles in slot 1.
  const adhoc::Peer& peer = peers_[role_ == 3 ? 0 : 1];
  if (!sendIdle_) {
    // Goes to the port the peer receives on. On would-block sendIdle_ stays false, so the same
    // packet is offered again next frame.
    const int32_t r = net_.DatagramSend(sockets_[0], peer.mac, 2, sendPacket_.data(), sendTotal_);
    if (r == 0) {
      sendIdle_ = true;
    } else if (r != hostadhoc::kWouldBlock) {
      Disconnect(true), state_ = adhoc::kGameRetryConnect;
      return;
    }
  }
  if (receiveDone_) return;
  // Offers at least 1000 bytes, even for a small record, and never more than the packet buffer
  // holds.
  receiveOffered_ = std::clamp(receiveSize_, 1000, adhoc::kPacketSize);
  // Empties the socket: each good packet overwrites receiveDest_, so the last one read remains and
  // older ones cannot pile up. Packets from another address or port are skipped.
  for (;;) {
    Address from{};
    int port = 0, length = receiveOffered_;
    const int32_t r = net_.DatagramRecv(sockets_[1], &from, &port, receivePacket_.data(), &length);
    if (r == hostadhoc::kWouldBlock) return;
    if (r < 0) {
      Disconnect(true), state_ = adhoc::kGameRetryConnect;
      return;
    }
    if (adhoc::CompareMac(from, peer.mac) != 0 || port != 1) continue;
    if (adhoc::ReadPacket(receivePacket_.data(), length, receiveDest_, receiveSize_) >= 0)
      receiveDone_ = true, receivedLength_ = length - adhoc::kHeaderSize;
  }
}

// A socket that is already gone counts as closed. One that fails keeps its handle, and false makes
// Disconnect try again while transport state 16 lasts.
bool CMAdhocSession::CloseSockets() {
  if (openMarks_[0] != 1 && socketCount_ == 0) return true;
  bool all = true;
  for (auto& s : sockets_) {
    if (s < 0) continue;
    const int32_t r = net_.DatagramDelete(s);
    if (r == 0 || r == hostadhoc::kSocketGone) s = -1;
    else all = false;
  }
  if (all) openMarks_ = {-1, -1}, socketCount_ = 0;
  return all;
}

// Works in stages and returns 1 only once the sockets are closed and the control layer has been
// asked to leave; 0 means call again. Without reconnect the state becomes kDisconnected, so
// callers that want another state must set it afterwards.
int32_t CMAdhocSession::Disconnect(bool reconnect) {
  if (Showing() != 5 && Showing() != 14) Notice(4, 30);
  int32_t st = 0;
  // Nothing can be taken down while the control layer is scanning.
  if (net_.GetState(&st) != 0 || st == hostadhoc::kStateScanning) return 0;
  if (transportState_ == 11 || transportState_ == 12) {
    net_.ExitGameMode();
    transportState_ = 13;
    return 0;
  }
  if (transportState_ >= 14 && transportState_ <= 16) {
    if (reconnect) state_ = adhoc::kGameRetryConnect;
    transportState_ = 16;
    if (!CloseSockets()) return 0;
  }
  // Matching stops before its group is left. State 2 then waits in StepTransport until the layer
  // reports the disconnect.
  StopMatching();
  if (net_.Disconnect() == 0) transportState_ = 2;
  if (!reconnect) state_ = adhoc::kDisconnected;
  return 1;
}

void CMAdhocSession::HelloTimeouts() {
  // Walks from the end so that a removal does not disturb the entries still to be visited. Only
  // status 2 is timed here.
  for (int k = candidateCount_ - 1; k >= 0; --k) {
    adhoc::Candidate& c = candidates_[static_cast<size_t>(k)];
    if (c.status == 2 && --c.helloTimer <= 0) RemoveCandidate(k);
  }
}

void CMAdhocSession::Update() {
  using namespace adhoc;
  // The switch watch.
  net_.DialogStatus();
  if (!net_.WlanSwitchOn()) {
    errorCode_ = hostadhoc::kWlanOff;
    Notice(5, -1);
  } else {
    if (errorCode_ == hostadhoc::kWlanOff) errorCode_ = 0;
    wlanOn_ = true;
    // The switch is on again after notice 5. A scan that was cut off first has to wind down
    // through kScanToNon before a new one can start.
    if (Showing() == 5) {
      if (scanPending_) {
        state_ = kScanToNon;
      } else {
        if (state_ == kScan || state_ == kSelectIbss) state_ = kScanToNon;
        if (state_ == kScan || state_ == kSelectIbss || state_ == kScanToNon ||
            (state_ >= kMatchingConnect && state_ <= kMatchingRetryConnect))
          if (Showing() != 18) Notice(0, -1);
      }
    }
  }
  // The error reaction.
  if (errorCode_ != 0 && wlanOn_) {
    // Clearing wlanOn_ makes this reaction run once: the error is set again next frame while the
    // switch stays off, but the condition above then fails.
    if (errorCode_ == hostadhoc::kWlanOff) wlanOn_ = false, errorCode_ = 0;
    if (!scanPending_) {
      if (state_ == kMatching || state_ == kMatchingReq || state_ == kMatchingAccept) {
        // The state is set after Disconnect, which would otherwise leave kDisconnected. A break in
        // matching starts over, while one in the game ends the connection.
        Disconnect(false), state_ = kMatchingRetryConnect;
      } else if (state_ == kGameConnect || state_ == kGame) {
        Disconnect(false), state_ = kGameDisconnect;
      }
    }
  }
  // Comes before StepState, so candidates changed by queued events count in the same frame.
  ProcessQueue();
  StepState();
  StepTransport();
  HelloTimeouts();
}

void CMAdhocSession::StepState() {
  using namespace adhoc;
  // Notice 10 comes last because Disconnect may put up notice 4. kUnDef then holds until the
  // notice is gone and the transport is idle.
  const auto giveUp = [this] { Disconnect(false), state_ = kUnDef, Notice(10, 90); };
  switch (state_) {
    case kNon:
      // Repeated each frame in kNon, so whatever an earlier attempt left behind cannot reach the
      // next one.
      scanCount_ = 0, SetPowerLock(true), scanPending_ = false, ctlEvent_ = 0;
      if (IsCloseCode(errorCode_)) errorCode_ = 0;
      if (wlanOn_) ClearNoticeUnless(true);
      break;
    case kScan:
      if (ctlEvent_ == 1) {
        errorCode_ = 0, ctlEvent_ = 0, state_ = kNon;
      } else if (ctlEvent_ == 4) {
        scanCount_ = CollectScanResults(env_.exchange ? "TM" : "VM");
        // Scan refuses to start while event 4 is noted, so it is cleared first. If the scan is
        // still refused, 4 is put back and the next frame collects and tries again.
        ctlEvent_ = 0;
        if (scanCount_ == 0 && !Scan(true)) ctlEvent_ = 4;
      }
      break;
    case kMatchingConnect:
      // Gives the matching phase 600 frames.
      if (wlanOn_ && JoinOrCreateGroup(groupName_.data())) state_ = kMatching, timer_ = 600;
      break;
    case kMatching:
      // A host waits here without a time limit.
      if (role_ == 2) {
        if (transportState_ == 4) state_ = kMatchingAccept;
        break;
      }
      if (--timer_ <= 0) {
        if (!hostFlag_) giveUp();
        else Disconnect(true), state_ = kMatchingRetryConnect;
        return;
      }
      if (role_ == 1 && candidateCount_ > 0) {
        if (transportState_ == 4 && hostFlag_) state_ = kMatchingAccept;
        if (transportState_ == 5 && !hostFlag_) state_ = kMatchingReq;
      } else if (role_ == 3) {
        if (transportState_ == 5) state_ = kMatchingReq;
        if (transportState_ == 6) state_ = kMesDisp, Notice(2, 90);
      }
      break;
    case kMatchingReq:
      if (role_ == 1 || role_ == 3) {
        if (transportState_ == 10) {
          // The matching group is left before the game group is entered; kGameConnect waits for
          // transport state 0 to do so.
          Disconnect(false), state_ = kGameConnect, timer_ = 600, socketDelay_ = 0;
        } else if (transportState_ == 6 || transportState_ == 7) {
          state_ = kMesDisp, Notice(2, 90);
        } else if (transportState_ == 5 && --timer_ <= 0) {
          RemoveCandidate(0);
        }
      }
      // A time-out that has just removed the last candidate ends the attempt in the same frame.
      if (state_ == kMatchingReq && candidateCount_ == 0) giveUp();
      break;
    case kMatchingAccept:
      if (candidateCount_ == 0) {
        giveUp();
        break;
      }
      if (role_ == 1 || role_ == 2) {
        if (transportState_ == 9) {
          state_ = kMatching, transportState_ = 3;
        } else if (transportState_ == 4 && targetCandidate_ >= 0 &&
                   (candidates_[static_cast<size_t>(targetCandidate_)].status == 3 ||
                    candidates_[static_cast<size_t>(targetCandidate_)].status == 5)) {
          if (--timer_ <= 0) RemoveCandidate(0);
        } else if (transportState_ == 10) {
          // The host waits for the guest's goodbye so neither leaves the other behind.
          const bool byeSeen = targetCandidate_ >= 0 && candidates_[static_cast<size_t>(targetCandidate_)].status == 7;
          if (role_ == 1 || byeSeen) Disconnect(false), state_ = kGameConnect, timer_ = 600, socketDelay_ = 0;
        }
      }
      break;
    case kMatchingRetryConnect:
      // Asks again each frame until the disconnect event (3) has come and the transport is idle.
      if (ctlEvent_ != 3) Disconnect(true);
      else if (wlanOn_ && transportState_ == 0) state_ = kNon, errorCode_ = 0;
      break;
    case kGameConnect:
      // The old group must be gone first. If EnterGameMode does not reach state 11 or 14, the next
      // frame tries again until the timer runs out.
      if (transportState_ == 0) {
        EnterGameMode();
        if (transportState_ == 11 || transportState_ == 14) state_ = kGame, socketDelay_ = 0;
      }
      if (IsCloseCode(errorCode_)) {
        errorCode_ = 0, ctlEvent_ = 0, state_ = kNon;
      } else if (--timer_ <= 0 && !scanPending_) {
        // EnterGameMode may have succeeded on this very frame, in which case the time-out must not
        // undo it.
        if (state_ == kGameConnect) giveUp();
      }
      break;
    case kGame:
      if (transportState_ == 13 || transportState_ == 16) state_ = kGameDisconnect;
      // The data group may never come up when the peer left before it did;
      // the time-out of the connection goes on until it does.
      else if (transportState_ == 14 && --timer_ <= 0) giveUp();
      break;
    case kGameDisconnect:
      if (transportState_ == 0) state_ = kDisconnected;
      break;
    case kGameRetryConnect:
      // Notice 10 means the link has given up after its time-outs, so no new attempt is made.
      if (Showing() == 10) {
        state_ = kGameDisconnect;
      } else if (ctlEvent_ != 3) {
        Disconnect(true);
      } else if (wlanOn_ && transportState_ == 0) {
        // The host waits 60 frames before it opens its first socket, the guest none; OpenDatagrams
        // counts them down.
        state_ = kGameConnect, timer_ = 600, socketDelay_ = hostFlag_ ? 60 : 0;
      }
      break;
    case kDisconnected:
      if (ctlHandlerId_ >= 0) net_.DelHandler(ctlHandlerId_);
      // Marks the handler as gone, so the destructor does not delete it twice. CtlTerm and then
      // NetTerm are each repeated per frame until they return 0.
      ctlHandlerId_ = -1;
      if (net_.CtlTerm() == 0) state_ = kNetTerm;
      break;
    case kNetTerm:
      if (net_.NetTerm() == 0) {
        state_ = kTerm;
        if (Showing() != 10) {
          // Read before the notice is cleared, so that notice 5 can be put up again for a limited
          // 240 frames.
          const bool five = Showing() == 5;
          ClearNoticeUnless(true);
          if (!wlanOn_ || five) Notice(5, 240);
        }
      }
      break;
    case kDisconnectedToNon:
      // Disconnect(false) sets kDisconnected, which would shut the network down, so the state is
      // put back.
      if (transportState_ != 0) Disconnect(false), state_ = kDisconnectedToNon;
      else state_ = kNon, ClearNoticeUnless(true);
      break;
    case kScanToNon: {
      int32_t st = 0;
      if (net_.GetState(&st) == 0 && st != hostadhoc::kStateScanning) scanPending_ = false;
      // Waits for the scan to end, because Disconnect does nothing during one.
      if (!scanPending_) ctlEvent_ = 0, Disconnect(false), state_ = kDisconnectedToNon;
      break;
    }
    case kMesDisp:
      // The message stays until its time is up; only then is the group left.
      if (Showing() != 0) break;
      Disconnect(false);
      if (transportState_ == 6 || transportState_ == 7) transportState_ = 3, state_ = kDisconnectedToNon;
      break;
    case kUnDef:
      if (Showing() == 0 && transportState_ == 0) state_ = kNon;
      break;
    default: break;
  }
}

// State 1 waits for the group, 2 for the disconnect, 14 for the data group and its sockets, 15
// carries packets and 16 closes. Other values are left alone here.
void CMAdhocSession::StepTransport() {
  if (transportState_ == 1 && ctlEvent_ == 2) {
    StartMatching();
  } else if (transportState_ == 2) {
    int32_t st = -1;
    if (net_.GetState(&st) == 0 && st == hostadhoc::kStateDisconnected) transportState_ = 0;
  } else if (transportState_ == 14) {
    if (wlanOn_ && ctlEvent_ == 2) {
      // Both stay false until the two sockets are open, so the Queue calls return 0 until then.
      sendIdle_ = receiveDone_ = false;
      OpenDatagrams();
    }
  } else if (transportState_ == 15) {
    ServiceDatagrams();
  } else if (transportState_ == 16) {
    Disconnect(false);
  }
}

// The holder.
namespace {
AdhocEnv defaultEnv;
std::unique_ptr<CMAdhocSession> holder;
}  // namespace

// Affects only sessions created later; a live one works with its own copy.
void CMAdhoc::SetEnv(const AdhocEnv& env) { defaultEnv = env; }
void CMAdhoc::Create(int32_t role, int32_t transportKind, int32_t peerCount) {
  // The new session runs its whole Init before the holder lets go of an older one, so call Destroy
  // first if one is live.
  holder = std::make_unique<CMAdhocSession>(defaultEnv, role, transportKind, peerCount);
}
void CMAdhoc::Destroy() { holder.reset(); }
CMAdhocSession* CMAdhoc::Get() { return holder.get(); }
void CMAdhoc::Update() {
  if (holder) holder->Update();
}
void CMAdhoc::PollDialog() {
  if (holder) holder->PollDialog();
}
int32_t CMAdhoc::Disconnect(bool reconnect) { return holder ? holder->Disconnect(reconnect) : 0; }
void CMAdhoc::Host() {
  if (holder) holder->Host();
}
int32_t CMAdhoc::Scan(bool keepState) { return holder ? holder->Scan(keepState) : 0; }
// -1 stands for no session, and also for a list that JoinOrCreateGroup has dropped.
int32_t CMAdhoc::GetScanCount() { return holder ? holder->GetScanCount() : -1; }
int32_t CMAdhoc::GetScanName(int i, char* out) { return holder ? holder->GetScanName(i, out) : -1; }
int32_t CMAdhoc::FindScanEntry(const char* name) { return holder ? holder->FindScanEntry(name) : -1; }
int32_t CMAdhoc::GetScanChannel(int i) { return holder ? holder->GetScanChannel(i) : -1; }
int32_t CMAdhoc::Join(int i) { return holder ? holder->Join(i) : -1; }
const char* CMAdhoc::GetGroupName() { return holder ? holder->GetGroupName() : nullptr; }
int32_t CMAdhoc::GetCandidates(adhoc::Candidate* out) { return holder ? holder->GetCandidates(out) : 0; }
int32_t CMAdhoc::GetCandidateCount() { return holder ? holder->GetCandidateCount() : 0; }
int32_t CMAdhoc::RequestMatch(int i) { return holder ? holder->RequestMatch(i) : 0; }
int32_t CMAdhoc::AnswerMatch(bool accept) { return holder ? holder->AnswerMatch(accept) : 0; }
int32_t CMAdhoc::JoinOrCreateGroup(const char* name) { return holder ? holder->JoinOrCreateGroup(name) : 0; }
void CMAdhoc::EnterGameMode() {
  if (holder) holder->EnterGameMode();
}
void CMAdhoc::MakeGroupName() {
  if (holder) holder->MakeGroupName();
}
int32_t CMAdhoc::QueueSend(int socketIndex, const uint8_t* data, int length) {
  return holder ? holder->QueueSend(socketIndex, data, length) : 0;
}
int32_t CMAdhoc::QueueReceive(int socketIndex, uint8_t* dest, int size) {
  return holder ? holder->QueueReceive(socketIndex, dest, size) : 0;
}
bool CMAdhoc::IsSendIdle() { return holder && holder->IsSendIdle(); }
uint8_t* CMAdhoc::GetGameModeBuffer(int slot) { return holder ? holder->GetGameModeBuffer(slot) : nullptr; }
const uint8_t* CMAdhoc::GetPeerHello(int slot) { return holder ? holder->GetPeerHello(slot) : nullptr; }
bool CMAdhoc::IsMaster() { return holder && holder->IsMaster(); }
int32_t CMAdhoc::GetTransportState() { return holder ? holder->GetTransportState() : 0; }
int32_t CMAdhoc::GetTransportKind() { return holder ? holder->GetTransportKind() : 0; }
int32_t CMAdhoc::GetRole() { return holder ? holder->GetRole() : 0; }
bool CMAdhoc::IsConnected() { return holder && holder->IsConnected(); }
bool CMAdhoc::IsTerminated() { return holder ? holder->IsTerminated() : true; }
// No session counts as an error here, whereas AdhocLink::HasError then returns false.
bool CMAdhoc::HasError() { return holder ? holder->HasError() : true; }
bool CMAdhoc::IsDialogUp() { return holder && holder->IsDialogUp(); }
// Without a session this is false, whereas AdhocLink::IsHost then returns true.
bool CMAdhoc::IsHost() { return holder && holder->IsHost(); }
// -1 lies outside the state numbers, and StateName shows it as "?".
int32_t CMAdhoc::GetState() { return holder ? holder->GetState() : -1; }
void CMAdhoc::SetState(int32_t s) {
  if (holder) holder->SetState(s);
}
bool CMAdhoc::IsScanPending() { return holder && holder->IsScanPending(); }
int32_t CMAdhoc::SystemChannel() { return holder ? holder->SystemChannel() : -1; }
