// Starts the viewer offscreen on a catalog several times and reports the median time from
// process start to the window showing the catalog's first page (the viewer measures it
// itself when ZAVIZEDU_EXIT_WHEN_LOADED is set). Each run gets fresh settings and runtime
// folders, so runs do not meet each other's instance lock or stored window.
#include "platform/PrivateTempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_startup VIEWER CATALOG\n");
        return 2;
    }
    constexpr int kRuns = 9;
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        zv::PrivateTempDir home;
        std::string command = "env QT_QPA_PLATFORM=offscreen ZAVIZEDU_EXIT_WHEN_LOADED=1 HOME='" +
                              home.Path() + "' XDG_CONFIG_HOME='" + home.Path() +
                              "/config' XDG_RUNTIME_DIR='" + home.Path() + "' '" + argv[1] + "' '" +
                              argv[2] + "' 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return 2;
        char line[256] = {0};
        double ms = -1;
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            if (std::sscanf(line, "first page loaded %lf ms", &ms) == 1)
                break;
        }
        pclose(pipe);
        if (ms < 0) {
            std::fprintf(stderr, "run %d: the viewer did not report its first page\n", run + 1);
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("process start to first page shown, offscreen (median of %d): %.0f ms "
                "(min %.0f, max %.0f; target at most 1500 ms)\n",
                kRuns, times[kRuns / 2], times.front(), times.back());
    return 0;
}
