// The page receives no signals: closing the tab ends it, and nothing on it
// is ever asked to stop by SIGINT or SIGTERM.
#include "platform/stop_signals.h"

void stop_signals_catch() {}

int stop_signal_received()
{
    return 0;
}

void stop_signals_release() {}

void stop_signals_hold() {}

void stop_signals_restore() {}
