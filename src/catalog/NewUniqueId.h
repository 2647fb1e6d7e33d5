#pragma once

#include <string>

namespace zv {

// A token unique within the run (0-, 1-, ... 9-, 100-, ... 109-, 10100-, ...); used for
// catalog keys and support directory names.
std::string NewUniqueId();

} // namespace zv
