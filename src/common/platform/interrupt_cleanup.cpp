/*
 * Keeps a process-wide table of paths that a signal handler deletes before the signal ends the
 * process. Each guard object claims one slot on construction and frees it on destruction; the
 * first guard also installs the handlers. The atomic state of a slot is all that guards and
 * handler use to coordinate.
 */
#include "common/platform/interrupt_cleanup.hpp"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tolvane::platform {
namespace {

using NativeChar = std::filesystem::path::value_type;

// A fixed table, since a signal handler may neither allocate nor lock.
constexpr int kSlots = 32;
constexpr std::size_t kMaxPath = 4096;
// A slot goes vacant, busy while its path is being written, armed, then vacant again; the handler
// reads armed slots only.
enum SlotState : int { vacant, busy, armed };

struct Slot {
    std::atomic<int> state{vacant};
    NativeChar path[kMaxPath];
};
Slot slots[kSlots];

void remove_armed_files() {
    for (Slot& slot : slots) {
        if (slot.state.load() != armed) continue;
#ifdef _WIN32
        _wunlink(slot.path);
#else
        ::unlink(slot.path);
#endif
    }
}

// Restoring the default action before raising again lets the process end by the signal itself, so
// its parent sees the true cause.
extern "C" void on_interrupt(int signal_number) {
    remove_armed_files();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install_handler(int signal_number) {
#ifdef _WIN32
    const auto previous = std::signal(signal_number, on_interrupt);
    // The old handler is learned only by replacing it, so one that was not the default is put
    // back.
    if (previous != SIG_DFL) std::signal(signal_number, previous);
#else
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO))
        return;
    struct sigaction ours {};
    ours.sa_handler = on_interrupt;
    // SA_NODEFER leaves the signal unblocked inside the handler, so the second raise acts at once.
    ours.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&ours.sa_mask);
    ::sigaction(signal_number, &ours, nullptr);
#endif
}

}  // namespace

RemovedOnInterrupt::RemovedOnInterrupt(const std::filesystem::path& path) : slot_(-1) {
    static std::once_flag installed;
    std::call_once(installed, [] {
        install_handler(SIGINT);
        install_handler(SIGTERM);
#ifndef _WIN32
        install_handler(SIGHUP);  // the terminal closed
        install_handler(SIGQUIT);
#endif
    });
    const auto& native = path.native();
    // The terminator must fit as well, so 4095 characters is the longest path; a longer one stays
    // unguarded.
    if (native.size() >= kMaxPath) return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = vacant;
        if (!slots[i].state.compare_exchange_strong(expected, busy)) continue;
        std::memcpy(slots[i].path, native.c_str(), (native.size() + 1) * sizeof(NativeChar));
        // Armed only after the copy, so the handler cannot see a half-written path.
        slots[i].state.store(armed);
        slot_ = i;
        return;
    }
}

RemovedOnInterrupt::~RemovedOnInterrupt() {
    if (slot_ >= 0) slots[slot_].state.store(vacant);
}

}  // namespace tolvane::platform
