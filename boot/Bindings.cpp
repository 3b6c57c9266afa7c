#include "boot/Bindings.h"

#include "effects/EffectMngStandIn.h"
#include "facilities/CMStorehouse.h"
#include "flow/CMEventMng.h"
#include "iface/CMEffectMng.h"
#include "iface/CMEventFlags.h"
#include "iface/CMMsgDialogMng.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSaveMng.h"
#include "iface/CMSoundMng.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSaveImageImp.h"
#include "rules/CMSaveLinks.h"
#include "rules/CTStatusLinks.h"
#include "rules/CMMsgDialogMngImp.h"
#include "rules/CMSaveMngImp.h"
#include "rules/CMSaveSlotInfoImp.h"
#include "sound/SoundMngStandIn.h"

namespace {

template <class Interface, class Imp>
Interface* Make() {
  return new Imp;
}

}  // namespace

void BindSubsystems() {
  BindSoundMng(MakeSoundMngStandIn);
  BindSoundStacks(Make<CMBgmStack, CMBgmStackImp>, Make<CMSeBankStack, CMSeBankStackImp>);
  BindSaveImage(Make<CMSaveImage, CMSaveImageImp>);
  BindEffectMng([](CMPackage*, CMPictureList*) -> CMEffectMng* { return CreateEffectMngStandIn(); },
                DestroyEffectMngStandIn);
  BindSaveMng(MakeSaveMng);
  BindSaveSlotInfo(MakeSaveSlotInfo);
  BindMsgDialogMng(MakeMsgDialogMng);
  BindEventFlags(SaveBlockEventFlags());
  // The status rules ask the subsystems above them through these links; the
  // field, the HUD and menu flags and the actors keep their stand-in answers
  // until they land. The save code's links (rules/CMSaveLinks.h) and the map
  // data holder's saved state (iface/CMMapDataSave.h) keep theirs until the
  // field and the HUD bind them; the event manager's are bound here, falling
  // back to the stand-in's variables while no event manager exists.
  CMSaveLinks save = SaveLinksStandIn();
  save.eventSaveVariables = [](CMBitWriter* w) {
    if (CMEventMng* m = GetEventMng()) return m->SaveState(w);
    SaveLinksStandIn().eventSaveVariables(w);
  };
  save.eventLoadVariables = [](uint32_t version, CMBitReader* r) {
    if (CMEventMng* m = GetEventMng()) return m->LoadState(version, r);
    SaveLinksStandIn().eventLoadVariables(version, r);
  };
  save.eventClearVariables = [] {
    if (CMEventMng* m = GetEventMng()) return m->ClearVariables();
    SaveLinksStandIn().eventClearVariables();
  };
  save.eventIsBusy = [] { return GetEventMng() ? int32_t{GetEventMng()->IsBusy()} : int32_t{0}; };
  save.eventScriptWord = [] { return GetEventMng() ? GetEventMng()->GetProgress() : int32_t{0}; };
  BindSaveLinks(save);
  CTStatusLinks status = StatusLinksStandIn();
  status.storehouseExists = [] { return CMStorehouse::Exists(); };
  status.storehouseItem = [](int32_t i) { return CMStorehouse::Exists() ? CMStorehouse::Get()->GetItemId(i) : 0; };
  BindStatusLinks(status);
  // The rows of the process table (flow/CMProcMng_factory.cpp) whose processes
  // live above flow/ (the field's 5 and 16, the sound test's 14, the movies'
  // 20 and 34, the menus' ...) are filled here as their folders land, one
  // CMProcMngImp::OverrideFactory call per row.
}
