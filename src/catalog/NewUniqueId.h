#pragma once

#include <string>

namespace zv {

// Tokens 0-, 1-, ... 9-, 100-, ... 109-, 10100-, ...: "10" joins the prefix every ten calls.
class UniqueIdSequence {
  public:
    std::string Next();

  private:
    static constexpr size_t kMaxPrefix = 40;
    std::string prefix_;
    int counter_ = 0;
    long long calls_ = 0;
};

// The run's token for catalog keys and support directory names, unique within the process.
std::string NewUniqueId();

} // namespace zv
