// Frame dumps (see GeDump.h).
#include "platform/ge/GeDump.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/AtomicFile.h"
#include "platform/GuestMemory.h"

namespace ge {
namespace {

// Four bytes with no terminating zero, so it must be copied and compared by length, not as a
// string.
const char kMagic[4] = {'V', 'G', 'E', 'D'};

// Appends x low byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11.
// ParseDump()'s get() is the inverse.
void Put(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

}  // namespace

// Keeps the chunks disjoint and never replaces a captured byte, so each holds what memory held
// when it was first read. With chunks [100, 110) and [120, 130), a read of [105, 125) starts at
// 110, copies [110, 120), jumps to 130 and stops.
void DumpRecorder::OnRead(uint32_t addr, uint32_t size) {
  addr &= ~guest::kUncachedBit;
  // Sums are 64-bit so that a range ending at the top of the address space does not wrap to a
  // small end.
  uint64_t end = static_cast<uint64_t>(addr) + size;
  uint64_t at = addr;
  // Walk the chunks overlapping [addr, end) and copy the gaps between them.
  auto it = chunks_.upper_bound(addr);
  // upper_bound() finds the first chunk starting above addr, so only the one before it can already
  // cover addr.
  if (it != chunks_.begin()) {
    auto prev = std::prev(it);
    uint64_t pe = prev->first + static_cast<uint64_t>(prev->second.size());
    if (pe > at) at = pe;
  }
  while (at < end) {
    uint64_t gapEnd = end;
    if (it != chunks_.end() && it->first < gapEnd) gapEnd = it->first;
    if (gapEnd > at) {
      auto n = static_cast<uint32_t>(gapEnd - at);
      const auto* p = static_cast<const uint8_t*>(guest::FromGuestRaw(static_cast<uint32_t>(at), n));
      // A gap with no host memory behind it is left out of the dump.
      if (p) chunks_[static_cast<uint32_t>(at)].assign(p, p + n);
    }
    if (it == chunks_.end() || it->first >= end) break;
    at = it->first + static_cast<uint64_t>(it->second.size());
    ++it;
  }
}

// Chunks come out in address order, and touching ones merge: 10 bytes at 100 and 10 at 110 become
// one record of 20 at 100. The recorder is empty afterwards.
std::vector<DumpRecord> DumpRecorder::Take() {
  std::vector<DumpRecord> out;
  for (auto& [addr, bytes] : chunks_) {
    if (!out.empty() && out.back().addr + out.back().bytes.size() == addr) {
      out.back().bytes.insert(out.back().bytes.end(), bytes.begin(), bytes.end());
    } else {
      out.push_back({addr, std::move(bytes)});
    }
  }
  chunks_.clear();
  return out;
}

RunResult RunAndCapture(Engine& engine, uint32_t entry, FrameDump& out) {
  DumpRecorder rec;
  // Copied before the run, which changes the registers; a replay has to start from the same state.
  out.state = engine.regs();
  out.entry = entry;
  engine.SetReadObserver(&rec);
  RunResult r = engine.Run(entry);
  // rec is local, so the engine must let go of it before this function returns.
  engine.SetReadObserver(nullptr);
  out.records = rec.Take();
  return r;
}

bool WriteDump(const std::string& path, const FrameDump& d, std::string* error) {
  std::vector<uint8_t> f(kMagic, kMagic + 4);
  Put(f, kDumpVersion);
  Put(f, static_cast<uint32_t>(d.records.size()));
  for (const DumpRecord& r : d.records) {
    Put(f, r.addr);
    // The size excludes the zero bytes that pad the data to a multiple of four; ParseDump() works
    // the padding out again.
    Put(f, static_cast<uint32_t>(r.bytes.size()));
    f.insert(f.end(), r.bytes.begin(), r.bytes.end());
    while (f.size() & 3) f.push_back(0);
  }
  Put(f, static_cast<uint32_t>(sizeof(Regs)));
  // Raw struct bytes: a change to Regs that keeps its size passes ParseDump()'s size check, so it
  // needs a new kDumpVersion.
  const auto* s = reinterpret_cast<const uint8_t*>(&d.state);
  f.insert(f.end(), s, s + sizeof(Regs));
  Put(f, d.entry);
  return hostfs::WriteFileAtomic(path, f, error);
}

// Keeps at <= size throughout, so size - at never wraps. On failure, out may be partly filled.
bool ParseDump(const uint8_t* data, size_t size, FrameDump& out, std::string* error) {
  size_t at = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  auto get = [&](uint32_t& v) {
    if (size - at < 4) return false;
    v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24;
    at += 4;
    return true;
  };
  // Twelve bytes cover the magic, version and count, so the two reads below cannot fail.
  if (size < 12 || std::memcmp(data, kMagic, 4) != 0) return fail("not a frame dump (bad magic)");
  at = 4;
  uint32_t version = 0, count = 0;
  get(version), get(count);
  if (version != kDumpVersion) return fail("unsupported frame dump version " + std::to_string(version));
  // Each record needs at least its 8-byte header: a 28-byte file can hold no more than (28 - 12) /
  // 8 = 2.
  if (count > (size - at) / 8) return fail("record count larger than the file");
  out.records.clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t addr, n;
    if (!get(addr) || !get(n)) return fail("truncated record header");
    if (n > size - at) return fail("record " + std::to_string(i) + " runs past the end of the file");
    if (!guest::IsValid(addr, n)) return fail("record " + std::to_string(i) + " is outside guest memory");
    out.records.push_back({addr, std::vector<uint8_t>(data + at, data + at + n)});
    at += (static_cast<size_t>(n) + 3) & ~size_t{3};
    // Padding can step up to three bytes past the end, and must be caught before the next size -
    // at.
    if (at > size) return fail("truncated record padding");
  }
  uint32_t stateSize;
  if (!get(stateSize)) return fail("missing state block");
  if (stateSize != sizeof(Regs)) return fail("state block size does not match this engine");
  if (size - at < stateSize) return fail("truncated state block");
  std::memcpy(&out.state, data + at, sizeof(Regs));
  at += stateSize;
  if (!get(out.entry)) return fail("missing entry address");
  return true;
}

bool ReadDump(const std::string& path, FrameDump& out, std::string* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> d;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) d.insert(d.end(), buf, buf + n);
  return ParseDump(d.data(), d.size(), out, error);
}

// Memory and registers must both be in place before Run(). The guest memory the records cover is
// overwritten and not restored.
RunResult ReplayDump(Engine& engine, const FrameDump& d) {
  for (const DumpRecord& r : d.records) {
    auto n = static_cast<uint32_t>(r.bytes.size());
    if (void* p = guest::FromGuestRaw(r.addr, n)) std::memcpy(p, r.bytes.data(), n);
  }
  engine.SetRegs(d.state);
  return engine.Run(d.entry);
}

}  // namespace ge
