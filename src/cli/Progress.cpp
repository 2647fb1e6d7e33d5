/*
 * Draws a single progress line on standard error, rewritten in place with a carriage return and
 * the erase-line escape. Show draws only when the constructor found standard error to be a
 * terminal. Clear erases only after a draw, and the destructor calls it.
 */
#include "cli/Progress.h"

#include <unistd.h>

#include <cstdio>

namespace zv::cli {
namespace {

constexpr int kBarWidth = 24;

// Rounds to whole seconds, then prints minutes:seconds: 125.6 becomes 126, printed as 2:06.
std::string Duration(double seconds) {
    const long whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

} // namespace

Progress::Progress(std::string task, std::string unit)
    : terminal_(::isatty(STDERR_FILENO) == 1), task_(std::move(task)), unit_(std::move(unit)) {}

void Progress::Show(size_t done, size_t total) {
    if (!terminal_ || total == 0)
        return;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? done / seconds : 0;
    // With 30 of 120 done, the bar gets 24*30/120 = 6 '#' and 18 '-'. total is never 0 here
    // because of the check above.
    const int filled = static_cast<int>(kBarWidth * done / total);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kBarWidth, '-');
    // The time left is the remaining count divided by the rate; it stays blank until a rate
    // exists.
    const std::string left = rate > 0 ? Duration((total - done) / rate) + " left" : "";
    std::fprintf(stderr, "\r\033[K%s [%s] %zu/%zu %s, %.0f/s %s", task_.c_str(), bar.c_str(), done,
                 total, unit_.c_str(), rate, left.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void Progress::Clear() {
    if (!shown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

} // namespace zv::cli
