// The registry of temporary files for signal handlers: fixed slots of plain
// characters and atomic states, since a handler may neither allocate nor lock.

#include "io/TemporaryFiles.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace vellinor {

namespace {

// A name of this length or longer is refused, which leaves room for the terminating zero that
// memcpy copies.
constexpr size_t kMaxName = 4096;

// kFilling keeps a handler away from a half-copied name, because only kReady slots are unlinked.
enum TSlotState : int { kFree = 0, kFilling = 1, kReady = 2 };

struct TSlot {
    std::atomic<int> State{kFree};
    char Name[kMaxName] = {};
};

std::array<TSlot, kMaxTemporaryFiles> gSlots;

void OnSignal(int signal) {
    RemoveTemporaryFilesNow();
    // Restoring the default action before re-raising ends the process as the signal would have
    // ended it.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

int RememberTemporaryFile(const std::string& name) {
    if (name.size() >= kMaxName) return -1;
    for (int i = 0; i < kMaxTemporaryFiles; ++i) {
        int expected = kFree;
        TSlot& slot = gSlots[static_cast<size_t>(i)];
        // The compare-exchange lets only one caller claim a free slot. The function returns -1
        // when every slot is taken.
        if (!slot.State.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(slot.Name, name.c_str(), name.size() + 1);
        slot.State.store(kReady);
        return i;
    }
    return -1;
}

void ForgetTemporaryFile(int slot) {
    if (slot < 0 || slot >= kMaxTemporaryFiles) return;
    // Frees the slot without deleting the file.
    gSlots[static_cast<size_t>(slot)].State.store(kFree);
}

void RemoveTemporaryFilesNow() {
    for (TSlot& slot : gSlots)
        if (slot.State.load() == kReady) ::unlink(slot.Name);
}

void RemoveTemporaryFilesOnSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, OnSignal);
}

} // namespace vellinor
