#pragma once

#include <stdexcept>

namespace zv {

// A run-time error while loading or querying a catalog; the load reports it as a whole.
class CatalogError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A load that would unpack more than its limits allow (memory or disk); the message says
// which limit, in words for the user.
class UnpackLimitError : public CatalogError {
  public:
    using CatalogError::CatalogError;
};

} // namespace zv
