/*
 * Sends the numbered error out as a message first, then offers it as a box.
 */
#include "core/error_box.h"

#include <cstdio>

#include "core/fatal_error.h"
#include "platform/messages.h"

void show_error_box(int number)
{
    char text[64];
    std::snprintf(text, sizeof text, "Error #%d \n", number);
    say("DEBUG: Error #%d ", number);
    show_failure_box("DEBUG", text);
}
