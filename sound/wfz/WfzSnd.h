// Sound handles: the library's public face. A sound is one playing thing
// started from a bank (a wave, a note of a region set, a sequence) or a
// sequence fed from a stream. Requests made at any time are latched at the
// next update's start and carried out inside it.
#pragma once

#include <cstdint>

#include "sound/wfz/WfzBmg.h"
#include "sound/wfz/WfzSys.h"

// Status word.
inline constexpr uint32_t kWfzSndInUse = 1;
inline constexpr uint32_t kWfzSndPlaying = 2;
inline constexpr uint32_t kWfzSndPaused = 4;
inline constexpr uint32_t kWfzSndReleased = 8;
inline constexpr uint32_t kWfzSndEnded = 16;
inline constexpr uint32_t kWfzSndDecoded = 32;
inline constexpr uint32_t kWfzSndSounding = 64;

enum WfzSndKind : uint8_t { kWfzSndWave = 0, kWfzSndRegion = 1, kWfzSndSeq = 2, kWfzSndStream = 4 };

using WfzMarkerCallback = void (*)(int32_t sound, int32_t value);

int32_t wfzSndPlayWave(int32_t res, int32_t wave, int hold);
int32_t wfzSndPlayRgn(int32_t res, int32_t set, int32_t key, int hold);
int32_t wfzSndPlaySeq(int32_t res, int32_t group, int32_t number, int hold);
// A sequence read from the sound's stream buffer, attached before the next update.
int32_t wfzSndPlayStr(int32_t format, int32_t timeBase, int hold);
int32_t wfzSndPlayName(int32_t res, const char* name, int hold);
int32_t wfzSndPlayNameF(int32_t res, const char* format, int hold, ...) __attribute__((format(printf, 2, 4)));

void wfzSndStop(int32_t id, int release);
void wfzSndStopRes(int32_t res, int release);
void wfzSndStopName(const char* name, int release);
void wfzSndStopNameF(const char* format, int release, ...) __attribute__((format(printf, 1, 3)));
void wfzSndStopAll(int release);
void wfzSndRelease(int32_t id);
void wfzSndPause(int32_t id, int flag);
uint32_t wfzSndGetStatus(int32_t id);

// Levels are -128..128 (clamped), stored x 32.
void wfzSndSetVolume(int32_t id, int left, int right);
void wfzSndSetPr2Pan(int32_t id, float position);
void wfzSndSetDry(int32_t id, int level);
void wfzSndSetWet(int32_t id, int level);
// Ratios as 4.12, saturated to the register's 16 bits.
void wfzSndSetPitch(int32_t id, float ratio);
void wfzSndSetSpeed(int32_t id, float ratio);
void wfzSndSetChannelVolume(int32_t id, int channel, int volume);
int wfzSndGetChannelVolume(int32_t id, int channel);
void wfzSndSetMasterVolume(int left, int right);
void wfzSndDoFade(int32_t id, int level, float seconds);
int wfzSndGetFadeLevel(int32_t id);
float wfzSndGetFadePos(int32_t id);

void wfzSndSetReg(int32_t id, int r, int32_t value);
int32_t wfzSndGetReg(int32_t id, int r);
void wfzSndSetBank(int32_t id, int k, int32_t res);
int32_t wfzSndGetBank(int32_t id, int k);
void wfzSndSetGlobalReg(int r, int32_t value);
int32_t wfzSndGetGlobalReg(int r);
const char* wfzSndGetName(int32_t id);
int wfzSndGetPlayInfo(int32_t id, int32_t* kind, int32_t* res, int32_t* i1, int32_t* i2, int32_t* hold);
WfzMarkerCallback wfzSndSetMarkerCallback(int32_t id, WfzMarkerCallback callback);
WfzMarkerCallback wfzSndGetMarkerCallback(int32_t id);
void wfzSndCallMarker(int32_t id, int32_t value);

void wfzSndSetStrBufCB(int32_t id, void* memory, uint32_t size, WfzBmgCallback callback);
void wfzSndSetStrBuf(int32_t id, void* memory, uint32_t size);
int32_t wfzSndWriteStrData(int32_t id, const void* data, int32_t n);
void wfzSndWriteStrTerm(int32_t id);
int32_t wfzSndGetStrFreeSize(int32_t id);
int32_t wfzSndGetStrDataSize(int32_t id);

int32_t wfzSndCountUsed(int32_t* ids, int32_t max);
int32_t wfzSndCountFree(int32_t* ids, int32_t max);

// The calls the system and resource units make.
int wfzSndInit(const char* text);
void wfzSndTerm();
void wfzSndUpdateBegin();
void wfzSndUpdateHandlers(float dt);
void wfzSndUpdateStatus();
void wfzSndStopResource(int res, int release);
void wfzSndRefreshLevels();

// What ports and tracks read of their owner (any handle; -1 or a free slot
// gives the defaults). Inside the update only.
const WfzRegBlock* wfzSndCurrentRegs(int32_t sound);
int wfzSndChannelVolume(int32_t sound, int channel);  // 128 by default
void wfzSndAddHandlerStatus(int32_t sound, uint32_t bits);
int32_t wfzSndBankEntry(int32_t sound, int k);  // -1 by default
int32_t wfzSndStreamBuffer(int32_t sound);      // -1 by default
int32_t* wfzSndRegisters(int32_t sound);        // the eight sequence registers, null by default
// Kind and indices of any sound in use (a stopped one too); 0 otherwise.
int wfzSndGetPlay(int32_t sound, int32_t* kind, int32_t* i1, int32_t* i2);
// The sound's port or sequence slot, -1 when none (tests, debug displays).
int32_t wfzSndGetHandlerHandle(int32_t sound);
