// qimtool: the author's and tester's companion for qimlib presentations.
#include <cstdio>
#include <cstring>

namespace {

void PrintHelp(std::FILE *out)
{
    std::fputs("usage: qimtool COMMAND [ARGS]\n"
               "commands:\n"
               "  --help                 show this list\n",
               out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        PrintHelp(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        PrintHelp(stdout);
        return 0;
    }
    std::fprintf(stderr, "qimtool: unknown command '%s'\n", argv[1]);
    PrintHelp(stderr);
    return 2;
}
