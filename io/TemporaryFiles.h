#pragma once
// The temporary files being written (beside a save's target), kept where a
// signal handler can reach them: SIGINT, SIGTERM or SIGHUP during a save or
// a batch then removes them before the process ends, so that no half-written
// file is left behind. Up to kMaxTemporaryFiles at once are remembered.

#include <string>

namespace vellinor {

inline constexpr int kMaxTemporaryFiles = 64;

// Remembers a temporary file; returns its slot, or -1 when every slot is in
// use or the name is too long to keep.
int RememberTemporaryFile(const std::string& name);
// The file was renamed into place or removed.
void ForgetTemporaryFile(int slot);

// Removes every remembered file (safe inside a signal handler).
void RemoveTemporaryFilesNow();

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the
// remembered files and then end the process as the signal would have.
void RemoveTemporaryFilesOnSignals();

} // namespace vellinor
