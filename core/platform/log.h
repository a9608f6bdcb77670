#pragma once

#include "core/platform/str.h"

namespace QL50 {

// The engine's ring log "logfile.txt". Lines are timestamped; once the file
// passes 100 KB, writing continues from 50 KB on, so the start of a run is
// always kept. Safe to call from any thread.

// Lines logged before the first log is started are kept (up to 8 KB) and
// open it.
// Sets the folder of the log (created when missing) and starts a new log;
// a null text turns logging off.
void SetLogPath(const char* directory);
str GetLogPath();
// Forgets the log without turning logging off: lines are held again, as at
// the start of the process, until SetLogPath starts the next log. For a
// process that runs the program more than once, whose last log's folder may
// be gone.
void RestartLog();

void LogLine(const str& text);

// Logs a failure of the drawing or sound device:
// "DX Error: <text> (0x<code>), File <file>, Line <line>".
void LogDeviceError(const str& text, unsigned code, const char* file, int line);

} // namespace QL50
