/*
 * Ends the program from below, on an exit signal or when memory runs out, restoring the terminal's
 * modes before the registered cleanup runs. The signal handlers only store the number in
 * exit_signal_number; exit_if_signalled later does the cleanup, the message and the exit.
 * interrupt_recorder installs the same recording handler for the life of an object and puts the
 * old actions back; signal_hold blocks every signal except those raised by faults for its scope.
 */
#include "console/program_exit.h"

#include <cstdio>
#include <cstdlib>

#include "console/exit_status.h"
#include "console/log.h"
#include "console/terminal_mode.h"

volatile std::sig_atomic_t exit_signal_number = 0;

namespace {

void (*registered_cleanup)() = nullptr;

constexpr int EXIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void run_cleanup() {
    restore_terminal_mode();
    if (registered_cleanup != nullptr)
        registered_cleanup();
}

// Only records the signal: closing the device or freeing the module here could
// interrupt the decoder, libao or stdio in the middle of their work.
void exit_signal_handler(int signal_number) {
    exit_signal_number = signal_number;
}

} // namespace

void exit_set_cleanup(void (*cleanup)()) {
    registered_cleanup = cleanup;
}

void install_exit_signal_handler() {
    struct sigaction action {};
    action.sa_handler = exit_signal_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocked read returns EINTR
    for (int signal_number : EXIT_SIGNALS)
        sigaction(signal_number, &action, nullptr);
}

void catch_file_size_signal() {
    struct sigaction action {};
    // With a handler installed, a write past the file size limit fails with EFBIG instead of
    // ending the process, and SA_RESTART resumes other interrupted calls.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &action, nullptr);
}

void fill_exit_signal_set(sigset_t *set) {
    sigemptyset(set);
    for (int signal_number : EXIT_SIGNALS)
        sigaddset(set, signal_number);
}

namespace {
// SIGPIPE is recorded as well, so a write to a closed pipe ends through exit_if_signalled and its
// cleanup.
constexpr int RECORDED_SIGNALS[4] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// Raised by the program's own fault: they end it at once whatever the mask says.
constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
} // namespace

interrupt_recorder::interrupt_recorder() {
    struct sigaction action {};
    action.sa_handler = exit_signal_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int i = 0; i < 4; ++i)
        sigaction(RECORDED_SIGNALS[i], &action, &saved[i]);
}

interrupt_recorder::~interrupt_recorder() {
    for (int i = 0; i < 4; ++i)
        sigaction(RECORDED_SIGNALS[i], &saved[i], nullptr);
}

signal_hold::signal_hold() {
    sigset_t held;
    sigfillset(&held);
    for (int fault : FAULT_SIGNALS)
        sigdelset(&held, fault);
    // The mask that was in force is kept in previous, so the destructor brings back exactly what
    // the caller had blocked.
    sigprocmask(SIG_BLOCK, &held, &previous);
}

signal_hold::~signal_hold() {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void exit_if_signalled() {
    int signal_number = exit_signal_number;
    if (signal_number == 0)
        return;
    run_cleanup();
    log_info("\n[exiting by signal %d]\n", signal_number);
    std::fflush(stdout);
    // An exit by signal still ends with the normal status.
    std::exit(STATUS_OK);
}

void report_out_of_memory() {
    log_error("%s", OUT_OF_MEMORY_TEXT);
}

void exit_out_of_memory() {
    report_out_of_memory();
    run_cleanup();
    std::exit(STATUS_NO_MEMORY);
}
