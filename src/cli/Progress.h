#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace zv::cli {

// A progress line on standard error (done of total, rate, time left), redrawn in place; only
// when standard error is a terminal, so that piped or logged output stays clean.
class Progress {
  public:
    Progress(std::string task, std::string unit);
    ~Progress() { Clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Show(size_t done, size_t total);
    // Removes the line.
    void Clear();

  private:
    bool terminal_;
    bool shown_ = false;
    std::string task_;
    std::string unit_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace zv::cli
