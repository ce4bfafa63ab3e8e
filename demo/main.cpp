// The demo program; the application runtime takes over this entry point when it exists.
#include <cstdio>

int main()
{
    std::puts("tovrin_demo: the presentation runtime is not built yet; see qimtool --help");
    return 0;
}
