#pragma once

#include <stdexcept>

namespace zv {

// A run-time error while loading or querying a catalog; the load reports it as a whole.
class CatalogError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace zv
