#pragma once

#include "cli/Json.h"

#include <ostream>

namespace zv::cli {

// Where a script session prints its events: one JSON object a line, flushed at once so
// that a reader sees each effect as it happens. Every event's first field is "event".
class ScriptEvents {
  public:
    explicit ScriptEvents(std::ostream& out) : out_(out) {}

    void Print(const Json& event) { out_ << JsonText(event) << '\n' << std::flush; }

  private:
    std::ostream& out_;
};

} // namespace zv::cli
