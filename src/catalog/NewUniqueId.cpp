#include "catalog/NewUniqueId.h"

namespace zv {

std::string NewUniqueId() {
    // Process-wide by design: every catalog of the run draws from the same sequence.
    static std::string prefix;
    static int counter = 0;
    if (counter == 10) {
        prefix += "10";
        counter = 0;
    }
    std::string token = prefix + std::to_string(counter) + "-";
    ++counter;
    return token;
}

} // namespace zv
