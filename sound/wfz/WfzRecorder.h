// A back end that plays nothing: one group of n voices that records every
// allocation, free and command, for tests and for `vosktool bank trace`.
// Its voices start sounding when started and keep sounding until a test
// changes their flags; the real back end sits beside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class WfzRecOp : uint8_t { kAlloc, kFree, kCommand };

struct WfzRecCall {
  uint32_t update;  // the library update it happened in
  int32_t voice;    // -1 for a refused allocation
  WfzRecOp op;
  int32_t code;  // commands only
  int32_t a, b;
  int32_t format, priority, key;  // allocations and starts
};

// Sets up the voice table with n voices in group 1, installs the hooks and
// clears the record; after wfzSysInit. 0 when the table cannot be made.
int wfzRecOpen(int32_t voices);
// Puts the previous hooks back and releases the table.
void wfzRecClose();
const std::vector<WfzRecCall>& wfzRecCalls();
void wfzRecClear();
// Sets the sounding, paused, ended and decoded-data bits of a voice; the
// busy bit stays the voice table's.
void wfzRecSetFlags(int32_t voice, uint8_t flags);
// "U VOICE alloc", "U VOICE level L R", ... as `vosktool bank trace` prints.
std::string wfzRecFormat(const WfzRecCall& call);
