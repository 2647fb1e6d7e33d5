// Being written.
#include "cli/Commands.h"

#include <stdexcept>

namespace zv::cli {

int RunSearch(const std::vector<std::string>&) {
    throw std::runtime_error("not built yet");
}

} // namespace zv::cli
