// The ad-hoc session: owns the wireless services while two consoles find
// each other, pair up and trade datagrams, and tears them down again. It
// takes its neighbours through AdhocEnv so two consoles run in one process;
// the holder CMAdhoc wraps one default instance for the program.
//
// The control handler and the matching callback are called from the stack's
// Pump() on the game thread, so nothing here needs a lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adhoc/NetNotice.h"
#include "platform/Adhoc.h"

struct AdhocEnv {
  hostadhoc::Stack* stack = nullptr;
  NetNotices* notices = nullptr;
  bool exchange = false;  // menu flag 64: item exchange instead of versus
  int language = 1;
  std::array<uint8_t, 32> playerName{};  // 16 UTF-16LE units
  int8_t level = 0;
};

namespace adhoc {
enum State : int32_t {
  kNon, kScan, kSelectIbss, kMatchingConnect, kMatching, kMatchingReq, kMatchingAccept,
  kMatchingRetryConnect, kGameConnect, kGame, kGameDisconnect, kGameRetryConnect, kDisconnected,
  kNetTerm, kTerm, kDisconnectedToNon, kScanToNon, kMesDisp, kUnDef,
};
const char* StateName(int32_t state);  // "?" outside the table
inline constexpr int kHelloSize = 129;
inline constexpr int kQueueData = 1024;
inline constexpr int kPacketSize = 8192;
inline constexpr int kHeaderSize = 8;
inline constexpr int kMaxPayload = kPacketSize - kHeaderSize;

struct Candidate {
  int32_t status = 0;
  hostadhoc::Address mac{};
  std::array<uint8_t, kHelloSize + 2> hello{};
  int32_t helloTimer = 0;
};
struct Peer {
  bool used = false;
  hostadhoc::Address mac{};
  std::array<uint8_t, kHelloSize + 2> hello{};
  std::array<uint8_t, 128> gameMode{};
  int32_t replica = -1;
};
struct QueuedEvent {
  int32_t id = -1;
  int32_t event = 0;
  hostadhoc::Address mac{};
  int32_t length = 0;
  std::array<uint8_t, kQueueData> data{};
};

// The readers of what a peer sent; each bounds itself by `length`.
// The hello fills the candidate's text and the versus profile.
void ReadHello(Candidate* c, const uint8_t* data, int length);
// False when too short to be a request (nothing taken).
bool ReadRequest(const uint8_t* data, int length, std::array<char, 8>* requestGroup);
void ReadAccept(const uint8_t* data, int length, std::array<char, 8>* group);
// Payload bytes copied, or -1 when the datagram is not one packet.
int ReadPacket(const uint8_t* packet, int size, uint8_t* dest, int destSize);
int CompareMac(const hostadhoc::Address& a, const hostadhoc::Address& b);
// The group name from an address, the exchange flag and the group counter.
std::array<char, 8> GroupNameFor(const hostadhoc::Address& mac, bool exchange, int counter);
void ResetGroupCounterForTest();
}  // namespace adhoc

class CMAdhocSession {
 public:
  CMAdhocSession(const AdhocEnv& env, int32_t role, int32_t transportKind, int32_t peerCount);
  ~CMAdhocSession();
  CMAdhocSession(const CMAdhocSession&) = delete;
  CMAdhocSession& operator=(const CMAdhocSession&) = delete;

  void Update();
  void PollDialog();
  int32_t Disconnect(bool reconnect);
  void Host();
  int32_t Scan(bool keepState);

  int32_t GetScanCount() const { return scanCount_; }
  int32_t GetScanName(int i, char* out) const;
  int32_t FindScanEntry(const char* name) const;
  int32_t GetScanChannel(int i) const;
  int32_t Join(int i);
  const char* GetGroupName() const { return groupName_.data(); }
  int32_t GetCandidates(adhoc::Candidate* out) const;
  int32_t GetCandidateCount() const;
  int32_t RequestMatch(int i);
  int32_t AnswerMatch(bool accept);
  int32_t JoinOrCreateGroup(const char* name);
  void EnterGameMode();
  void MakeGroupName();
  int32_t CollectScanResults(const char* prefix);

  int32_t QueueSend(int socketIndex, const uint8_t* data, int length);
  int32_t QueueReceive(int socketIndex, uint8_t* dest, int size);
  bool IsSendIdle() const { return sendIdle_; }
  // The payload size of the datagram last received into the queued buffer,
  // once; -1 when none came since.
  int32_t TakeReceivedLength() {
    const int32_t n = receivedLength_;
    receivedLength_ = -1;
    return n;
  }
  const uint8_t* GetPeerHello(int slot) const;
  uint8_t* GetGameModeBuffer(int slot);
  bool IsMaster() const;

  int32_t GetTransportState() const { return transportState_; }
  int32_t GetTransportKind() const { return transportKind_; }
  int32_t GetRole() const { return role_; }
  int32_t GetPeerCount() const { return peerCount_; }
  bool IsConnected() const { return transportState_ == 12 || transportState_ == 15; }
  bool IsTerminated() const { return state_ == adhoc::kTerm; }
  bool HasError() const { return errorCode_ != 0; }
  bool IsDialogUp() const { return dialogUp_; }
  bool IsHost() const { return hostFlag_; }
  int32_t GetState() const { return state_; }
  void SetState(int32_t s) { state_ = s; }
  bool IsScanPending() const { return scanPending_; }
  // The console's ad-hoc channel setting (0 automatic), < 0 when unreadable.
  int32_t SystemChannel() const { return net_.SystemChannel(); }

