/*
 * Sends the numbered error out as a message first, then repeats it in a box if a window is open.
 */
#include "core/error_box.h"

#include <cstdio>

#include "platform/display.h"
#include "platform/messages.h"

void show_error_box(int number)
{
    char text[64];
    std::snprintf(text, sizeof text, "Error #%d \n", number);
    say("DEBUG: Error #%d ", number);
    if (platform_display_is_open())
        platform_message_box("DEBUG", text);
}
