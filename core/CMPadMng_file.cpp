// The key files: the host key file the recorder writes and the player reads,
// and the replay file on the disc.
#include "core/CMPadMng_local.h"

// Until the file manager lands, no key file can be read or written.
CMPadPlayer* NewPadPlayerFromHost(const char*) { return nullptr; }
CMPadPlayer* NewPadPlayerFromDisc(const char*) { return nullptr; }
bool WritePadKeyFile(const char*, const std::vector<uint8_t>&) { return false; }

CMPadRecorderFile::~CMPadRecorderFile() { WritePadKeyFile(GetPadKeyFilePath(), KeyFileBytes()); }
