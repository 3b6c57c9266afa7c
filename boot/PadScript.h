// --pad-script FILE: the player's pad from a script of commands, one a line,
// played a logic step at a time through the controller's scripted source.
// `wait` lines read probes of the game's state on the game thread, so two
// programs can be driven through the connection screen from outside.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace padscript {

struct Command {
  enum Kind : uint8_t { kPress, kHold, kIdle, kWait, kQuit } kind = kIdle;
  uint32_t buttons = 0;  // the game's pad bits (core/CMPadMng.h)
  int32_t steps = 1;     // press, hold, idle; the wait's limit
  std::string probe, value;
  int line = 0;
};

// False with "LINE: reason" for the first bad line.
bool Parse(const std::string& text, std::vector<Command>* out, std::string* error);
// False with the reason when FILE cannot be read or parsed.
bool Load(const std::string& path, std::vector<Command>* out, std::string* error);

// A probe's value now, as text ("12", "GAME"); empty for an unknown probe.
using ProbeFn = std::function<std::string(const std::string& probe)>;

class Player {
 public:
  explicit Player(std::vector<Command> commands) : commands_(std::move(commands)) {}
  enum class Verdict : uint8_t { kRunning, kDone, kQuit, kWaitRanOut };
  // One logic step: the game buttons held this step.
  Verdict Step(const ProbeFn& probe, uint32_t* buttons);
  const Command* Current() const { return next_ < commands_.size() ? &commands_[next_] : nullptr; }

 private:
  std::vector<Command> commands_;
  size_t next_ = 0;
  int32_t done_ = 0;  // steps of the current command spent
};

// The probes the game answers; "pairs" is reached when at or above the value.
bool Holds(const std::string& probe, const std::string& now, const std::string& want);
const char* ProbeNames();

}  // namespace padscript
