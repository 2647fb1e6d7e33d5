#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::cli {

// A command line the tool cannot run; exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Positional arguments and "--name value" / "--flag" options of one command.
class Arguments {
  public:
    Arguments(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
              const std::vector<std::string>& flagOptions);

    const std::vector<std::string>& Positional() const { return positional_; }
    std::optional<std::string> Value(const std::string& name) const;
    bool Flag(const std::string& name) const;

  private:
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> flags_;
};

} // namespace zv::cli
