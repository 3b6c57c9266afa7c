// The factory table. Pages whose screens are not built yet are placeholders:
// the manager needs every page of a group to exist.
#include "menu/CMMenuPageTable.h"

#include "menu/CMChainListPage.h"
#include "menu/CMChainRecordPage.h"
#include "menu/CMChainSlotPage.h"
#include "menu/CMChainStepPage.h"
#include "menu/CMElementPage.h"
#include "menu/CMHudChoicePage.h"
#include "menu/CMItemPages.h"
#include "menu/CMMenuCommandPage.h"
#include "menu/CMMenuHelpPage.h"
#include "menu/CMMenuPage.h"
#include "menu/CMMessageListPage.h"
#include "menu/CMNameEntryPage.h"
#include "menu/CMOptionsPage.h"
#include "menu/CMStatusPages.h"
#include "menu/CMSystemMenuPage.h"
#include "menu/CMTechniqueListPage.h"
#include "menu/CMTechniqueModelPage.h"
#include "menu/CMWorldMapInfoPage.h"
#include "menu/CMWorldMapPage.h"

namespace {
// Turns a page id into a new page object, asking the registered makers first and the built-in
// switch second. The table starts as constant zeros, so a maker registered during static
// initialisation is not wiped later.
CMMenuPageMaker g_makers[kMenuPageCount] = {};
}  // namespace

// Ids outside 1..44 are ignored without a sign to the caller. A null maker hands the id back to
// the switch below.
void SetMenuPageMaker(int32_t id, CMMenuPageMaker make) {
  if (id >= 1 && id < kMenuPageCount) g_makers[id] = make;
}

// A registered maker wins even for an id the switch knows, so registering id 19 would replace
// CMMessageListPage. The new page belongs to the caller; CMMenuPage::Factory stores it and Destroy
// deletes it.
CMMenuPage* MakeMenuPage(int32_t id) {
  if (id >= 1 && id < kMenuPageCount && g_makers[id]) return g_makers[id]();
  switch (id) {
    case 1:
      return new CMStatusPage;
    case 2:
      return new CMStatusPage2;
    case 3:
      return new CMConditionPage;
    case 4:
      return new CMTechniqueListPage;
    case 5:
      return new CMChainListPage;
    case 6:
      return new CMElementPage;
    case 7:
      return new CMItemPouchPage;
    case 8:
      return new CMQuickSlotPage;
    case 9:
      return new CMEquipPage;
    case 10:
      return new CMItemInfoPage;
    case 11:
      return new CMChainSlotPage;
    case 12:
      return new CMChainStepPage;
    case 13:
      return new CMMenuCommandPage;
    case 14:
      return new CMTechniqueModelPage;
    case 15:
      return new CMChainRecordPage;
    case 16:
      return new CMWorldMapPage;
    case 17:
      return new CMWorldMapInfoPage;
    case 18:
      return new CMSystemMenuPage;
    case 19:
      return new CMMessageListPage;
    case 20:
      return new CMOptionsPage;
    case 21:
      return new CMNameEntryPage;
    case 44:
      return new CMQuitConfirmPage;
    case 42:
      return new CMHudChoicePage;
    case 43:
      return new CMMenuHelpPage;
    // Ids 22 to 41 have no case, so they exist only while a maker is registered for them.
    default:
      return nullptr;
  }
}
