#include "platform/system/qim_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <utility>

extern char **environ;

namespace qim::platform {

namespace {
UrlOpener g_opener;
}

void SetUrlOpener(UrlOpener opener) { g_opener = std::move(opener); }

bool OpenUrl(const std::string &url)
{
    if (g_opener)
        return g_opener(url);
    std::string program = "xdg-open";
    std::string argument = url;
    char *argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // Nobody waits for the browser; this reaps the launcher so it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace qim::platform
