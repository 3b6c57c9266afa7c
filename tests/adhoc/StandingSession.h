// A session held under the versus and connection pages that the link does
// not run: the pages see one, the link is the creator's with nothing
// exchanged, and every frame counts as one in which a pair ran.
#pragma once

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/NetNotice.h"
#include "platform/Adhoc.h"

namespace adhoctest {

inline void HoldStandingSession(hostadhoc::Stack* stack) {
  AdhocEnv env;
  env.stack = stack, env.notices = &GetNetNotices();
  CMAdhoc::SetEnv(env);
  CMAdhoc::Create(1, 1, 2);
  AdhocLinkEnv e = CMAdhocLink::DefaultEnv();
  e.session = [] { return static_cast<CMAdhocSession*>(nullptr); };
  e.pump = nullptr;
  CMAdhocLink::SetEnv(e);
}

}  // namespace adhoctest
