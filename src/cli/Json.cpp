/*
 * Builds JSON text by hand. Strings are escaped byte by byte, keeping valid UTF-8 and replacing
 * stray bytes, and JsonObject appends fields as name and value pairs into one text buffer. Arrays
 * are joined from already-encoded elements.
 */
#include "cli/Json.h"

#include <cstdio>

namespace zv::cli {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    // A lead byte below 0xC2 covers continuation bytes and the two lead bytes that could only
    // start an overlong pair; 0xF5 and above are rejected too. For example, C3 A9 gives length 2.
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    // A sequence cut off by the end of the text counts as invalid.
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        // Every following byte must have the form 10xxxxxx, or the sequence is rejected.
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            // An invalid byte becomes the UTF-8 encoding of U+FFFD. Only one byte is skipped, so
            // the next byte is tried as a fresh start; for example, FF then "a" gives the
            // replacement character followed by "a".
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out + "\"";
}

void JsonObject::Name(std::string_view name) {
    // A comma goes before the name only when text_ is already longer than one character.
    if (text_.size() > 1)
        text_ += ",";
    text_ += JsonString(name);
    text_ += ":";
}

JsonObject& JsonObject::Add(std::string_view name, std::string_view text) {
    Name(name);
    text_ += JsonString(text);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view name, bool value) {
    Name(name);
    text_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Add(std::string_view name, long long value) {
    Name(name);
    text_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::AddNull(std::string_view name) {
    Name(name);
    text_ += "null";
    return *this;
}

// The value is appended exactly as given, so the caller must pass text that is already valid JSON.
JsonObject& JsonObject::AddRaw(std::string_view name, std::string_view json) {
    Name(name);
    text_ += json;
    return *this;
}

// Each text is quoted with JsonString and then joined with JsonArray; an empty vector gives [].
JsonObject& JsonObject::Add(std::string_view name, const std::vector<std::string>& texts) {
    std::vector<std::string> elements;
    elements.reserve(texts.size());
    for (const std::string& t : texts)
        elements.push_back(JsonString(t));
    return AddRaw(name, JsonArray(elements));
}

// The elements must already be JSON text; they are joined with commas only, so an empty vector
// gives [].
std::string JsonArray(const std::vector<std::string>& elementsJson) {
    std::string out = "[";
    for (size_t i = 0; i < elementsJson.size(); ++i) {
        if (i > 0)
            out += ",";
        out += elementsJson[i];
    }
    return out + "]";
}

} // namespace zv::cli
