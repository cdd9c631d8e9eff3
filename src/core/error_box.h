// The box "Error #%d \n" with the caption "DEBUG": shown as a message box
// when a window is open; its text always goes out through the
// program's messages (stderr).
#pragma once

void show_error_box(int number);
