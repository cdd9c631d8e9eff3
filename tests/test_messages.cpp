// What the show says while it plays, from every floor, goes to the one sink
// the entry point sets, whole and once, and nothing of it to stderr past it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/error_box.h"
#include "core/fatal_error.h"
#include "core/scene_log.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/messages.h"

namespace {

std::vector<std::string> heard;

void collect(MessageKind kind, const char* text)
{
    if (kind == MessageKind::line)
        heard.push_back(text);
}

TEST(Messages, WhatTheShowSaysGoesToTheSinkOnceAndNotToStderr)
{
    struct Case {
        const char* name;
        std::function<void()> say_it;
        const char* line;  // the whole line, or its end after the show time
    };
    const Case cases[] = {
        {"a fatal error", [] { report_fatal_error("BROVANEL.DAT: \"x.gif\": not in the archive"); },
         "BROVANEL.DAT: \"x.gif\": not in the archive"},
        {"the debug box", [] { show_error_box(3); }, "DEBUG: Error #3 "},
        {"the scene log",
         [] {
             set_scene_log_enabled(true);
             verbose_log("the music starts");
             set_scene_log_enabled(false);
         },
         "] the music starts"},
        {"a settings file that cannot be written, changed twice",
         [] {
             load_settings("/dev/null/brovanel/brovanel.conf");
             remember_volume(30);
             remember_volume(40);
             reset_settings();
         },
         "the settings cannot be kept: "},
    };
    clock_use_virtual(60);
    set_fatal_error_box(false);
    set_message_sink(collect);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        testing::internal::CaptureStderr();
        c.say_it();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_NE(heard[0].find(c.line), std::string::npos) << heard[0];
        EXPECT_EQ(heard[0].find('\n'), std::string::npos) << heard[0];
    }
    set_message_sink(nullptr);
}

// Without a sink (tests, tools) a line reaches stderr as the program prints it.
TEST(Messages, WithoutASinkALineGoesToStderrWithTheProgramsName)
{
    set_message_sink(nullptr);
    testing::internal::CaptureStderr();
    say("capture: %u.%03u s of show, %llu frames written", 5u, 0u, 300ull);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "brovanel: capture: 5.000 s of show, 300 frames written\n");
}

}  // namespace
