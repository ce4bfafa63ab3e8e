/*
 * Plays the presentation in the given or current directory at 1024 x 768; any error is printed and
 * exits 1.
 */
#include "presentation/qim_player.h"

#include <cstdio>

int main(int argc, char **argv)
{
    CPlayerConfig config;
    config.directory = argc > 1 ? argv[1] : ".";
    config.width = 1024;
    config.height = 768;
    std::string error;
    if (!PlayPresentation(config, error))
        std::fprintf(stderr, "%s\n", error.c_str());
    return error.empty() ? 0 : 1;
}
