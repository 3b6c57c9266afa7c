// The part tables of the UI pictures: the rectangles that the widgets cut
// from the screen pictures, read by the settings and the display manager too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/CMSystemConfig.h"

// Tables 0 (title), 1 (menu) and 2 (notices); null for any other table or an
// index outside the table (reported once).
const CMUiPartRecord* GetPartRecord(int32_t table, int32_t index);
// The part table of UI picture set 1.
CMUiPartRecord* GetUiPartTableSet1(size_t* count);
// Widens parts 24 and 25 of set 1 for the Western languages.
void SetupLanguageLayout(CMSystemConfig* config);
