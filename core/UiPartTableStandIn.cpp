// STAND-IN until the UI toolkit owns its part tables: an all-zero part table of
// UI picture set 1 so SetupLanguageLayout has something to edit. Delete this
// file when the UI toolkit defines GetUiPartTableSet1.
#include "core/CMSystemConfig.h"

CMUiPartRecord *GetUiPartTableSet1(size_t *count)
{
    static CMUiPartRecord table[32] = {};
    *count = sizeof table / sizeof table[0];
    return table;
}
