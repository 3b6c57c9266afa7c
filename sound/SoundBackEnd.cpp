#include "sound/SoundBackEnd.h"

#include "sound/wfz/WfzPsp.h"

// The effect bus argument is not used by the back end: there is one bus.
void SoundBackEndSuspend(int flag) { wfzPspSuspend(flag); }
void SoundBackEndSetEffectType(int type) { wfzPspSetSasEffectType(0, type); }
void SoundBackEndSetEffectVolume(int left, int right) { wfzPspSetSasEffectVolume(0, left, right); }
