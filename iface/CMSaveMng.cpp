/*
 * Holds at most one save manager and one message-dialog manager, made by factories that must be
 * bound before the create calls. Each has its own destroy call, so the dialog manager outlives
 * DestroySaveMng.
 */
#include "iface/CMSaveMng.h"

#include "iface/CMMsgDialogMng.h"

namespace {
CMSaveMngFactory g_saveFactory = nullptr;
CMMsgDialogMngFactory g_dialogFactory = nullptr;
CMSaveMng* g_saveMng = nullptr;
CMMsgDialogMng* g_dialogMng = nullptr;
CMSaveSlotInfoFactory g_slotFactory = nullptr;
}  // namespace

void BindSaveMng(CMSaveMngFactory factory) { g_saveFactory = factory; }

void CreateSaveMng() {
  if (g_saveMng || !g_saveFactory) return;
  g_saveMng = g_saveFactory();
  CreateMsgDialogMng();
}

void DestroySaveMng() {
  delete g_saveMng;
  g_saveMng = nullptr;
}

CMSaveMng* GetSaveMng() { return g_saveMng; }

void BindMsgDialogMng(CMMsgDialogMngFactory factory) { g_dialogFactory = factory; }

void CreateMsgDialogMng() {
  if (!g_dialogMng && g_dialogFactory) g_dialogMng = g_dialogFactory();
}

int DestroyMsgDialogMng() {
  // Returns 0 and keeps the manager while a dialog is showing, so the caller has to ask again
  // later; 1 means it was deleted.
  if (!g_dialogMng || g_dialogMng->GetState() == CMMsgDialogMng::kShowing) return 0;
  delete g_dialogMng;
  g_dialogMng = nullptr;
  return 1;
}

CMMsgDialogMng* GetMsgDialogMng() { return g_dialogMng; }

void BindSaveSlotInfo(CMSaveSlotInfoFactory factory) { g_slotFactory = factory; }
CMSaveSlotInfo* NewSaveSlotInfo() { return g_slotFactory ? g_slotFactory() : nullptr; }
