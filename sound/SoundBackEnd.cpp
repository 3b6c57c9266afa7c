// The library's recording back end has no threads to suspend and no effect
// bus: these wait for the host audio service.
#include "sound/SoundBackEnd.h"

void SoundBackEndSuspend(int flag) { (void)flag; }
void SoundBackEndSetEffectType(int type) { (void)type; }
void SoundBackEndSetEffectVolume(int left, int right) {
  (void)left;
  (void)right;
}
