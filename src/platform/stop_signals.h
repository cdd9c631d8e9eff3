// SIGINT and SIGTERM as a request to stop (a recording that must be
// finished, not cut mid-file): while caught, the first one is remembered
// and the process goes on; a second one ends it at once.
#pragma once

// From now on SIGINT and SIGTERM are remembered instead of ending the
// process; forgets one remembered before.
void stop_signals_catch();
// The signal that came since stop_signals_catch, or 0.
int stop_signal_received();
// Back to the default: the signals end the process. What was received
// stays readable.
void stop_signals_release();

// For a wait the signals must end (a message box): catches them as
// stop_signals_catch does, keeping whatever handled them before for
// stop_signals_restore. A signal received before is not forgotten.
void stop_signals_hold();
// Puts back what stop_signals_hold found. What was received stays readable.
void stop_signals_restore();
