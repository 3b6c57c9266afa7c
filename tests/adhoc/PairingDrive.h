// One frame of the pairing as the connection pages drive it: the host creates
// the group and answers the first requester (yes unless told); the guest scans, joins the first
// group and asks to be let in. Each step reads the state the one before left.
#pragma once

#include "adhoc/CMAdhoc.h"

namespace adhoctest {

inline void DrivePairing(CMAdhocSession& s, bool host, bool accept = true) {
  if (host) {
    if (s.GetState() == adhoc::kNon) s.Host();
    if (s.GetState() == adhoc::kMatchingAccept && s.GetTransportState() == 4) s.AnswerMatch(accept);
  } else {
    if (s.GetState() == adhoc::kNon) s.Scan(false);
    if (s.GetState() == adhoc::kScan && s.GetScanCount() > 0) s.Join(0);
    if (s.GetState() == adhoc::kMatching && s.GetTransportState() == 3 && s.CandidateAt(0).status == 2)
      s.RequestMatch(0);
  }
}

}  // namespace adhoctest
