// The ad-hoc wire format and the fault injector.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/AdhocInternal.h"

namespace hostadhoc {
namespace wire {

namespace {

// Converts messages to and from bytes, reads fault plans from text and decides the fate of each
// send. Parse and Build handle control and matching messages, while ParseData and BuildData handle
// datagrams with a shorter prefix; each pair must keep the same layout, with 16-bit numbers low
// byte first. ParseFaults fills the plan that a Faults object then follows. Its OnSend counts
// sends, applies cuts, then draws loss, duplication and delay from one seeded sequence, so the
// same sends at the same times get the same faults.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Low byte first: 0x1234 is stored as 34 12, which Get16 reads back.
void Put16(std::vector<uint8_t>* v, uint16_t x) {
  v->push_back(static_cast<uint8_t>(x));
  v->push_back(static_cast<uint8_t>(x >> 8));
}

}  // namespace

// Fills out only on kOk. The message's data pointer refers into bytes, so that buffer must outlive
// its use.
Verdict Parse(const uint8_t* bytes, size_t size, Message* out) {
  if (size < kHeaderSize) return Verdict::kShort;
  if (std::memcmp(bytes, kMagic, 4) != 0) return Verdict::kBadMagic;
  if (bytes[4] != kVersion) return Verdict::kBadVersion;
  const uint8_t type = bytes[5];
  if (!IsControl(type) && !IsMatching(type)) return Verdict::kBadType;
  Message m;
  m.header.type = type;
  std::memcpy(m.header.sender.data(), bytes + 6, 6);
  m.header.slot = bytes[12];
  // A slot out of range is reported as kBadType; there is no verdict of its own for it.
  if (m.header.slot >= kSlots) return Verdict::kBadType;
  std::memcpy(m.header.product, bytes + 13, kProductLength);
  const uint8_t* body = bytes + kHeaderSize;
  const size_t left = size - kHeaderSize;
  if (IsControl(type)) {
    // Control bodies have a fixed size, so extra bytes are refused as well as missing ones.
    if (left != kGroupNameLength + 1) return Verdict::kBadLength;
    std::memcpy(m.group, body, kGroupNameLength);
    m.channel = body[kGroupNameLength];
  } else {
    if (left < kMatchingFixed) return Verdict::kBadLength;
    std::memcpy(m.group, body, kGroupNameLength);
    // Offsets 8 and 10 rely on the group name filling exactly eight bytes.
    m.seq = Get16(body + 8);
    m.length = Get16(body + 10);
    // The stated length must match the rest exactly. A 39-byte message leaves 17 after the header
    // and 5 after the fixed part, so only a length of 5 passes.
    if (m.length > kMaxMatchingData || m.length != left - kMatchingFixed) return Verdict::kBadLength;
    m.data = m.length ? body + kMatchingFixed : nullptr;
  }
  *out = m;
  return Verdict::kOk;
}

// Writes the layout Parse expects. Control types carry only the channel after the group, and
// matching types carry seq, length and data instead; the arguments that do not apply are ignored.
// The group is copied at full width, so it must have kGroupNameLength readable bytes.
std::vector<uint8_t> Build(const Header& h, const char* group, uint8_t channel, uint16_t seq, const uint8_t* data,
                           uint16_t length) {
  std::vector<uint8_t> v(kMagic, kMagic + 4);
  v.push_back(kVersion);
  v.push_back(h.type);
  v.insert(v.end(), h.sender.begin(), h.sender.end());
  v.push_back(h.slot);
  v.insert(v.end(), h.product, h.product + kProductLength);
  v.insert(v.end(), group, group + kGroupNameLength);
  if (IsControl(h.type)) {
    v.push_back(channel);
  } else {
    Put16(&v, seq);
    Put16(&v, length);
    if (length) v.insert(v.end(), data, data + length);
  }
  return v;
}

Verdict ParseData(const uint8_t* bytes, size_t size, DataPrefix* out) {
  if (size < kDataPrefixSize) return Verdict::kShort;
  if (std::memcmp(bytes, kDataMagic, 3) != 0) return Verdict::kBadMagic;
  if (bytes[3] != kVersion) return Verdict::kBadVersion;
  // There is no length field: whatever follows the prefix is the payload, and it may be empty.
  if (size - kDataPrefixSize > static_cast<size_t>(kMaxDatagram)) return Verdict::kBadLength;
  std::memcpy(out->source.data(), bytes + 4, 6);
  out->port = Get16(bytes + 10);
  // The source and port are already written to out here, so the caller must go by the verdict.
  if (out->port != 1 && out->port != 2) return Verdict::kBadType;
  return Verdict::kOk;
}

void BuildData(const DataPrefix& p, const uint8_t* data, size_t length, std::vector<uint8_t>* out) {
  // assign discards the old contents, so one vector can be reused for many sends. The payload must
  // not lie inside that vector.
  out->assign(kDataMagic, kDataMagic + 3);
  out->push_back(kVersion);
  out->insert(out->end(), p.source.begin(), p.source.end());
  Put16(out, p.port);
  if (length) out->insert(out->end(), data, data + length);
}

}  // namespace wire

namespace {

bool ParseUInt(const std::string& t, uint64_t* out) {
  // Eighteen digits stay below 10^18, so the sum cannot overflow 64 bits.
  if (t.empty() || t.size() > 18) return false;
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *out = v;
  return true;
}

bool ParseReal(const std::string& t, double* out, double lo, double hi) {
  // strtod would leave end at the terminator for empty text and pass it off as 0.
  if (t.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The end check refuses trailing text such as "0.5x", and isfinite refuses "nan" and "inf",
  // which strtod accepts.
  if (*end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// "N" or "N+LEN" (seconds, may be fractional).
bool ParseCut(const std::string& t, FaultPlan* f) {
  const size_t plus = t.find('+');
  // Sends are counted from 1, so 0 is refused. Without a plus, substr takes the whole text.
  if (!ParseUInt(t.substr(0, plus), &f->cutAt) || f->cutAt == 0) return false;
  // A negative length means the cut never ends; StartCut relies on this.
  if (plus == std::string::npos) return f->cutLenUs = -1, true;
  double len = 0;
  if (!ParseReal(t.substr(plus + 1), &len, 0, 1e6)) return false;
  // "12+0.5" gives cutAt 12 and cutLenUs 500000.
  f->cutLenUs = static_cast<int64_t>(len * 1e6);
  return true;
}

}  // namespace

// Reads comma-separated key=value items into a local plan, so a bad item leaves out untouched.
// Empty text gives the default plan, and a repeated key overwrites the earlier one.
bool ParseFaults(const std::string& text, FaultPlan* out, std::string* error) {
  FaultPlan f;
  size_t start = 0;
  // start may equal the size after a trailing comma; the empty item then found is refused.
  while (start <= text.size() && !text.empty()) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t eq = item.find('=');
    const std::string key = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
    bool ok = eq != std::string::npos;
    if (!ok) {
    } else if (key == "loss") {
      ok = ParseReal(value, &f.loss, 0, 1);
    } else if (key == "dup") {
      ok = ParseReal(value, &f.dup, 0, 1);
    } else if (key == "delay") {
      const size_t dash = value.find('-');
      uint64_t a = 0, b = 0;
      // For "20-50ms" the dash is at 2 and the size is 7, so the second number takes 7 - 3 - 2 = 2
      // characters, "50".
      ok = value.size() > 2 && value.compare(value.size() - 2, 2, "ms") == 0 && dash != std::string::npos &&
           ParseUInt(value.substr(0, dash), &a) && ParseUInt(value.substr(dash + 1, value.size() - 3 - dash), &b) &&
           a <= b && b <= 600000;
      // The limit of 600000 ms becomes 600000000 us, which fits in 32 bits.
      f.delayMinUs = static_cast<uint32_t>(a * 1000);
      f.delayMaxUs = static_cast<uint32_t>(b * 1000);
    } else if (key == "cut") {
      // rfind with position 0 tests for a prefix; both prefixes are nine characters long.
      if (value.rfind("datagram:", 0) == 0) {
        f.cutKind = FaultPlan::CutKind::kDatagram;
        ok = ParseCut(value.substr(9), &f);
      } else if (value.rfind("matching:", 0) == 0) {
        f.cutKind = FaultPlan::CutKind::kMatching;
        ok = ParseCut(value.substr(9), &f);
      } else {
        f.cutKind = FaultPlan::CutKind::kAny;
        ok = ParseCut(value, &f);
      }
    } else if (key == "cuts") {
      // The search starts after "random:", so in "random:30:2" it finds the second colon, giving
      // mean 30 and length 2.
      const size_t c2 = value.find(':', 7);
      ok = value.rfind("random:", 0) == 0 && c2 != std::string::npos &&
           ParseReal(value.substr(7, c2 - 7), &f.randomCutMeanS, 0.001, 1e6) &&
           ParseReal(value.substr(c2 + 1), &f.randomCutLenS, 0, 1e6);
    } else if (key == "seed") {
      ok = ParseUInt(value, &f.seed);
    } else {
      ok = false;
    }
    if (!ok) {
      if (error) *error = "bad fault item \"" + item + "\"";
      return false;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  *out = f;
  return true;
}

std::string DescribeCounters(const Counters& c) {
  // Five numbers of at most 20 digits plus 48 characters of text come to 148, so the line fits.
  char line[200];
  std::snprintf(line, sizeof line, "sent %llu dropped %llu duplicated %llu delayed %llu bad-dropped %llu",
                static_cast<unsigned long long>(c.sent), static_cast<unsigned long long>(c.dropped),
                static_cast<unsigned long long>(c.duplicated), static_cast<unsigned long long>(c.delayed),
                static_cast<unsigned long long>(c.badDropped));
  return line;
}

Faults::Faults(const FaultPlan& plan) : plan_(plan), rng_(plan.seed * 0x9E3779B97F4A7C15ull + 1) {}

// splitmix64: the same on every host, unlike the standard distributions.
double Faults::Uniform() {
  // Each call advances the state, so adding, removing or reordering draws changes all later faults
  // for a given seed.
  uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits divided by 2^53 give a value from 0 up to but not including 1, so a loss of 1
  // drops everything.
  return static_cast<double>(z >> 11) / 9007199254740992.0;
}

// Replaces a cut already running, end time included, rather than adding to it.
void Faults::StartCut(uint64_t nowUs, int64_t lenUs) {
  cutOn_ = true;
  cutForever_ = lenUs < 0;
  cutEndUs_ = nowUs + static_cast<uint64_t>(lenUs < 0 ? 0 : lenUs);
}

bool Faults::CutActive(uint64_t nowUs) {
  if (plan_.randomCutMeanS > 0) {
    // The first gap is counted from the first call, as the clock need not start at 0.
    if (!randomArmed_) {
      randomArmed_ = true;
      // Twice the mean times a uniform draw averages the mean: with 30 s, a draw of 0.25 gives 15
      // s.
      nextRandomCutUs_ = nowUs + static_cast<uint64_t>(Uniform() * 2 * plan_.randomCutMeanS * 1e6);
    }
    if (!cutOn_ && nowUs >= nextRandomCutUs_) {
      StartCut(nowUs, static_cast<int64_t>(plan_.randomCutLenS * 1e6));
      // The next gap is counted from the end of this cut, so the mean is uptime between cuts.
      nextRandomCutUs_ = cutEndUs_ + static_cast<uint64_t>(Uniform() * 2 * plan_.randomCutMeanS * 1e6);
    }
  }
  // The end is exclusive, and a cut of length 0 is over within the call that started it.
  if (cutOn_ && !cutForever_ && nowUs >= cutEndUs_) cutOn_ = false;
  return cutOn_;
}

Faults::Decision Faults::OnSend(Kind kind, uint64_t nowUs) {
  Decision d;
  ++total_;
  // Sends are counted before any drop, so those lost in a cut still move the counts towards cutAt.
  const uint64_t n = ++counts_[static_cast<int>(kind)];
  using CK = FaultPlan::CutKind;
  const bool trigger = (plan_.cutKind == CK::kAny && total_ == plan_.cutAt) ||
                       (plan_.cutKind == CK::kDatagram && kind == Kind::kDatagram && n == plan_.cutAt) ||
                       (plan_.cutKind == CK::kMatching && kind == Kind::kMatching && n == plan_.cutAt);
  // Starting the cut before the check below makes the triggering send its first loss.
  if (trigger) StartCut(nowUs, plan_.cutLenUs);
  if (CutActive(nowUs)) return d.drop = true, d;
  // A rate of 0 makes no draw, and a dropped send makes none for duplication or delay.
  if (plan_.loss > 0 && Uniform() < plan_.loss) return d.drop = true, d;
  if (plan_.dup > 0 && Uniform() < plan_.dup) d.copies = 2;
  // Both copies of a duplicate share this one delay. With 20000 to 50000, a draw of 0.5 gives
  // 35000.
  if (plan_.delayMaxUs > 0)
    d.delayUs = plan_.delayMinUs + static_cast<uint64_t>(Uniform() * (plan_.delayMaxUs - plan_.delayMinUs));
  return d;
}

}  // namespace hostadhoc
