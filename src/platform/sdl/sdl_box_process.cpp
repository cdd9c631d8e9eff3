#include "platform/sdl/sdl_box_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t box_line_width = 64;

// What the box's process sends back: SDL_ShowMessageBox's result and the
// button pressed.
struct BoxAnswer {
    int result = -1;
    int button = -1;
};

struct BoxProcess {
    pid_t pid = -1;
    int answer_fd = -1;
    BoxAnswer answer;
};

// In the box's process: the show it belongs to is gone (SIGKILL); the box
// and what SDL started for it go with it.
void end_box_group(int)
{
    kill(0, SIGKILL);
}

[[noreturn]] void run_box(const SDL_MessageBoxData& data, int answer_fd, pid_t show)
{
    setpgid(0, 0);
    struct sigaction action = {};
    action.sa_handler = end_box_group;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGINT, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != show)
        kill(0, SIGKILL);
    BoxAnswer answer;
    answer.result = SDL_ShowMessageBox(&data, &answer.button);
    ssize_t written = write(answer_fd, &answer, sizeof answer);
    _exit(written == static_cast<ssize_t>(sizeof answer) ? 0 : 1);
}

// Looks whether the box's process has answered; true once it did, or
// ended without answering.
bool look_at_box(void* context, BoxEnd* end)
{
    BoxProcess& box = *static_cast<BoxProcess*>(context);
    ssize_t n = read(box.answer_fd, &box.answer, sizeof box.answer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return false;
    *end = n == static_cast<ssize_t>(sizeof box.answer) && box.answer.result == 0 ? BoxEnd::answered
                                                                                 : BoxEnd::not_shown;
    return true;
}

}  // namespace

BoxEnd sdl_box_in_process(const SDL_MessageBoxData& data, const BoxLimits& limits, int* button)
{
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0)
        return BoxEnd::not_shown;
    pid_t show = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        run_box(data, fds[1], show);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return BoxEnd::not_shown;
    }
    // Also here, so that the group is there before anything is sent to it.
    setpgid(pid, pid);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    BoxProcess box;
    box.pid = pid;
    box.answer_fd = fds[0];
    BoxEnd end = wait_for_box(limits, look_at_box, &box);
    kill(-pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    if (end == BoxEnd::answered)
        *button = box.answer.button;
    return end;
}

std::string sdl_box_text(const char* text)
{
    std::string out;
    size_t line = 0;
    for (const char* word = text; *word;) {
        const char* end = word;
        while (*end && *end != ' ')
            ++end;
        size_t length = static_cast<size_t>(end - word);
        if (line > 0 && line + 1 + length > box_line_width) {
            out += '\n';
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out.append(word, length);
        line += length;
        word = *end ? end + 1 : end;
    }
    return out;
}
