#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv::cli {

// A JSON string literal for UTF-8 text (invalid bytes become U+FFFD).
std::string JsonString(std::string_view text);

// Builds one JSON object with fields in the order they are added.
class JsonObject {
  public:
    JsonObject& Add(std::string_view name, std::string_view text);
    JsonObject& Add(std::string_view name, const char* text) {
        return Add(name, std::string_view(text));
    }
    JsonObject& Add(std::string_view name, bool value);
    JsonObject& Add(std::string_view name, long long value);
    JsonObject& Add(std::string_view name, int value) {
        return Add(name, static_cast<long long>(value));
    }
    JsonObject& AddNull(std::string_view name);
    JsonObject& AddRaw(std::string_view name, std::string_view json);
    JsonObject& Add(std::string_view name, const std::vector<std::string>& texts);
    std::string Text() const { return text_ + "}"; }

  private:
    void Name(std::string_view name);
    std::string text_ = "{";
};

std::string JsonArray(const std::vector<std::string>& elementsJson);

} // namespace zv::cli
