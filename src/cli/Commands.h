#pragma once

#include <string>
#include <vector>

namespace zv::cli {

// Each returns the process exit status: 0 success, 1 failed on its input; usage and I/O
// problems are thrown (UsageError, std::runtime_error) and become status 2.
int RunInfo(const std::vector<std::string>& args);
int RunChildren(const std::vector<std::string>& args);
int RunPack(const std::vector<std::string>& args);
int RunUnpack(const std::vector<std::string>& args);
int RunPackSide(const std::vector<std::string>& args);
int RunScript(const std::vector<std::string>& args);
int RunSearch(const std::vector<std::string>& args);
int RunLookup(const std::vector<std::string>& args);

} // namespace zv::cli
