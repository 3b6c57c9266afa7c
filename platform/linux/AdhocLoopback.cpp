// The loopback medium: four UDP sockets per slot, all on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Time.h"
#include "platform/linux/AdhocInternal.h"

namespace hostadhoc {

namespace {

// Claims a free slot by binding its UDP ports and carries the stack's datagrams over them. A port
// number encodes its owner as base + 8 * slot + kind, so Send computes the target from slot and
// kind, and Receive recovers both from the sender's port. OpenLoopback tries slots in order, using
// the control port as the claim, and hands the bound sockets to a LoopbackMedium, which closes
// them when destroyed. No call here waits for traffic: sends and receives return at once.
constexpr int kReceiveBuffer = 256 * 1024;

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// No address reuse: a port held by another instance keeps us off its slot.
int BindUdp(uint16_t port, int* err) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // OpenLoopback reads this error to tell a port in use from a real failure.
  if (fd < 0) return *err = errno, -1;
  int size = kReceiveBuffer;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  const sockaddr_in a = Loopback(port);
  // errno is saved before the close, which could overwrite it.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    *err = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

class LoopbackMedium final : public Medium {
 public:
  // Takes over the descriptors: from here on the destructor closes them, not the caller.
  LoopbackMedium(uint16_t base, int slot, const int (&fds)[kKinds]) : base_(base), slot_(slot) {
    std::memcpy(fds_, fds, sizeof fds_);
  }
  ~LoopbackMedium() override {
    for (int fd : fds_) ::close(fd);
  }
  int Slot() const override { return slot_; }

  void Send(int toSlot, int kind, int fromKind, const uint8_t* data, size_t size) override {
    // The kinds index fds_ and the slot goes into the port number, so all are checked before use.
    if (toSlot < 0 || toSlot >= kSlots || kind < 0 || kind >= kKinds || fromKind < 0 || fromKind >= kKinds) return;
    // With base 20000, slot 2 and kind 3 this gives port 20019.
    const sockaddr_in to = Loopback(static_cast<uint16_t>(base_ + 8 * toSlot + kind));
    // A full buffer or an absent peer loses the datagram, as the air would.
    (void)::sendto(fds_[fromKind], data, size, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  bool Receive(uint8_t* buffer, size_t capacity, Arrival* out) override {
    for (int i = 0; i < kKinds; ++i) {
      // The scan starts after the port served last, so one busy port cannot starve the others.
      const int kind = (next_ + i) % kKinds;
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      // MSG_TRUNC makes the call return the datagram's full length even when it exceeds the
      // buffer, which is how truncation is noticed below.
      const ssize_t n = ::recvfrom(fds_[kind], buffer, capacity, MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &fromLen);
      // An empty socket and a failed receive are treated alike: try the next port. An empty
      // datagram gives 0 and still counts as an arrival.
      if (n < 0) continue;
      next_ = (kind + 1) % kKinds;
      out->kind = kind;
      out->truncated = static_cast<size_t>(n) > capacity;
      out->size = out->truncated ? capacity : static_cast<size_t>(n);
      out->fromSlot = out->fromKind = -1;
      const uint16_t port = ntohs(from.sin_port);
      if (from.sin_family == AF_INET && from.sin_addr.s_addr == htonl(INADDR_LOOPBACK) && port >= base_ &&
          port < base_ + 8 * kSlots) {
        // Port 20019 on base 20000 gives 19, so slot 2 and kind 3. Remainders 4 to 7 belong to no
        // port kind and leave the sender at -1.
        const int off = port - base_;
        if (off % 8 < kKinds) {
          out->fromSlot = off / 8;
          out->fromKind = off % 8;
        }
      }
      return true;
    }
    return false;
  }

 private:
  uint16_t base_;
  int slot_;
  int fds_[kKinds];
  int next_ = 0;
};

}  // namespace

std::unique_ptr<Stack> OpenLoopback(const LoopbackConfig& config, std::string* error) {
  // The upper limit keeps each slot's ports within 16 bits, so the casts below lose nothing.
  if (config.basePort == 0 || config.basePort > 65535 - 8 * kSlots) {
    if (error) *error = "base port out of range";
    return nullptr;
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    int fds[kKinds];
    int err = 0;
    fds[0] = BindUdp(static_cast<uint16_t>(config.basePort + 8 * slot), &err);
    if (fds[0] < 0) {
      // A busy control port means the slot is taken, so the next one is tried. Other errors would
      // not be cured by moving on.
      if (err == EADDRINUSE) continue;
      if (error) *error = std::string("cannot bind a control port: ") + std::strerror(err);
      return nullptr;
    }
    for (int k = 1; k < kKinds; ++k) {
      fds[k] = BindUdp(static_cast<uint16_t>(config.basePort + 8 * slot + k), &err);
      if (fds[k] < 0) {
        // The slot was already claimed through its control port, so a busy later port ends the
        // search. The k sockets opened so far have no owner yet and must be closed here.
        for (int j = 0; j < k; ++j) ::close(fds[j]);
        if (error)
          *error = "port " + std::to_string(config.basePort + 8 * slot + k) + " is taken: " + std::strerror(err);
        return nullptr;
      }
    }
    // The game's clock: headless counted runs move the virtual one, and a
    // sped-up real clock speeds the link's timers with the game's frames,
    // whose own time-outs count on them.
    auto clock = config.clockUs ? config.clockUs : [] { return hosttime::GetSystemTimeWide(); };
    return MakeStack(std::make_unique<LoopbackMedium>(config.basePort, slot, fds), config.address, config.faults,
                     clock);
  }
  if (error)
    *error = "no free ad-hoc slot: all " + std::to_string(kSlots) + " on ports " + std::to_string(config.basePort) +
             ".." + std::to_string(config.basePort + 8 * kSlots - 1) + " are taken";
  return nullptr;
}

}  // namespace hostadhoc
