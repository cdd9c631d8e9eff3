// The box "Error #%d \n" with the caption "DEBUG": shown as a message box
// when a window is open; its text always goes to stderr.
#pragma once

void show_error_box(int number);
