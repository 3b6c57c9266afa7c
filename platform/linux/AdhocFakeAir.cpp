// The in-memory air: stacks in one process on a virtual clock. Arrivals are
// ordered by due time, then by send order, so a seed replays exactly.
#include <map>
#include <utility>

#include "platform/linux/AdhocInternal.h"

namespace hostadhoc {

namespace {
// Carries datagrams between stacks in memory, holding each one until the virtual clock reaches its
// due time. Send and Inject both file into the receiver's inbox through Put, and Receive takes
// from the front of that inbox. All stacks share one Air through raw pointers, their clock
// included, so it must outlive their use. Time moves only in Advance and Run, so a caller has to
// step the clock before a sent datagram can arrive.
constexpr uint64_t kLatencyUs = 1000;
}  // namespace

struct FakeAir::Air {
  uint64_t now = 0;
  bool cut = false;
  uint64_t order = 0;
  int slots = 0;  // stacks added; nothing is kept for a slot no stack reads
  struct Item {
    int kind, fromSlot, fromKind;
    std::vector<uint8_t> bytes;
  };
  std::map<int, std::multimap<std::pair<uint64_t, uint64_t>, Item>> inbox;

  void Put(int toSlot, int kind, int fromSlot, int fromKind, const uint8_t* data, size_t size, uint64_t latency) {
    // The order number breaks ties: two datagrams due at 5000 come out in the order they were put
    // in.
    inbox[toSlot].emplace(std::make_pair(now + latency, order++),
                          Item{kind, fromSlot, fromKind, std::vector<uint8_t>(data, data + size)});
  }
};

namespace {

class AirMedium final : public Medium {
 public:
  AirMedium(FakeAir::Air* air, int slot) : air_(air), slot_(slot) {}
  int Slot() const override { return slot_; }
  void Send(int toSlot, int kind, int fromKind, const uint8_t* data, size_t size) override {
    if (air_->cut || toSlot < 0 || toSlot >= air_->slots) return;
    air_->Put(toSlot, kind, slot_, fromKind, data, size, kLatencyUs);
  }
  bool Receive(uint8_t* buffer, size_t capacity, Arrival* out) override {
    auto& box = air_->inbox[slot_];
    if (box.empty() || box.begin()->first.first > air_->now) return false;
    // Extracting the node keeps the item alive for the reference below after it has left the box.
    auto node = box.extract(box.begin());
    FakeAir::Air::Item& it = node.mapped();
    // During a cut, items that have come due are discarded until the box is empty or its front is
    // not yet due. The loss happens at this poll, so a datagram still in flight survives if Heal
    // comes first.
    if (air_->cut) return Receive(buffer, capacity, out);
    out->kind = it.kind;
    out->fromSlot = it.fromSlot;
    out->fromKind = it.fromKind;
    out->truncated = it.bytes.size() > capacity;
    out->size = out->truncated ? capacity : it.bytes.size();
    std::copy(it.bytes.begin(), it.bytes.begin() + static_cast<std::ptrdiff_t>(out->size), buffer);
    return true;
  }

 private:
  FakeAir::Air* air_;
  int slot_;
};

}  // namespace

FakeAir::FakeAir() : air_(std::make_unique<Air>()) {}
FakeAir::~FakeAir() = default;

Stack* FakeAir::AddStack(const FaultPlan& faults) {
  const int slot = static_cast<int>(stacks_.size());
  if (slot >= kSlots) return nullptr;
  const Address a{0x02, 0x00, 0x00, 0x5A, 0x17, static_cast<uint8_t>(0x40 + slot)};
  Air* air = air_.get();
  air->slots = slot + 1;
  stacks_.push_back(MakeStack(std::make_unique<AirMedium>(air, slot), a, faults, [air] { return air->now; }));
  return stacks_.back().get();
}

uint64_t FakeAir::Now() const { return air_->now; }
void FakeAir::Advance(uint64_t us) { air_->now += us; }

void FakeAir::Run(int steps, uint64_t us) {
  for (int i = 0; i < steps; ++i) {
    // All stacks pump at the same instant before the clock moves. With us = 250, a datagram sent
    // in step 0 is due in step 4.
    for (auto& s : stacks_) s->Pump();
    air_->now += us;
  }
}

void FakeAir::Cut() { air_->cut = true; }
void FakeAir::Heal() { air_->cut = false; }

void FakeAir::Inject(int slot, int kind, int fromSlot, int fromKind, const uint8_t* data, size_t size) {
  // Zero latency makes it due at once. The cut is not checked here, but Receive still discards the
  // item while one lasts.
  air_->Put(slot, kind, fromSlot, fromKind, data, size, 0);
}

}  // namespace hostadhoc
