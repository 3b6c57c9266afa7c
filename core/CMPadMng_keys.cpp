// Key recording and replay: three run-length streams (buttons, stick x,
// stick y) and the key file image they make.
#include "core/CMPadMng.h"

#include <algorithm>

namespace {

// Buttons the pad can ever report; a replayed file cannot set the others.
constexpr uint16_t kPadValidButtons = 0x3DFF;
constexpr uint16_t kMaxRepeat = 0xFFFF;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

CMPadRecorder::CMPadRecorder() {
  for (int i = 0; i < kPadKeyStreams; ++i) streams_[i].records = records_[i];
}

void CMPadRecorder::Update() {
  BeginUpdate();
  if (CMPadMng* mng = GetPadMng()) {
    // The real pad was updated earlier this frame; its stick directions are
    // not copied, so recording and replay read alike.
    const CMPadSource* real = mng->GetSource(0);
    buttons.current = real->buttons.current;
    directions.current = real->buttons.current;
    stickX = real->stickX;
    stickY = real->stickY;
  }
  FinishUpdate();
  Append(kPadKeyButtons, buttons.current);
  Append(kPadKeyStickX, static_cast<uint8_t>(stickX));
  Append(kPadKeyStickY, static_cast<uint8_t>(stickY));
}

void CMPadRecorder::Append(int stream, uint16_t value) {
  PadKeyStream& s = streams_[stream];
  if (!s.started) {
    s.started = 1;
    s.count = 0;
    s.records[0] = {0, value};
    return;
  }
  PadKeyRecord& run = s.records[s.count];
  if (run.value == value && run.repeat < kMaxRepeat) {
    ++run.repeat;
    return;
  }
  if (s.count + 1 >= s.capacity) {
    // Full: a long last run saturates (replay holds the last value for good
    // anyway); a new value is lost, and counted.
    if (run.value != value) ++dropped_;
    return;
  }
  s.records[++s.count] = {0, value};
}

bool CheckPadKeyFile(const uint8_t* data, size_t size, std::string* why) {
  static const char* const kNames[] = {"button", "stick x", "stick y"};
  size_t pos = 0;
  for (int s = 0; s < kPadKeyStreams; ++s) {
    const std::string section = std::string("the ") + kNames[s] + " section";
    if (!data || size - pos < 4) {
      *why = section + "'s run count is missing (" + std::to_string(size - pos) + " bytes left)";
      return false;
    }
    const uint32_t count = Get32(data + pos);
    pos += 4;
    if (count > kPadKeyCapacity) {
      *why = section + " declares " + std::to_string(count) + " runs, more than the " +
             std::to_string(kPadKeyCapacity) + " a player keeps";
      return false;
    }
    if ((size - pos) / 4 < count) {
      *why = section + " declares " + std::to_string(count) + " runs but only " + std::to_string((size - pos) / 4) +
             " follow";
      return false;
    }
    pos += size_t{count} * 4;
  }
  // A replay on a disc is padded to its sector: what follows the three
  // sections is not read.
  return true;
}

std::vector<uint8_t> CMPadRecorder::KeyFileBytes() const {
  std::vector<uint8_t> out;
  for (const PadKeyStream& s : streams_) {
    const uint32_t n = s.started ? s.count + 1u : 0u;
    Put16(out, static_cast<uint16_t>(n));
    Put16(out, static_cast<uint16_t>(n >> 16));
    for (uint32_t i = 0; i < n; ++i) {
      Put16(out, s.records[i].repeat);
      Put16(out, s.records[i].value);  // stick values keep a zero high byte
    }
  }
  return out;
}

CMPadPlayer::CMPadPlayer(const uint8_t* data, size_t size) {
  size_t pos = 0;
  for (int i = 0; i < kPadKeyStreams; ++i) {
    PadKeyStream& s = streams_[i];
    s.records = records_[i];
    if (!data || size - pos < 4) {
      pos = size;
      continue;
    }
    const uint32_t declared = Get32(data + pos);
    pos += 4;
    // Bounded by the bytes present; past the capacity the run is skipped.
    const size_t present = std::min<size_t>(declared, (size - pos) / 4);
    const size_t kept = std::min<size_t>(present, kPadKeyCapacity);
    for (size_t r = 0; r < kept; ++r) {
      const uint8_t* p = data + pos + r * 4;
      const uint16_t value = i == kPadKeyButtons ? Get16(p + 2) : p[2];  // a stick's pad byte is ignored
      s.records[r] = {Get16(p), value};
    }
    s.count = static_cast<uint16_t>(kept);
    pos += present * 4;
  }
}

void CMPadPlayer::Update() {
  for (PadKeyStream& s : streams_) {
    if (s.framesLeft != 0) {
      --s.framesLeft;
    } else if (s.next < s.count) {
      s.framesLeft = s.records[s.next].repeat;
      s.value = s.records[s.next].value;
      ++s.next;
    }
  }
  BeginUpdate();
  buttons.current = streams_[kPadKeyButtons].value & kPadValidButtons;
  directions.current = buttons.current;
  stickX = static_cast<int8_t>(streams_[kPadKeyStickX].value);
  stickY = static_cast<int8_t>(streams_[kPadKeyStickY].value);
  FinishUpdate();
}
