/*
 * Converts between one single-byte code page and UTF-8 through a 256-entry table that the
 * constructor fills by asking iconv for each byte alone. Default builds one shared page on first
 * use, named by ZAVIZEDU_CODEPAGE or else CP1252. ToUtf8 copies bytes below 0x80 and replaces the
 * others with their table entry; FromUtf8 inverts the table for bytes 0x80 and up.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace zv {
namespace {

// Called only with byte values, so at most two bytes result: 0xE9 gives C3 A9.
std::string Utf8Of(unsigned codePoint) {
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

} // namespace

const AnsiCodePage& AnsiCodePage::Default() {
    // The environment is read once; every later call returns the same page.
    static const AnsiCodePage page([] {
        const char* name = std::getenv("ZAVIZEDU_CODEPAGE");
        return std::string(name != nullptr && *name != '\0' ? name : "CP1252");
    }());
    return page;
}

AnsiCodePage::AnsiCodePage(const std::string& name) : name_(name) {
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("unknown code page " + name);
    for (unsigned byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char out[8];
        char* inPtr = &in;
        char* outPtr = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        // Resetting the state first keeps a failed byte from affecting the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            // Bytes the code page leaves undefined map to the code point of the same value,
            // as the Windows conversion does.
            utf8_[byte] = Utf8Of(byte);
        } else {
            utf8_[byte].assign(out, outPtr);
        }
    }
    iconv_close(cd);
}

std::string AnsiCodePage::ToUtf8(std::string_view bytes) const {
    std::string text;
    // One-eighth extra room for bytes that grow into two or three.
    text.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char byte : bytes) {
        if (byte < 0x80)
            text += static_cast<char>(byte);
        else
            text += utf8_[byte];
    }
    return text;
}

std::string AnsiCodePage::ToUtf8(std::string&& bytes) const {
    // Catalog text is mostly plain ASCII: looked at eight bytes at a time, it is handed on
    // as it is.
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    const char* data = bytes.data();
    const size_t size = bytes.size();
    size_t i = 0;
    // Any byte of 0x80 or more sets a high bit in its word: "caf\xe9 bar" fails the mask in its
    // first word.
    for (; i + sizeof(uint64_t) <= size; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if ((word & kHighBits) != 0)
            return ToUtf8(std::string_view(bytes));
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return ToUtf8(std::string_view(bytes));
    }
    return std::move(bytes);
}

bool AnsiCodePage::FromUtf8(std::string_view text, std::string& bytes) const {
    // Built on every call; when two bytes share a form, emplace keeps the lower byte.
    std::unordered_map<std::string, char> reverse;
    for (unsigned byte = 0x80; byte < 256; ++byte)
        reverse.emplace(utf8_[byte], static_cast<char>(byte));
    bytes.clear();
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            bytes += static_cast<char>(lead);
            ++i;
            continue;
        }
        // A stray continuation byte counts as a two-byte lead; the lookup then fails and the
        // result is false.
        size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        auto it = reverse.find(std::string(text.substr(i, len)));
        if (it == reverse.end())
            return false;
        bytes += it->second;
        i += len;
    }
    return true;
}

} // namespace zv
