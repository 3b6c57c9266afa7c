// The platform back end's suspend and effect bus, as the core and the manager
// reach them.
#pragma once

void SoundBackEndSuspend(int flag);
void SoundBackEndSetEffectType(int type);
void SoundBackEndSetEffectVolume(int left, int right);
