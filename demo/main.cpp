// The demo program: its own episode and slideshow scene over the presentation in the working directory.
#include "presentation/qim_runtime.h"
#include "qim_demo_episode.h"

int main(int argc, char **argv)
{
    CDemoEpisode episode;
    const bool started = RunApplication(argc - 1, argv + 1, "tovrin_demo.app", 800, 600, 16);
    // A start-up that failed (no window, no device) is reported to the caller.
    return started ? 0 : 1;
}
