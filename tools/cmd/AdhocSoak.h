// vosktool adhoc soak: many item exchanges between two consoles in one
// process, under a fault plan, with the game's session, link and exchange.
#pragma once

#include <string>
#include <vector>

extern const char kAdhocSoakHelp[];
// The arguments after "soak"; 2 for a usage error, 1 when a technique went
// missing or a stack could not open.
int RunAdhocSoak(const std::vector<std::string>& args);
