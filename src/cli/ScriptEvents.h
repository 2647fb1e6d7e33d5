#pragma once

#include "cli/Json.h"

#include <ostream>

namespace zv::cli {

// Where a script session prints its events: one JSON object a line, flushed at once so
// that a reader sees each effect as it happens.
class ScriptEvents {
  public:
    explicit ScriptEvents(std::ostream& out) : out_(out) {}

    void Print(const JsonObject& event) { out_ << event.Text() << '\n' << std::flush; }
    static JsonObject Event(const char* name) { return std::move(JsonObject().Add("event", name)); }

  private:
    std::ostream& out_;
};

} // namespace zv::cli
