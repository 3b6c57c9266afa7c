// The process id -> factory table of ChangeProcess, one row per id. A row
// whose process is not built yet makes nothing and says so once.
#include <cstdio>

#include "flow/CKDebugProcs.h"
#include "flow/CKEffectViewerProc.h"
#include "flow/CKFaceViewerProc.h"
#include "flow/CKSoundTestProc.h"
#include "flow/CMProc.h"
#include "flow/CMProcMngImp.h"
#include "flow/COCautionProc.h"
#include "flow/CODataMenuProc.h"
#include "flow/COFieldGameProcImp.h"
#include "flow/COFieldHostProc.h"
#include "flow/COLanguageSelectProc.h"
#include "flow/COMainProc.h"
#include "flow/COSaveProc.h"
#include "flow/COSettingProc.h"
#include "flow/COTitleProc.h"
#include "flow/COVersusMenuProc.h"

namespace {

// The name serves only the message for a row without a factory. A row with neither name nor
// factory makes nothing silently.
struct Row {
  const char* name;      // process the id names; null for ids that never make one
  CMProcFactoryFn make;  // null: no process (yet)
  int32_t recordAs;      // the current id the switch leaves; 0 = the id itself
  bool reported;
};

// Fits a class's static Factory to the table's signature; the manager is not needed for these.
template <class P>
CMProc* Make(CMProcMngImp&) {
  return P::Factory();
}

CMProc* MakeFieldGame(CMProcMngImp&) { return MakeFieldGameProc(); }
// This and the other rows that take the manager read their parameter when the process is made, not
// when the switch is asked for. After a deferred switch they therefore see whatever was set last
// before the running call returned. Ids 11 and 30 share this one.
CMProc* MakeAreaHost(CMProcMngImp& mng) { return MakeGameHostProc(1, mng.GetAreaId()); }
CMProc* MakeScenarioHost(CMProcMngImp& mng) { return MakeGameHostProc(0, static_cast<int32_t>(mng.GetEventEntry())); }
CMProc* MakeSubEntryHost(CMProcMngImp& mng) { return MakeGameHostProc(2, mng.GetStartParam()); }
CMProc* MakeMenuHost(CMProcMngImp&) { return MakeMenuHostProc(); }
CMProc* MakeMapLoad(CMProcMngImp& mng) { return MakeMapLoadProc(mng.GetMapNo()); }
CMProc* MakeResidentLoad(CMProcMngImp&) { return CODataMenuProc::Factory(1); }

// Starts the sequence at an entry instead of making a process. ChangeProcess has deleted the old
// process by then, so the null result leaves none current until a later switch. Entries do not
// follow the order of the ids: 26 starts entry 2 and 27 starts entry 1.
template <int kEntry>
CMProc* RestartSequence(CMProcMngImp& mng) {
  mng.GetSequence()->Start(kEntry);
  return nullptr;
}

// Index = process id. Ids 11, 12 and 13 open a game host with the area id,
// the scenario progress or the start parameter; each is recorded as 30.
Row g_rows[CMProcMngImp::kMaxId + 1] = {
    /* 0 */ {nullptr, nullptr, 0, false},
    /* 1 */ {"CKMessageTestProc", Make<CKMessageTestProc>, 0, false},
    /* 2 */ {nullptr, nullptr, 0, false},
    /* 3 */ {nullptr, nullptr, 0, false},
    /* 4 */ {"COTitleProc", Make<COTitleProc>, 0, false},
    /* 5 */ {"COFieldGameProc", MakeFieldGame, 0, false},
    /* 6 */ {"CODataMenuProc(1)", MakeResidentLoad, 0, false},
    /* 7 */ {"CKSimpleProc", Make<CKSimpleProc>, 0, false},
    /* 8 */ {nullptr, nullptr, 0, false},
    /* 9 */ {"COMainProc", Make<COMainProc>, 0, false},
    /* 10 */ {"CKEffectViewerProc", Make<CKEffectViewerProc>, 0, false},
    /* 11 */ {"COGameHostProc(1, area id)", MakeAreaHost, 30, false},
    /* 12 */ {"COGameHostProc(0, scenario progress)", MakeScenarioHost, 30, false},
    /* 13 */ {"COGameHostProc(2, start parameter)", MakeSubEntryHost, 30, false},
    /* 14 */ {"CKSoundTestProc", Make<CKSoundTestProc>, 0, false},
    /* 15 */ {"COSaveProc", Make<COSaveProc>, 0, false},
    /* 16 */ {"COFieldProc(1, map data) map view", nullptr, 0, false},
    /* 17 */ {"COMapLoadProc(map number)", MakeMapLoad, 0, false},
    /* 18 */ {"COCaution0Proc", Make<COCaution0Proc>, 0, false},
    /* 19 */ {"COCaution1Proc", Make<COCaution1Proc>, 0, false},
    /* 20 */ {"CKMovieProc(movie number)", nullptr, 0, false},
    /* 21 */ {"COSettingProc", Make<COSettingProc>, 0, false},
    /* 22 */ {"CKViewerMenuProc", Make<CKViewerMenuProc>, 0, false},
    /* 23 */ {"CKFaceViewerProc", Make<CKFaceViewerProc>, 0, false},
    /* 24 */ {"COVersusMenuProc", Make<COVersusMenuProc>, 0, false},
    /* 25 */ {nullptr, RestartSequence<0>, 0, false},
    /* 26 */ {nullptr, RestartSequence<2>, 0, false},
    /* 27 */ {nullptr, RestartSequence<1>, 0, false},
    /* 28 */ {nullptr, RestartSequence<3>, 0, false},
    /* 29 */ {"COMenuHostProc", MakeMenuHost, 0, false},
    /* 30 */ {"COGameHostProc(1, area id)", MakeAreaHost, 0, false},
    /* 31 */ {nullptr, nullptr, 0, false},
    /* 32 */ {nullptr, RestartSequence<4>, 0, false},
    /* 33 */ {"COLanguageSelectProc", Make<COLanguageSelectProc>, 0, false},
    /* 34 */ {"CKPsmfMovieProc", nullptr, 0, false},
};

}  // namespace

