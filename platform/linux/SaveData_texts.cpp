// The save folders' host file, the scripted responder, the console language
// and the message dialog of the save-data service.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/SaveData.h"

namespace savedata {
namespace {

// Stores save metadata as line-based text and reads it back, computes a CRC-32, and answers
// dialogs from a script or an installed responder. FormatHostFile and ParseHostFile share one
// grammar, so a change to either needs its match in the other. A message dialog runs from
// InitStart through status reads, which move it on, to Update, which asks the current responder,
// and then ShutdownStart. The installed responder and the language are shared by the whole
// process.
constexpr size_t kMaxText = 1024;

// Percent-encodes spaces, control bytes and '%' so that a text stays on its one line: "a b%"
// becomes "a%20b%25". Bytes above 0x7f pass unchanged. The loop variable must be unsigned, or
// those bytes could turn negative and index kHex out of range.
void Escape(const std::string& text, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (c <= 0x20 || c == '%' || c == 0x7f) {
      out->push_back('%');
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// On failure *out keeps whatever was decoded so far, so the caller has to discard it.
bool Unescape(const std::string& in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out->push_back(in[i]);
    } else {
      // Two characters must follow the '%': in "%41" i + 2 is 2 against a size of 3 and passes,
      // while "%4" fails.
      if (i + 2 >= in.size()) return false;
      const int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out->push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    }
    // The limit counts decoded bytes, so "%20" counts as one, and exactly kMaxText bytes are still
    // accepted.
    if (out->size() > kMaxText) return false;
  }
  return true;
}

// Takes bare digits only: an empty text, a sign or a space fails. The limit is inclusive, so with
// limit 11 "11" passes and "12" does not. *out is written only on success.
bool ParseUnsigned(const std::string& text, int base, uint64_t limit, uint64_t* out) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    // HexDigit serves both bases, so this test is what rejects "a" in a decimal number.
    if (d < 0 || d >= base) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (v > limit) return false;
  }
  *out = v;
  return true;
}

void PutGeneration(const char* key, const Generation& g, std::string* out) {
  char line[64];
  if (!g.present) {
    *out += std::string(key) + " none\n";
    return;
  }
  // The zero padding matters: ParseHostFile expects the space after the checksum at index 8, so
  // 0x1f has to be written as 0000001f.
  std::snprintf(line, sizeof line, "%s %08x %u\n", key, g.crc, g.size);
  *out += line;
  const std::pair<const char*, const std::string*> texts[] = {
      {"title", &g.texts.title}, {"savedata-title", &g.texts.savedataTitle}, {"detail", &g.texts.detail}};
  for (const auto& [name, text] : texts) {
    *out += std::string(key) + "-" + name + " ";
    Escape(*text, out);
    *out += "\n";
  }
}

}  // namespace

// Reading the status is what advances it: 1 is stored and returned as 2, while 4 is returned once
// and the next read gives 0. Until that second read after ShutdownStart, InitStart refuses a new
// dialog.
int ReadDialogStatus(std::atomic<int>& status) {
  int s = status.load();
  if (s == 1)
    status = s = 2;
  else if (s == 4)
    status = kClosed;  // closing shows once
  else if (s == kClosed)
    status = s = 0;
  return s;
}

uint32_t Crc32(const uint8_t* bytes, size_t size) {
  // The table is built once, on the first call; initialization of a local static is thread-safe in
  // C++.
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Starting from all ones and inverting at the end makes the result for empty input 0.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string FormatHostFile(const HostFile& f) {
  std::string out = "vosk-save 1\n";
  out += "created " + std::to_string(f.createdSec) + " " + std::to_string(f.createdUsec) + "\n";
  out += "parental " + std::to_string(f.parentalLevel) + "\n";
  PutGeneration("current", f.current, &out);
  PutGeneration("previous", f.previous, &out);
  return out;
}

// The version line must come first; the other lines may come in any order, and a repeated key
// overwrites the earlier value. Parsing fills a local HostFile, so *out is untouched on failure.
bool ParseHostFile(const uint8_t* bytes, size_t size, HostFile* out) {
  if (!bytes || size > (64u << 10)) return false;
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  HostFile f;
  size_t pos = 0;
  bool first = true, haveCreated = false, haveCurrent = false;
  while (pos < text.size()) {
    const size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) return false;  // a whole file ends every line
    const std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (first) {
      if (line != "vosk-save 1") return false;
      first = false;
      continue;
    }
    const size_t sp = line.find(' ');
    if (sp == std::string::npos) return false;
    const std::string key = line.substr(0, sp), value = line.substr(sp + 1);
    uint64_t a = 0, b = 0;
    if (key == "created") {
      const size_t s2 = value.find(' ');
      if (s2 == std::string::npos || !ParseUnsigned(value.substr(0, s2), 10, INT64_MAX, &a) ||
          !ParseUnsigned(value.substr(s2 + 1), 10, 999999, &b))
        return false;
      f.createdSec = static_cast<int64_t>(a);
      f.createdUsec = static_cast<int32_t>(b);
      haveCreated = true;
    } else if (key == "parental") {
      if (!ParseUnsigned(value, 10, 11, &a)) return false;
      f.parentalLevel = static_cast<int32_t>(a);
    } else if (key == "current" || key == "previous") {
      Generation& g = key == "current" ? f.current : f.previous;
      if (key == "current") haveCurrent = true;
      // "none" also clears texts read earlier for this generation, so its text lines count only if
      // they follow.
      if (value == "none") {
        g = Generation{};
        continue;
      }
      const size_t s2 = value.find(' ');
      // A missing space gives npos, which also differs from 8, so the substr calls below run only
      // on a value long enough for them.
      if (s2 != 8 || !ParseUnsigned(value.substr(0, 8), 16, UINT32_MAX, &a) ||
          !ParseUnsigned(value.substr(9), 10, UINT32_MAX, &b))
        return false;
      g.present = true;
      g.crc = static_cast<uint32_t>(a);
      g.size = static_cast<uint32_t>(b);
    } else {
      // Splits at the first dash, because a field name may contain one itself:
      // "current-savedata-title" gives "current" and "savedata-title".
      const size_t dash = key.find('-');
      if (dash == std::string::npos) return false;
      const std::string gen = key.substr(0, dash), field = key.substr(dash + 1);
      Generation* g = gen == "current" ? &f.current : gen == "previous" ? &f.previous : nullptr;
      std::string* t = !g                          ? nullptr
                       : field == "title"          ? &g->texts.title
                       : field == "savedata-title" ? &g->texts.savedataTitle
                       : field == "detail"         ? &g->texts.detail
                                                   : nullptr;
      if (!t || !Unescape(value, t)) return false;
    }
  }
  // "parental" and "previous" may be absent and then keep the defaults of HostFile. An empty file
  // fails here because no version line was seen.
  if (first || !haveCreated || !haveCurrent) return false;
  *out = f;
  return true;
}

