#include "test_support/x11/xvfb.hpp"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace test_support::x11 {
namespace {

constexpr int kStartTimeoutMs = 20000;
// A loaded machine can take long to start the server; one that died is
// reported at once, only one that lives but stays silent waits this long.
constexpr int kDisplayTimeoutMs = 120000;

std::optional<std::filesystem::path> find_on_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view directory = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (directory.empty()) continue;
        std::filesystem::path candidate = std::filesystem::path(directory) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// Asks the process to end; one that has not ended within a generous bound
// (a loaded machine, a server stuck in its own teardown) is killed, so that
// a test process never outlives its tests waiting for it.
void stop(pid_t pid) {
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The pipe ends when the server does: how it ended, or, for one that lives
// on without its pipe, stopped.
std::string how_it_ended(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid && WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
        if (ended == pid && WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
        if (ended < 0 && errno != EINTR) return "unknown status";
        usleep(10000);
    }
    stop(pid);
    return "alive without its pipe, stopped";
}

// The server writes its display number and a newline once it accepts clients.
std::string read_display_number(int fd, pid_t pid) {
    std::string number;
    char c = 0;
    while (true) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, kDisplayTimeoutMs);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) {
            stop(pid);
            throw std::runtime_error("Xvfb did not report its display within 120 s");
        }
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            throw std::runtime_error("Xvfb exited before reporting its display (" + how_it_ended(pid) + ")");
        }
        if (c == '\n') return number;
        number.push_back(c);
    }
}

/// Starts `program` with `arguments` (its own path first) as a child that
/// ends with the test process; `fd3`, unless negative, becomes the child's
/// descriptor 3. Returns the child's pid, or -1 with errno set.
pid_t spawn(const std::filesystem::path& program, std::vector<std::string> arguments, int fd3) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child goes with the test process, even when a signal ends it
        // before the destructor runs. Only async-signal-safe calls here.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        if (fd3 >= 0) {
            if (dup2(fd3, 3) < 0) _exit(127);
            if (fd3 == 3) fcntl(3, F_SETFD, 0);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

/// Whether a window manager announces itself on the root window (EWMH's
/// `_NET_SUPPORTING_WM_CHECK`).
bool window_manager_running(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                          &format, &items, &after, &data);
    const bool running = status == Success && items > 0;
    if (data != nullptr) XFree(data);
    XCloseDisplay(display);
    return running;
}

/// Whether the window manager shows a new window within `wait`. Openbox
/// announces itself before its event loop runs, and a window mapped in
/// between may never be shown.
bool maps_a_window(const std::string& display_name, std::chrono::milliseconds wait) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return false;
    const ::Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XMapWindow(display, probe);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        XWindowAttributes attributes{};
        shown = XGetWindowAttributes(display, probe, &attributes) != 0 && attributes.map_state == IsViewable;
        if (!shown) usleep(10'000);
    }
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return shown;
}

}  // namespace

void XvfbDisplay::start_window_manager() {
    if (window_manager_ > 0) return;
    const auto program = find_on_path("openbox");
    if (!program) throw std::runtime_error("openbox is not installed: install the Debian package openbox");
    const auto start = [&] {
        window_manager_ = spawn(*program, {program->string(), "--sm-disable"}, -1);
        if (window_manager_ < 0) throw std::runtime_error(std::string("openbox did not start: ") + std::strerror(errno));
    };
    start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (window_manager_running(name_) && maps_a_window(name_, std::chrono::seconds(2))) return;
        // On a loaded machine openbox can fail to open the display and end;
        // another one is started until one manages the screen.
        int status = 0;
        if (waitpid(window_manager_, &status, WNOHANG) == window_manager_) start();
        usleep(20'000);
    }
    throw std::runtime_error("openbox did not manage the screen within 20 s");
}

XvfbDisplay::XvfbDisplay() {
    const auto program = find_on_path("Xvfb");
    if (!program) throw std::runtime_error("Xvfb is not installed: install the Debian package xvfb");
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    pid_ = spawn(*program,
                 {program->string(), "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
                 pipe_fds[1]);
    const int spawned = pid_ < 0 ? errno : 0;
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        throw std::runtime_error(std::string("Xvfb did not start: ") + std::strerror(spawned));
    }
    try {
        name_ = ':';
        name_ += read_display_number(pipe_fds[0], pid_);
    } catch (...) {
        close(pipe_fds[0]);
        throw;
    }
    close(pipe_fds[0]);
    if (const char* display = std::getenv("DISPLAY")) previous_display_ = display;
    setenv("DISPLAY", name_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
    if (window_manager_ > 0) stop(window_manager_);
    if (previous_display_) setenv("DISPLAY", previous_display_->c_str(), 1);
    else unsetenv("DISPLAY");
    stop(pid_);
}

XvfbDisplay& process_display() {
    static XvfbDisplay display;
    return display;
}

}  // namespace test_support::x11
