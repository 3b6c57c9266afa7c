// STAND-IN (sound): the sound manager's singleton.
#include "sound/SoundMngStandIn.h"

CMSoundMng* MakeSoundMngStandIn() { return new CMSoundMngStandIn; }

CMSoundMngStandIn* GetSoundMngStandIn() { return dynamic_cast<CMSoundMngStandIn*>(GetSoundMng()); }
