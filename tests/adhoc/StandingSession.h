// The sessions the page tests and benchmarks hold under the connection,
// versus and exchange pages: one standing still that the link does not run,
// and one the link makes itself when it starts.
#pragma once

#include <cstddef>
#include <functional>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/NetNotice.h"
#include "platform/Adhoc.h"

namespace adhoctest {

// The player's name in the session's env from ASCII text (null: none).
inline void SetPlayerName(AdhocEnv& env, const char* name) {
  for (size_t i = 0; name && name[i]; ++i) env.playerName[2 * i] = static_cast<uint8_t>(name[i]);
}

// The pages see a session, the link is the creator's with nothing exchanged,
// and every frame counts as one in which a pair ran.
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

// The link's env for a session it makes itself when started, over stack:
// marked the item exchange's when exchange() says so then, with name (ASCII)
// as the player's when given.
inline AdhocLinkEnv SessionMadeOnStart(hostadhoc::Stack* stack, std::function<bool()> exchange,
                                       const char* name = nullptr) {
  AdhocLinkEnv e = CMAdhocLink::DefaultEnv();
  e.createSession = [stack, exchange, name] {
    AdhocEnv env;
    env.stack = stack, env.notices = &GetNetNotices(), env.exchange = exchange && exchange();
    SetPlayerName(env, name);
    CMAdhoc::SetEnv(env);
    CMAdhoc::Create(1, 1, 2);
  };
  e.destroySession = CMAdhoc::Destroy;
  e.pump = nullptr;
  return e;
}

// What the page tests' tear-down undoes: the session, the link and its env.
inline void DropSessionAndLink() {
  CMAdhoc::Destroy();
  CMAdhocLink::Stop();
  CMAdhocLink::SetEnv(CMAdhocLink::DefaultEnv());
}

}  // namespace adhoctest