// An empty name passes, which is why the "pick:" check tests the length separately.
bool IsSafeName(const std::string& name) {
  if (name.size() > 20) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// --- responders ------------------------------------------------------------

ScriptedResponder::ScriptedResponder(const std::string& answers) {
  size_t pos = 0;
  // The <= lets a trailing comma yield one last empty answer, so "yes," is marked invalid. An
  // empty script skips the loop and stays without answers.
  while (pos <= answers.size() && !answers.empty()) {
    const size_t comma = answers.find(',', pos);
    const std::string a = answers.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    const bool known = a == "yes" || a == "no" || a == "ok" || a == "cancel" || a == "back" ||
                       (a.rfind("pick:", 0) == 0 && a.size() > 5 && IsSafeName(a.substr(5)));
    // An unknown answer is still queued, so the answers after it keep their positions.
    if (!known) valid_ = false;
    answers_.push_back(a);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
}

// Returns an empty string once the script runs out, which sends each caller to its fallback.
std::string ScriptedResponder::Next() { return next_ < answers_.size() ? answers_[next_++] : std::string(); }

// Uses up one answer even when it does not suit this screen; "yes" here counts as a cancel. The
// result is an index into saves.
int ScriptedResponder::Pick(int32_t, const std::vector<SlotSummary>& saves) {
  const std::string a = Next();
  if (a == "back") return kBack;
  if (a.rfind("pick:", 0) != 0) return kCancel;
  for (size_t i = 0; i < saves.size(); ++i)
    if (saves[i].saveName == a.substr(5)) return static_cast<int>(i);
  return kCancel;  // a save the screen does not offer
}

// "no", a "pick:" answer and an exhausted script all end as 0.
int ScriptedResponder::Confirm(int32_t, const std::string&) {
  const std::string a = Next();
  if (a == "yes" || a == "ok") return 1;
  if (a == "cancel") return kCancel;
  if (a == "back") return kBack;
  return 0;
}

int ScriptedResponder::Button(uint32_t options, const std::string&) {
  const std::string a = Next();
  if (a == "yes" || a == "ok") return 1;
  if (a == "no") return 2;
  if (a == "back" || a == "cancel") return 3;
  return (options & 0x10) ? 2 : 1;  // the preselected button
}

namespace {
// Guards the g_responder pointer only; calls on the responder run outside the lock.
std::mutex g_lock;
Responder* g_responder = nullptr;
int32_t g_language = 1;
}  // namespace

void SetResponder(Responder* responder) {
  // The pointer is not owned, so the responder must outlive its installation. Null brings back the
  // fallback in GetResponder.
  std::lock_guard<std::mutex> g(g_lock);
  g_responder = responder;
}

Responder* GetResponder() {
  // With an empty script this fallback cancels each Pick, answers 0 to Confirm and presses the
  // preselected button.
  static ScriptedResponder none("");
  std::lock_guard<std::mutex> g(g_lock);
  return g_responder ? g_responder : &none;
}

void SetSystemLanguage(int32_t language) { g_language = language; }
int32_t GetSystemLanguage() { return g_language; }

// --- the message dialog ----------------------------------------------------

int MsgDialog::InitStart(int32_t mode, uint32_t code, const std::string& text, uint32_t options) {
  // A new dialog needs status 0, so one that is finished but not yet shut down and read back to 0
  // blocks it.
  if (status_.load() != 0) return -1;
  if (mode != 0 && mode != 1) return -1;
  mode_ = mode;
  code_ = code;
  text_ = text.substr(0, 512);
  options_ = options;
  button_ = 0;
  status_ = 1;
  return 0;
}

int MsgDialog::GetStatus() { return ReadDialogStatus(status_); }

int MsgDialog::Update() {
  // Status 2 is reached only through GetStatus, so Update fails until the status has been read
  // once after InitStart.
  if (status_.load() != 2) return -1;
  char code[32];
  std::snprintf(code, sizeof code, "error 0x%08x", code_);
  // Mode 0 shows the formatted code instead of the text, and its fixed options lack the 0x10 bit,
  // so an exhausted script presses button 1.
  const int b = GetResponder()->Button(mode_ == 0 ? 1u : options_, mode_ == 0 ? std::string(code) : text_);
  // While the responder is pending the status stays 2, and the next Update asks again.
  if (b == Responder::kPending) return 0;
  button_ = b;
  status_ = 3;
  return 0;
}

int MsgDialog::ShutdownStart() {
  if (status_.load() != 3) return -1;
  status_ = 4;
  return 0;
}

}  // namespace savedata
