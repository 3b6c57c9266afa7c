// The bank manifest of `vosktool bank build`: one line per wave, noise,
// region or sequence, paths relative to the manifest (docs/sound-banks.md).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/writers/WfzBankWriter.h"

namespace writers {

// Reads a file named in the manifest (already joined to the manifest's folder).
using WfzManifestLoader = std::function<bool(const std::string& path, std::vector<uint8_t>* data, std::string* error)>;

// The bank a manifest describes; false with "line N: ..." for the first
// problem. `dir` is the manifest's folder, empty for the current one.
bool ReadWfzManifest(const std::string& text, const std::string& dir, const WfzManifestLoader& load, WfzBank* bank,
                     std::string* error);

}  // namespace writers
