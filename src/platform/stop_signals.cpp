#include "platform/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<int> received{0};

void on_stop_signal(int signal_number)
{
    received.store(signal_number);
    // A second one ends the program at once.
    signal(signal_number, SIG_DFL);
}

}  // namespace

void stop_signals_catch()
{
    received.store(0);
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    // Writes under way go on: they finish rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stop_signal_received()
{
    return received.load();
}

void stop_signals_release()
{
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
}
