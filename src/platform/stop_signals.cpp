#include "platform/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<int> received{0};
// What handled the signals before stop_signals_hold.
struct sigaction held_int = {};
struct sigaction held_term = {};
bool holding = false;

void on_stop_signal(int signal_number)
{
    received.store(signal_number);
    // A second one ends the program at once.
    signal(signal_number, SIG_DFL);
}

void catch_into(struct sigaction* old_int, struct sigaction* old_term)
{
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    // Writes under way go on: they finish rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, old_int);
    sigaction(SIGTERM, &action, old_term);
}

}  // namespace

void stop_signals_catch()
{
    received.store(0);
    catch_into(nullptr, nullptr);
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

void stop_signals_hold()
{
    if (holding)
        return;
    // One that came already still counts: the wait ends at once.
    catch_into(&held_int, &held_term);
    holding = true;
}

void stop_signals_restore()
{
    if (!holding)
        return;
    sigaction(SIGINT, &held_int, nullptr);
    sigaction(SIGTERM, &held_term, nullptr);
    holding = false;
}
