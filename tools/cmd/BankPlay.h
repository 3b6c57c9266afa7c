// vosktool bank play: a bank's wave, region note or sequence rendered by the
// sound library into a WAV file, offline; and what bank trace shares with it,
// the bank opened at a name and that name started.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vosktool {

// args: "play" BANK NAME [--wav OUT.wav] [--seconds S] [--key K]
int BankPlay(const std::vector<std::string>& args);

// The sound library's messages go to standard error, errors and warnings only.
void LibraryMessagesToStderr();

// A bank opened in the sound library and the wave, region or sequence a name
// plays in it.
struct NamedPlay {
  int32_t res = -1;  // negative when the bank did not open
  int32_t kind = -1, first = 0, second = 0;
};
// Opens the bank image (named bank in messages) and finds the name; false,
// with the reason on standard error, when the bank does not open or holds
// no such name.
bool OpenNamedPlay(const void* image, uint32_t size, const std::string& bank, const std::string& name,
                   NamedPlay* play);
// Starts what was found, a region at the key; the sound's id, negative when
// nothing started.
int32_t StartNamedPlay(const NamedPlay& play, int32_t key);

}  // namespace vosktool
