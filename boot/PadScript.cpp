/*
 * Turns a text of pad commands into a list and plays it back one logic step at a time. Load reads
 * the text and hands it to Parse, which checks each line up to the first bad one, so Player meets
 * only well-formed commands. Player::Step then gives the buttons for one step, and moves through
 * the list with an index and a count of steps spent on the current command. Waits compare probe
 * text through Holds.
 */
#include "boot/PadScript.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/CMPadMng.h"

namespace padscript {

namespace {

struct Name {
  const char* name;
  uint32_t bit;
};
constexpr Name kButtons[] = {{"up", kPadUp},           {"down", kPadDown},     {"left", kPadLeft},
                             {"right", kPadRight},     {"confirm", kPadConfirm}, {"cancel", kPadCancel},
                             {"square", kPadSquare},   {"triangle", kPadTriangle}, {"l", kPadL},
                             {"r", kPadR},             {"select", kPadSelect}, {"start", kPadStart}};
constexpr const char* kProbes[] = {"process", "group", "focus",  "mode",   "flags",    "session",
                                   "connected", "pairs", "candidates", "notice", "exchange", "versus"};

// Joins names with '+': "up+confirm" gives both bits. An unknown or empty piece fails, as in
// "up++l", and *out may then hold the bits found so far.
bool ParseButtons(const std::string& word, uint32_t* out) {
  *out = 0;
  std::stringstream in(word);
  std::string one;
  while (std::getline(in, one, '+')) {
    bool found = false;
    for (const Name& n : kButtons)
      if (one == n.name) *out |= n.bit, found = true;
    if (!found) return false;
  }
  return *out != 0;
}

// Takes 1 to 1000000 with nothing after the digits, so "5x" and "0" fail. *out is written only on
// success, which keeps the caller's default otherwise.
bool ParseCount(const std::string& word, int32_t* out) {
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end || v < 1 || v > 1000000) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

const char* ProbeNames() { return "process, group, focus, mode, flags, session, connected, pairs, notice, exchange"; }

// On failure *out keeps the commands before the bad line. Blank and comment-only lines give no
// command but still count in the line numbers.
bool Parse(const std::string& text, std::vector<Command>* out, std::string* error) {
  out->clear();
  std::stringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::stringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty()) continue;
    Command c;
    c.line = number;
    const auto bad = [&](const std::string& why) { return *error = std::to_string(number) + ": " + why, false; };
    if (w[0] == "press" || w[0] == "hold") {
      c.kind = w[0] == "press" ? Command::kPress : Command::kHold;
      if (w.size() < 2 || !ParseButtons(w[1], &c.buttons)) return bad("unknown buttons (up down left right confirm cancel square triangle l r select start)");
      if (c.kind == Command::kHold && w.size() != 3) return bad("hold needs buttons and a count");
      if (w.size() > 3 || (w.size() == 3 && !ParseCount(w[2], &c.steps))) return bad("bad count");
    } else if (w[0] == "idle") {
      c.kind = Command::kIdle;
      if (w.size() != 2 || !ParseCount(w[1], &c.steps)) return bad("idle needs a count");
    } else if (w[0] == "wait") {
      c.kind = Command::kWait;
      // Stands when the line gives no limit; Command's own default of 1 would give up almost at
      // once.
      c.steps = 900;
      if (w.size() < 3 || w.size() > 4) return bad("wait needs a probe, a value and at most a limit");
      bool known = false;
      for (const char* p : kProbes) known = known || w[1] == p;
      if (!known) return bad("unknown probe " + w[1] + " (" + ProbeNames() + ")");
      c.probe = w[1], c.value = w[2];
      if (w.size() == 4 && !ParseCount(w[3], &c.steps)) return bad("bad limit");
    } else if (w[0] == "quit") {
      if (w.size() != 1) return bad("quit takes nothing");
      c.kind = Command::kQuit;
    } else {
      return bad("unknown command " + w[0] + " (press, hold, idle, wait, quit)");
    }
    out->push_back(c);
  }
  return true;
}

bool Load(const std::string& path, std::vector<Command>* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return *error = "cannot read " + path, false;
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return *error = "cannot read " + path, false;
  std::string why;
  // Parse's reason starts with the line number, so the message reads "PATH:LINE: reason".
  if (!Parse(text.str(), out, &why)) return *error = path + ":" + why, false;
  return true;
}

bool Holds(const std::string& probe, const std::string& now, const std::string& want) {
  // Compared as numbers, so "12" reaches "9"; an empty value never holds, not even against "0".
  // Other probes need the exact text.
  if (probe == "pairs") return !now.empty() && std::strtoll(now.c_str(), nullptr, 10) >= std::strtoll(want.c_str(), nullptr, 10);
  return now == want;
}

Player::Verdict Player::Step(const ProbeFn& probe, uint32_t* buttons) {
  *buttons = 0;
  // Goes round again only after a wait that holds; every other path returns, so a call spends at
  // most one step.
  while (next_ < commands_.size()) {
    const Command& c = commands_[next_];
    switch (c.kind) {
      case Command::kPress:
        // Down for its count, then up for one step.
        if (done_ < c.steps) *buttons = c.buttons;
        // "press up 2" takes three calls: up, up, nothing. The released step keeps two presses of
        // one button in a row apart.
        if (++done_ > c.steps) ++next_, done_ = 0;
        return Verdict::kRunning;
      case Command::kHold:
      case Command::kIdle:
        if (c.kind == Command::kHold) *buttons = c.buttons;
        // No released step here, so two holds of the same button run together as one.
        if (++done_ >= c.steps) ++next_, done_ = 0;
        return Verdict::kRunning;
      case Command::kWait:
        if (Holds(c.probe, probe(c.probe), c.value)) {
          ++next_, done_ = 0;
          continue;  // the next command plays in this same step
        }
        // With a limit of 900, the 901st failed check runs out. The index stays put, so Current()
        // still gives this wait.
        if (++done_ > c.steps) return Verdict::kWaitRanOut;
        return Verdict::kRunning;
      case Command::kQuit:
        return Verdict::kQuit;
    }
  }
  return Verdict::kDone;
}

}  // namespace padscript
