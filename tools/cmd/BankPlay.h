// vosktool bank play: a bank's wave, region note or sequence rendered by the
// sound library into a WAV file, offline.
#pragma once

#include <string>
#include <vector>

namespace vosktool {

// args: "play" BANK NAME [--wav OUT.wav] [--seconds S] [--key K]
int BankPlay(const std::vector<std::string>& args);

}  // namespace vosktool
