// vosktool effect run: one effect kind through the effect manager over a
// small field of the tool's own.
#pragma once

#include <string>
#include <vector>

// The arguments after "run"; 2 for a usage error.
int RunEffect(const std::vector<std::string>& args);