  void OnCtlEvent(int event, int32_t error);
  void OnMatching(int id, int event, const hostadhoc::Address& mac, int length, const uint8_t* data);
  void SetError(int32_t code);

  // For tests and the tool.
  const adhoc::Candidate& CandidateAt(int i) const { return candidates_[static_cast<size_t>(i)]; }
  const std::array<char, 8>& OwnGroupName() const { return ownGroupName_; }
  int32_t ReceiveOfferedForTest() const { return receiveOffered_; }
  int32_t ErrorCode() const { return errorCode_; }
  int32_t SocketForTest(int i) const { return sockets_[static_cast<size_t>(i)]; }
  const hostadhoc::Address& OwnMac() const { return ownMac_; }

 private:
  void Init();
  void StepState();
  void StepTransport();
  void HandleEvent(const adhoc::QueuedEvent& e);
  void ProcessQueue();
  void HelloTimeouts();
  void StartMatching();
  void StopMatching();
  void RemoveCandidate(int k);
  void FreePeer(const hostadhoc::Address& mac);
  void TakePeer(int k);
  int FindCandidate(const hostadhoc::Address& mac) const;
  void OpenDatagrams();
  void ServiceDatagrams();
  bool CloseSockets();
  void SetPowerLock(bool release);
  void Notice(int32_t code, int32_t frames);
  int32_t Showing() const;
  void ClearNoticeUnless(bool also14);

  AdhocEnv env_;
  hostadhoc::Stack& net_;
  std::array<int32_t, 7> moduleIds_{};
  int32_t transportState_ = 0;
  int32_t ctlEvent_ = 0;
  int32_t ctlHandlerId_ = -1;
  std::array<uint8_t, adhoc::kHelloSize> helloData_{};
  bool inCallback_ = false;
  std::array<adhoc::Candidate, 2> candidates_{};
  int32_t candidateCount_ = 0;
  hostadhoc::Address ownMac_{};
  int32_t matchingId_ = -1;
  std::array<char, 8> ownGroupName_{}, groupName_{}, requestGroupName_{};
  int32_t matchingMode_ = 0;
  int32_t role_ = 1;
  int32_t targetCandidate_ = -1;
  std::array<adhoc::Peer, 2> peers_{};
  std::array<int32_t, 2> sockets_{-1, -1}, openMarks_{-1, -1};
  int32_t socketCount_ = 0;
  int32_t sendSocket_ = 0, sendTotal_ = 0, receiveSocket_ = 0, receiveSize_ = 0, receiveOffered_ = 0;
  uint8_t* receiveDest_ = nullptr;
  std::vector<uint8_t> sendPacket_, receivePacket_;
  bool sendIdle_ = false, receiveDone_ = false;
  int32_t receivedLength_ = -1;
  int32_t state_ = 0;
  int32_t peerCount_ = 2;
  int32_t timer_ = 0;
  std::array<adhoc::QueuedEvent, 6> eventQueue_{};
  bool dialogUp_ = false, wlanOn_ = true;
  int32_t errorCode_ = 0;
  int32_t socketDelay_ = 0;
  int32_t transportKind_ = 1;
  int32_t scanCount_ = 0;
  std::array<hostadhoc::ScanRecord, 16> scanEntries_{};
  bool hostFlag_ = false;
  int32_t selectedScanEntry_ = -1;
  bool scanPending_ = false;
  bool powerHeld_ = false;
};

// The holder: one program-wide session between Create and Destroy.
class CMAdhoc {
 public:
  // The neighbours the next Create uses.
  static void SetEnv(const AdhocEnv& env);
  static void Create(int32_t role, int32_t transportKind, int32_t peerCount);
  static void Destroy();
  static CMAdhocSession* Get();
  static bool Exists() { return Get() != nullptr; }
  // Each forwards to the session; without one, the fixed answer.
  static void Update();
  static void PollDialog();
  static int32_t Disconnect(bool reconnect);
  static void Host();
  static int32_t Scan(bool keepState);
  static int32_t GetScanCount();
  static int32_t GetScanName(int i, char* out);
  static int32_t FindScanEntry(const char* name);
  static int32_t GetScanChannel(int i);
  static int32_t Join(int i);
  static const char* GetGroupName();
  static int32_t GetCandidates(adhoc::Candidate* out);
  static int32_t GetCandidateCount();
  static int32_t RequestMatch(int i);
  static int32_t AnswerMatch(bool accept);
  static int32_t JoinOrCreateGroup(const char* name);
  static void EnterGameMode();
  static void MakeGroupName();
  static int32_t QueueSend(int socketIndex, const uint8_t* data, int length);
  static int32_t QueueReceive(int socketIndex, uint8_t* dest, int size);
  static bool IsSendIdle();
  static uint8_t* GetGameModeBuffer(int slot);
  static const uint8_t* GetPeerHello(int slot);
  static bool IsMaster();
  static int32_t GetTransportState();
  static int32_t GetTransportKind();
  static int32_t GetRole();
  static bool IsConnected();
  static bool IsTerminated();
  static bool HasError();
  static bool IsDialogUp();
  static bool IsHost();
  static int32_t GetState();
  static void SetState(int32_t s);
  static bool IsScanPending();
  static int32_t SystemChannel();
};
