/*
 * Converts key recordings between three forms: text, run-length streams in memory, and the binary
 * key file. ParseKeyText and KeyFileImage lead from text to file, ReadKeyFile and KeyText lead
 * back, and KeyStreams is the meeting point. Buttons and the two stick axes are separate streams
 * with their own run boundaries, so parsing splits each line three ways and writing text has to
 * line the streams up again. Both directions rely on a stream's last value staying in force once
 * its runs are used up.
 */
#include "tools/writers/KeyText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/ByteOrder.h"
#include "core/CMPadMng.h"
#include "tools/writers/ByteAppend.h"

namespace writers {

// Append stops at kKeyRunCapacity, so a text accepted here fits the player's limit only while the
// two constants agree.
static_assert(kKeyRunCapacity == kPadKeyCapacity, "the tools keep what the player keeps");

namespace {

// Bits without a name here, such as 0x0200, pass through the text as a hex word.
struct ButtonName {
  const char* name;
  uint16_t bit;
};

// In the order the text form writes them.
constexpr ButtonName kButtons[] = {
    {"LEFT", 0x0001},   {"DOWN", 0x0002},    {"RIGHT", 0x0004},    {"UP", 0x0008}, {"SQUARE", 0x0010},
    {"CANCEL", 0x0020}, {"CONFIRM", 0x0040}, {"TRIANGLE", 0x0080}, {"L", 0x0100},  {"R", 0x0400},
    {"HOLD", 0x0800},   {"SELECT", 0x1000},  {"START", 0x2000},
};

// Frames a line may name: far past any walk, and small enough that a run
// count can never overflow.
constexpr uint64_t kMaxFrame = 100000000;
// A run holds repeat + 1 frames, so the longest single run is 65536 frames.
constexpr uint16_t kMaxRepeat = 0xFFFF;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool ParseNumber(const std::string& s, uint64_t limit, uint64_t* out) {
  // Ten digits fit easily in 64 bits, so v cannot wrap before it is compared with the limit.
  // Leading zeros count towards the ten.
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > limit) return false;
  *out = v;
  return true;
}

bool ParseHexWord(const std::string& s, uint16_t* out) {
  // At most four digits after the 0x, so the value fits 16 bits.
  if (s.size() < 3 || s.size() > 6 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
  uint32_t v = 0;
  for (size_t i = 2; i < s.size(); ++i) {
    const int c = std::tolower(static_cast<unsigned char>(s[i]));
    if (c >= '0' && c <= '9')
      v = v * 16 + static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      v = v * 16 + static_cast<uint32_t>(c - 'a' + 10);
    else
      return false;
  }
  *out = static_cast<uint16_t>(v);
  return true;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    // At trailing white space the second scan finds nothing, and no empty word is added. A CR
    // before the line end counts as white space too.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Appends frames of one value to a stream, extending the last run while its
// count has room; false once the stream needs more runs than the player keeps.
bool Append(std::vector<KeyRun>& runs, uint16_t value, uint64_t frames) {
  // For 70000 frames of value 8 on an empty stream this leaves {65535, 8} and {4463, 8}, that is
  // 65536 + 4464 frames. Zero frames add nothing and succeed.
  while (frames > 0) {
    if (!runs.empty() && runs.back().value == value && runs.back().repeat < kMaxRepeat) {
      const uint64_t take = std::min<uint64_t>(kMaxRepeat - runs.back().repeat, frames);
      runs.back().repeat = static_cast<uint16_t>(runs.back().repeat + take);
      frames -= take;
      continue;
    }
    // Tested only when a new run is needed, so a full stream can still lengthen its last run. On
    // failure the frames already added stay in the stream.
    if (runs.size() >= kKeyRunCapacity) return false;
    runs.push_back({0, value});
    --frames;
  }
  return true;
}

// The state of all three streams at one moment. The stick centre is stored as 0, so all zeros
// means no input.
struct Values {
  uint16_t v[kKeyStreamCount] = {0, 0, 0};
  bool operator==(const Values&) const = default;
  bool Zero() const { return v[0] == 0 && v[1] == 0 && v[2] == 0; }
};

// A stick byte of the file as the pad's 0..255.
int PadStick(uint16_t value) { return static_cast<int8_t>(value & 0xFF) + 128; }

// Every item starts with a space, so the result can directly follow a frame range.
std::string Describe(const Values& values) {
  std::string out;
  uint16_t rest = values.v[kKeyButtons];
  for (const ButtonName& b : kButtons) {
    if (!(rest & b.bit)) continue;
    out += ' ';
    out += b.name;
    // Clears each named bit, so what remains is written as one hex word that ParseHexWord can read
    // back.
    rest = static_cast<uint16_t>(rest & ~b.bit);
  }
  char text[32];
  if (rest) {
    std::snprintf(text, sizeof text, " 0x%04X", rest);
    out += text;
  }
  if ((values.v[kKeyStickX] & 0xFF) || (values.v[kKeyStickY] & 0xFF)) {
    std::snprintf(text, sizeof text, " stick %d %d", PadStick(values.v[kKeyStickX]), PadStick(values.v[kKeyStickY]));
    out += text;
  }
  return out;
}

}  // namespace

bool ParseKeyText(const std::string& text, KeyStreams* out, std::string* error) {
  // Filled locally and moved to the caller at the end, so a failed parse leaves *out as it was.
  KeyStreams keys;
  uint64_t end = 0;  // the last frame named so far
  bool open = false;
  size_t lineNo = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  for (size_t at = 0; at < text.size();) {
    size_t stop = text.find('\n', at);
    if (stop == std::string::npos) stop = text.size();
    std::string line = text.substr(at, stop - at);
    at = stop + 1;
    ++lineNo;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    // Tested after the check for empty lines, so blank lines and comments may still follow an open
    // range.
    if (open) return fail("nothing may follow a range open to the end (\"N-\")");

    const std::string& range = words[0];
    const size_t dash = range.find('-');
    uint64_t first = 0, last = 0;
    if (!ParseNumber(range.substr(0, dash), kMaxFrame, &first) || first == 0)
      return fail("'" + range + "' is not a frame (1.." + std::to_string(kMaxFrame) + ") or a range FIRST-LAST");
    last = first;
    if (dash != std::string::npos) {
      const std::string tail = range.substr(dash + 1);
      if (tail.empty())
        open = true;
      else if (!ParseNumber(tail, kMaxFrame, &last) || last < first)
        return fail("'" + range + "' is not a range FIRST-LAST with FIRST <= LAST");
    }
    // end starts at 0, so the first line may name frame 1.
    if (first <= end)
      return fail("frame " + std::to_string(first) + " comes after frame " + std::to_string(end) +
                  " in the line before: lines go forward in time");

    Values values;
    bool stick = false;
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string name = Upper(words[i]);
      uint16_t word = 0;
      if (name == "STICK") {
        uint64_t x = 0, y = 0;
        if (stick) return fail("the stick is given twice");
        if (i + 2 >= words.size() || !ParseNumber(words[i + 1], 255, &x) || !ParseNumber(words[i + 2], 255, &y))
          return fail("stick needs X Y (0..255 each, 128 the centre)");
        // Turns the pad value into the signed byte by wrapping at 256: 128 becomes 0, 255 becomes
        // 127, and 0 becomes 128, which is -128 as a signed byte.
        values.v[kKeyStickX] = static_cast<uint8_t>(x + 128);
        values.v[kKeyStickY] = static_cast<uint8_t>(y + 128);
        stick = true;
        // Steps over X and Y; the loop's own increment moves past the word "stick".
        i += 2;
        continue;
      }
      const ButtonName* b =
          std::find_if(std::begin(kButtons), std::end(kButtons), [&](const ButtonName& n) { return name == n.name; });
      if (b != std::end(kButtons))
        word = b->bit;
      else if (!ParseHexWord(words[i], &word))
        return fail("unknown button '" + words[i] + "'");
      values.v[kKeyButtons] = static_cast<uint16_t>(values.v[kKeyButtons] | word);
    }

    // One frame is enough for an open range, as the last value stays in force.
    const uint64_t frames = open ? 1 : last - first + 1;
    // Each stream first gets the idle frames since the last line, then this line's value, so all
    // three cover the same frames. With end at 40 and first at 60 that is 19 frames of 0.
    for (int s = 0; s < kKeyStreamCount; ++s)
      if (!Append(keys.streams[s], 0, first - end - 1) || !Append(keys.streams[s], values.v[s], frames))
        return fail("the recording needs more than " + std::to_string(kKeyRunCapacity) + " runs in a stream");
    end = open ? first : last;
  }
  // Let go after the last line; a stream that never leaves 0 stays empty.
  for (std::vector<KeyRun>& runs : keys.streams) {
    // Without this closing 0 the last value would be held for good. "40 START" becomes {38, 0},
    // {0, 0x2000}, {0, 0} in the button stream.
    if (!open && !runs.empty() && runs.back().value != 0 && !Append(runs, 0, 1)) {
      *error = "the recording needs more than " + std::to_string(kKeyRunCapacity) + " runs in a stream";
      return false;
    }
    if (std::all_of(runs.begin(), runs.end(), [](const KeyRun& r) { return r.value == 0; })) runs.clear();
  }
  *out = std::move(keys);
  return true;
}

std::vector<uint8_t> KeyFileImage(const KeyStreams& keys) {
  std::vector<uint8_t> out;
  // An empty stream still writes its count of 0, so the smallest file is 12 bytes.
  for (int s = 0; s < kKeyStreamCount; ++s) {
    const std::vector<KeyRun>& runs = keys.streams[s];
    AppendLe32(out, static_cast<uint32_t>(runs.size()));
    for (const KeyRun& r : runs) {
      AppendLe16(out, r.repeat);
      AppendLe16(out, s == kKeyButtons ? r.value : (r.value & 0xFFu));
    }
  }
  return out;
}

bool ReadKeyFile(const uint8_t* data, size_t size, KeyStreams* out, std::string* error) {
  // The game's own check, so the tool and --replay never disagree on a file.
  if (!CheckPadKeyFile(data, size, error)) return false;
  KeyStreams keys;
  size_t pos = 0;
  for (int s = 0; s < kKeyStreamCount; ++s) {
    // These reads have no bounds checks of their own; they depend on the check above having
    // passed.
    const uint32_t count = ReadLe32(data + pos);
    pos += 4;
    std::vector<KeyRun>& runs = keys.streams[s];
    runs.resize(count);
    for (uint32_t r = 0; r < count; ++r, pos += 4) {
      const uint8_t* p = data + pos;
      runs[r].repeat = ReadLe16(p);
      // A stick run's pad byte is not part of its value.
      runs[r].value = s == kKeyButtons ? ReadLe16(p + 2) : p[2];
    }
  }
  *out = std::move(keys);
  return true;
}

// Walks the three streams in step, cutting a segment wherever one of them changes. Ten button
// frames of UP with stick X moving to 127 after five give "1-5 UP" and "6-10 UP stick 255 128".
std::string KeyText(const KeyStreams& keys) {
  struct Cursor {
    size_t next = 0;
    uint64_t left = 0;  // frames the current value still lasts
    uint16_t value = 0;
    bool done = false;
  };
  Cursor c[kKeyStreamCount];
  for (int s = 0; s < kKeyStreamCount; ++s) {
    const std::vector<KeyRun>& runs = keys.streams[s];
    if (runs.empty()) {
      // An empty stream counts as run out with value 0, so it does not limit the step.
      c[s].done = true;
      continue;
    }
    c[s].value = runs[0].value, c[s].left = runs[0].repeat + 1u, c[s].next = 1;
  }
  struct Segment {
    uint64_t first, last;
    Values values;
  };
  std::vector<Segment> segments;
  uint64_t frame = 1;
  for (;;) {
    // Stays at the maximum only when no stream has frames left, which ends the loop.
    uint64_t step = UINT64_MAX;
    for (const Cursor& k : c)
      if (!k.done) step = std::min(step, k.left);
    Values values;
    for (int s = 0; s < kKeyStreamCount; ++s) values.v[s] = c[s].value;
    if (step == UINT64_MAX) {
      // Every stream has run out: its last value stays for good.
      if (!values.Zero()) {
        // A last frame of 0 marks an open range; frames count from 1, so no real end collides with
        // it.
        if (!segments.empty() && segments.back().values == values && segments.back().last + 1 == frame)
          segments.back().last = 0;
        else
          segments.push_back({frame, 0, values});
      }
      break;
    }
    // Rejoins equal neighbours, such as a long hold split into two runs.
    if (!segments.empty() && segments.back().values == values)
      segments.back().last = frame + step - 1;
    else
      segments.push_back({frame, frame + step - 1, values});
    frame += step;
    for (int s = 0; s < kKeyStreamCount; ++s) {
      Cursor& k = c[s];
      if (k.done) continue;
      // The step is the smallest remainder, so this cannot go below zero.
      k.left -= step;
      if (k.left > 0) continue;
      const std::vector<KeyRun>& runs = keys.streams[s];
      if (k.next < runs.size())
        k.value = runs[k.next].value, k.left = runs[k.next].repeat + 1u, ++k.next;
      else
        k.done = true;
    }
  }
  std::string out;
  char range[48];
  for (const Segment& seg : segments) {
    // Idle stretches are left out; ParseKeyText restores them from the gap between lines.
    if (seg.values.Zero()) continue;
    if (seg.last == 0)
      std::snprintf(range, sizeof range, "%llu-", static_cast<unsigned long long>(seg.first));
    else if (seg.last == seg.first)
      std::snprintf(range, sizeof range, "%llu", static_cast<unsigned long long>(seg.first));
    else
      std::snprintf(range, sizeof range, "%llu-%llu", static_cast<unsigned long long>(seg.first),
                    static_cast<unsigned long long>(seg.last));
    out += range + Describe(seg.values) + "\n";
  }
  return out;
}

}  // namespace writers