namespace {
// Null until a factory is bound. Id 14 then makes no process and prints no message, since its row
// does have a factory function.
CKSoundTestFactory g_soundTest = nullptr;
}  // namespace
void BindSoundTestProc(CKSoundTestFactory factory) { g_soundTest = factory; }
CMProc* CKSoundTestProc::Factory() { return g_soundTest ? g_soundTest() : nullptr; }

// Only the factory is exchanged: a fake put in row 11 is still recorded as 30. Passing the
// returned pointer back restores the row, null included. Null is also the answer for an id outside
// 1 to 34, where nothing is changed.
CMProcFactoryFn CMProcMngImp::OverrideFactory(int32_t id, CMProcFactoryFn fn) {
  if (id < 1 || id > kMaxId) return nullptr;
  CMProcFactoryFn previous = g_rows[id].make;
  g_rows[id].make = fn;
  return previous;
}

CMProc* CMProcMngImp::CreateById(int32_t id) {
  // An id outside the table gives no process, but ChangeProcess has already recorded it as the
  // current one.
  if (id < 1 || id > kMaxId) return nullptr;
  Row& row = g_rows[id];
  // Written before the factory runs, so a process being made already sees the final id: for 12 the
  // manager reports 30.
  if (row.recordAs != 0) currentId_ = row.recordAs;
  if (row.make) return row.make(*this);
  // The flag stays set in the row for the rest of the run, so asking for the same id again is
  // silent.
  if (row.name && !row.reported) {
    row.reported = true;
    std::fprintf(stderr, "process %d (%s) is not built yet; running without a process\n", id, row.name);
  }
  return nullptr;
}
