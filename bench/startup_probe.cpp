// Runs a windowed program as a whole process under the current X server, waits until its window
// named NAME shows its first frame (any of a grid of pixels not black), presses Escape with xdotool
// and waits for the exit. Prints "wall_ms W first_frame_ms F cpu_ms C max_rss_kb R".
// usage: startup_probe NAME PROGRAM [ARGUMENTS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to both spawns, so the program and xdotool get this process's environment, DISPLAY
// included.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Windows that are gone or not yet viewable make requests fail; the probe simply tries again.
int IgnoreErrors(Display *, XErrorEvent *) { return 0; }

// Depth-first search by exact title over the root's children and two levels below them (depths 0,
// 1 and 2); the first match wins and 0 means none was found.
Window FindWindow(Display *display, Window parent, const char *name, int depth = 0)
{
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char *title = nullptr;
        // XFetchName fails for windows without a name; a name that was returned is freed whether
        // or not it matched.
        if (XFetchName(display, children[i], &title) && title) {
            if (std::strcmp(title, name) == 0)
                found = children[i];
            XFree(title);
        }
        if (!found && depth < 2)
            found = FindWindow(display, children[i], name, depth + 1);
    }
    if (children)
        XFree(children);
    return found;
}

// Samples a 3 × 3 grid at the quarter points, for example x 200, 400, 600 and y 150, 300, 450 on
// an 800 × 600 window; the window must be viewable and at least 4 × 4 pixels.
bool ShowsFrame(Display *display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        attributes.width < 4 || attributes.height < 4)
        return false;
    for (int gy = 1; gy <= 3; ++gy)
        for (int gx = 1; gx <= 3; ++gx) {
            XImage *image = XGetImage(display, window, attributes.width * gx / 4, attributes.height * gy / 4, 1, 1,
                                      AllPlanes, ZPixmap);
            // A failed read, for example of a window that has just gone, skips that point; the
            // error handler keeps Xlib from ending the probe.
            if (!image)
                continue;
            // Only the low 24 bits are compared, so bits above the colour do not make a black
            // pixel count as a frame.
            const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
            if (pixel != 0)
                return true;
        }
    return false;
}

bool PressEscape(Window window)
{
    const std::string id = std::to_string(window);
    // Writable arrays because posix_spawnp takes non-const char pointers.
    char xdotool[] = "xdotool", focus[] = "windowfocus", sync[] = "--sync", key[] = "key", escape[] = "Escape";
    std::string target = id;
    char *argv[] = {xdotool, focus, sync, target.data(), key, escape, nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    // Success only if xdotool itself exited with status 0.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: startup_probe NAME PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("startup_probe: no X display\n", stderr);
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    // argv + 2 is the program followed by its arguments, and main's argv already ends with a null
    // pointer.
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::fprintf(stderr, "startup_probe: cannot start %s\n", argv[2]);
        return 1;
    }
    Window window = 0;
    double firstFrame = -1;
    int status = 0;
    rusage usage {};
    bool exited = false;
    // Polls every 2 ms for up to 60 s; wait4 with WNOHANG reaps an early exit together with its
    // resource usage.
    while (MsSince(start) < 60000) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            exited = true;
            break;
        }
        if (!window)
            window = FindWindow(display, DefaultRootWindow(display), argv[1]);
        if (window && ShowsFrame(display, window)) {
            firstFrame = MsSince(start);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Escape is sent only when a frame was seen and the program is still running.
    if (!exited && firstFrame >= 0 && !PressEscape(window))
        std::fputs("startup_probe: xdotool failed\n", stderr);
    // The wait for the exit shares the same 60 s limit, counted from the start.
    while (!exited && MsSince(start) < 60000) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid)
            exited = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double wall = MsSince(start);
    XCloseDisplay(display);
    // A program still running is killed and reaped, and no figures are printed.
    if (!exited) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        std::fputs("startup_probe: the program did not end within 60 s\n", stderr);
        return 1;
    }
    if (firstFrame < 0) {
        std::fputs("startup_probe: the program ended before showing a frame\n", stderr);
        return 1;
    }
    // The child's user plus system time, in milliseconds.
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    std::printf("wall_ms %.1f first_frame_ms %.1f cpu_ms %.1f max_rss_kb %ld\n", wall, firstFrame, cpu,
                usage.ru_maxrss);
    // The probe's status follows the program's: 0 only if it exited normally with status 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
