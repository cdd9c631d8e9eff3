#include "core/fatal_error.h"

#include <cstdio>

#include "platform/display.h"

namespace {
bool box_enabled = false;
constexpr const char* box_caption = "Brovanel";
}  // namespace

void set_fatal_error_box(bool enabled)
{
    box_enabled = enabled;
}

void report_fatal_error(const char* text)
{
    std::fprintf(stderr, "brovanel: %s\n", text);
    if (box_enabled && !platform_message_box(box_caption, text))
        std::fprintf(stderr, "brovanel: (the message box could not be shown)\n");
}
