// One message line of a subsystem's log: formatted, then handed to the sink a
// tool or a test put in place, or written to stderr under the subsystem's
// prefix while there is none.
#pragma once

#include <cstdarg>
#include <functional>

using LogLineSink = std::function<void(const char* text)>;
// Lines longer than 255 characters are cut.
void WriteLogLine(const LogLineSink& sink, const char* prefix, const char* format, va_list args);
