// Textures of imported models: the pictures materials name, as GIM pictures
// the game's texture registry takes.
#pragma once

#include <string>
#include <vector>

#include "tools/import/Import.h"
#include "tools/import/Scene.h"

namespace importer {

// The side a texture's side becomes: the nearest power of two, at most 512.
uint32_t TextureSide(uint32_t side);

// The picture a material's texture names: one the file holds ("*N"), or a file
// found from the source's folder by the name (either path separator) or by its
// last part. Read as 32-bit texels, resampled to power-of-two sides with a line
// in *notes saying so. A file that is not there leaves out->gim empty with a
// line in *notes; a picture that cannot be read is an error.
bool ReadTexture(const Scene& scene, const std::string& texture, Picture* out, std::vector<std::string>* notes,
                 std::string* error);

}  // namespace importer
