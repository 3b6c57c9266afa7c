// STAND-IN (rules): no save and no message dialog ever runs.
#include "rules/CMMsgDialogMng.h"
#include "rules/CMSaveMng.h"
#include "rules/SaveMngStandIn.h"

CMSaveMng* GetSaveMng() { return nullptr; }
CMMsgDialogMng* GetMsgDialogMng() { return nullptr; }
