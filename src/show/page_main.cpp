// The program in a web page: the show without a recording (a page cannot
// write a capture; --capture is refused with a reason).
#include "platform/platform_sdl.h"
#include "show/program.h"

int main(int argc, char** argv)
{
    return run_program(argc, argv, {platform_use_sdl, nullptr});
}
