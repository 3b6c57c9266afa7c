// Inside the ad-hoc layer: the medium a stack talks through, the wire format
// and the fault injector both backends share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Adhoc.h"

namespace hostadhoc {

// Port kinds within a slot.
inline constexpr int kKindControl = 0;
inline constexpr int kKindMatching = 1;
inline constexpr int kKindData1 = 2;  // datagram port 1
inline constexpr int kKindData2 = 3;
inline constexpr int kKinds = 4;

class Medium {
 public:
  virtual ~Medium() = default;
  virtual int Slot() const = 0;
  // From this slot's port `fromKind` to slot `toSlot`'s port `kind`.
  virtual void Send(int toSlot, int kind, int fromKind, const uint8_t* data, size_t size) = 0;
  struct Arrival {
    int kind = 0;       // the local port it came in on
    int fromSlot = -1;  // -1: not one of the slots' ports
    int fromKind = -1;
    size_t size = 0;
    bool truncated = false;
  };
  // False when nothing waits.
  virtual bool Receive(uint8_t* buffer, size_t capacity, Arrival* out) = 0;
};

namespace wire {

inline constexpr uint8_t kVersion = 1;
inline constexpr uint8_t kMagic[4] = {'V', 'K', 'A', 'H'};
inline constexpr uint8_t kDataMagic[3] = {'V', 'K', 'D'};  // then the version byte
inline constexpr size_t kHeaderSize = 22;
inline constexpr size_t kDataPrefixSize = 12;
inline constexpr size_t kMatchingFixed = kGroupNameLength + 4;

enum Type : uint8_t {
  kBeacon = 1,
  kJoin = 2,
  kJoinAck = 3,
  kLeave = 4,
  kMHello = 16,
  kMRequest,
  kMAccept,
  kMComplete,
  kMDeny,
  kMCancel,
  kMBye,
  kMPing,
  kMAck,
};
inline bool IsControl(uint8_t t) { return t >= kBeacon && t <= kLeave; }
inline bool IsMatching(uint8_t t) { return t >= kMHello && t <= kMAck; }

struct Header {
  uint8_t type = 0;
  Address sender{};
  uint8_t slot = 0;
  char product[kProductLength]{};
};

// A parsed control or matching message; data points into the datagram.
struct Message {
  Header header;
  char group[kGroupNameLength]{};
  uint8_t channel = 0;
  uint16_t seq = 0;
  const uint8_t* data = nullptr;
  uint16_t length = 0;
};

enum class Verdict : uint8_t { kOk, kShort, kBadMagic, kBadVersion, kBadType, kBadLength };

// Every length read off the wire is checked against what arrived.
Verdict Parse(const uint8_t* bytes, size_t size, Message* out);
std::vector<uint8_t> Build(const Header& h, const char* group, uint8_t channel, uint16_t seq, const uint8_t* data,
                           uint16_t length);

struct DataPrefix {
  Address source{};
  uint16_t port = 0;
};
Verdict ParseData(const uint8_t* bytes, size_t size, DataPrefix* out);
void BuildData(const DataPrefix& p, const uint8_t* data, size_t length, std::vector<uint8_t>* out);

}  // namespace wire

// The seeded fault injector of one stack, on that stack's clock.
class Faults {
 public:
  enum class Kind : uint8_t { kControl, kMatching, kDatagram };
  explicit Faults(const FaultPlan& plan);
  struct Decision {
    bool drop = false;
    int copies = 1;
    uint64_t delayUs = 0;
  };
  Decision OnSend(Kind kind, uint64_t nowUs);
  bool CutActive(uint64_t nowUs);

 private:
  double Uniform();
  void StartCut(uint64_t nowUs, int64_t lenUs);
  FaultPlan plan_;
  uint64_t rng_;
  uint64_t counts_[3]{};
  uint64_t total_ = 0;
  bool cutOn_ = false;
  bool cutForever_ = false;
  uint64_t cutEndUs_ = 0;
  uint64_t nextRandomCutUs_ = 0;
  bool randomArmed_ = false;
};

std::unique_ptr<Stack> MakeStack(std::unique_ptr<Medium> medium, const Address& address, const FaultPlan& faults,
                                 std::function<uint64_t()> clockUs);

}  // namespace hostadhoc
