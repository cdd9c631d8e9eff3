// The box "Error #%d \n" with the caption "DEBUG": its text always goes
// out through the program's messages (stderr), and when a window is open
// it is shown as a failed run's box (fatal_error.h: it closes by itself).
#pragma once

void show_error_box(int number);
