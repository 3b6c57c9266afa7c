/*
 * Runs an interactive sound browser on the first pad, with separate cursors for music, sound
 * effects and event voices. The proc object owns the sound manager's lifetime and the test screen:
 * Exec passes the pad state to Update, which moves a cursor or calls Confirm or Cancel, and Draw
 * prints the result. Confirm records whether each load worked, and Draw reads those flags to show
 * missing data. The manager is fetched anew and checked for null at each use, so the cursors still
 * move without one.
 */
#include "sound/CKSoundTest.h"

#include <cstdio>

#include "core/CMPadMng.h"
#include "graphics/CMDebugText.h"
#include "sound/CMSoundMngImp.h"
#include "sound/SoundTables.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgRenderQueue.h"

CKSoundTest::CKSoundTest() : printer_(CMDebugText::Create()) {
  if (printer_) printer_->SetOrigin(0, 0);
  if (CMSoundMngImp* m = GetSoundMngImp()) m->SetMasterVolume(1.0f);
}

CKSoundTest::~CKSoundTest() { delete printer_; }

void CKSoundTest::Confirm() {
  CMSoundMngImp* m = GetSoundMngImp();
  if (!m) return;
  if (page == 0) {
    m->UnloadMusic(-1);
    // A negative slot means the load failed; nothing is played then, and Draw reports it.
    const int32_t slot = m->LoadMusic(music);
    musicLoaded = slot >= 0 ? 1 : 0;
    if (slot >= 0) m->PlayMusic(slot);
  } else if (page == 1) {
    seLoaded = static_cast<uint8_t>(m->LoadSe(se));
    m->PlaySe(se);
  } else {
    // The bank is loaded only when it differs from the current one, so stepping through its lines
    // doesn't reload it and eventLoaded keeps the earlier result.
    if (m->GetEventBank() != bank) eventLoaded = static_cast<uint8_t>(m->LoadEventBank(bank) != 0);
    m->PlayEventVoice(line);
  }
}

void CKSoundTest::Cancel() {
  CMSoundMngImp* m = GetSoundMngImp();
  if (!m) return;
  if (page == 0) {
    m->StartMusicFade(30, 0.0f);
  } else if (page == 1) {
    // Playback is stopped before the data behind it is unloaded, here and for the event voice.
    m->StopAllSe();
    m->UnloadAllSeGroups();
  } else {
    m->StopEventVoice();
    m->UnloadEventBank();
  }
}

void CKSoundTest::Update(const CMPadState* pad) {
  ++counter;
  CMSoundMngImp* m = GetSoundMngImp();
  if (m) {
    m->SetListener(0.0f, 0.0f, 0.0f, 0.0f);
    m->SetDistanceRange(0, 60.0f, 60.0f);
  }
  if (!pad) return;
  const uint16_t pressed = pad->buttons.pressed, repeat = pad->buttons.repeat, held = pad->buttons.current;
  // True on every fifth update, which paces the L and R jumps while the button is held.
  const bool fifth = counter % 5 == 0;
  // One chain of else-ifs, so a single action runs per update and Confirm wins over anything
  // pressed with it.
  if (pressed & kPadConfirm) {
    Confirm();
  } else if (pressed & kPadCancel) {
    Cancel();
  } else if (pressed & kPadTriangle) {
    if (m) m->SetReverb(1);
  } else if (pressed & kPadSquare) {
    if (m) m->SetReverb(0);
  } else if (repeat & kPadUp) {
    page = page == 0 ? 2 : page - 1;
  } else if (repeat & kPadDown) {
    page = page == 2 ? 0 : page + 1;
  } else if (repeat & kPadLeft) {
    if (page == 0) music = music == 0 ? kLastMusic : music - 1;
    if (page == 1) se = se == 0 ? kLastSe : se - 1;
    // The line stops at 0 instead of wrapping, and moving right sets no upper limit.
    if (page == 2 && line > 0) --line;
  } else if (repeat & kPadRight) {
    if (page == 0) music = music == kLastMusic ? 0 : music + 1;
    if (page == 1) se = se == kLastSe ? 0 : se + 1;
    if (page == 2) ++line;
  } else if ((held & kPadL) && fifth) {
    // A jump past the start lands on the last entry, not on the remainder: music 5 goes to 43.
    if (page == 0) music = music - 10 < 0 ? kLastMusic : music - 10;
    if (page == 1) se = se - 10 < 0 ? kLastSe : se - 10;
    // The line belongs to the old bank, so it restarts at 0; both assignments hang on the page
    // test.
    if (page == 2) bank = bank == 0 ? kLastBank : bank - 1, line = 0;
  } else if ((held & kPadR) && fifth) {
    if (page == 0) music = music + 10 > kLastMusic ? 0 : music + 10;
    if (page == 1) se = se + 10 > kLastSe ? 0 : se + 10;
    if (page == 2) bank = bank == kLastBank ? 0 : bank + 1, line = 0;
  }
}

void CKSoundTest::Draw(VtgPacket* packet) {
  if (!printer_) return;
  printer_->Begin(packet);
  char text[96];
  printer_->PrintAt(64, 0, "[ Sound Test for PSP ]");
  printer_->PrintAt(0, 24, "--- Control  Circle:Play  Cross:Stop ---");
  printer_->PrintAt(16, 48, "BGM");
  const char* label = CMSoundMngImp::GetMusicLabel(music);
  printer_->PrintAt(64, 48, label ? label : "");
  if (!musicLoaded) printer_->PrintAt(176, 48, ":No Data!");
  printer_->PrintAt(16, 56, "SE");
  label = CMSoundMngImp::GetSeGroupLabel(se);
  std::snprintf(text, sizeof text, "%2d  %s", CMSoundMngImp::GetSeIndexInGroup(se), label ? label : "");
  printer_->PrintAt(64, 56, text);
  if (!seLoaded) printer_->PrintAt(176, 56, ":No Data!");
  printer_->PrintAt(16, 64, "Event");
  const char* name = GetEventBankName(bank);
  std::snprintf(text, sizeof text, "%2d  %s", line, name ? name : "");
  printer_->PrintAt(64, 64, text);
  if (!eventLoaded) printer_->PrintAt(176, 64, ":No Data!");
  // Pages 0..2 give y 48, 56 and 64, the rows of the three cursors.
  printer_->PrintAt(0, (page + 6) * 8, ">");
  printer_->PrintAt(48, 80, "          111111");
  printer_->PrintAt(48, 88, "0123456789012345");
  // Marks busy instances under the ruler, 8 units apart: instance 12 is at x 144. Instances 16..31
  // continue to the right of its labels.
  if (CMSoundMngImp* m = GetSoundMngImp())
    for (int32_t i = 0; i < 32; ++i)
      if (m->IsSePlaying(i)) printer_->PrintAt(48 + 8 * i, 96, "*");
}

CKSoundTestProcImp::CKSoundTestProcImp() {
  // Must come first, because the test's constructor sets the master volume on the manager.
  CreateSoundMng();
  test_ = new CKSoundTest;
}

CKSoundTestProcImp::~CKSoundTestProcImp() {
  // Reverse of construction: the test goes while the manager still exists.
  delete test_;
  DestroySoundMng();
}

uint32_t CKSoundTestProcImp::Exec() {
  test_->Update(GetPadState(0));
  return 0;
}

void CKSoundTestProcImp::Draw(VtgContext* context) {
  if (!context) return;
  test_->Draw(VtgPacket__Create(context, 0.0f));
}
