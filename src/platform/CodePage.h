#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zv {

// A single-byte code page: catalog blocks are text in the publisher's ANSI code page, one
// character per byte. The default is windows-1252; ZAVIZEDU_CODEPAGE (an iconv name such as
// CP1250) overrides it.
class AnsiCodePage {
  public:
    static const AnsiCodePage& Default();
    explicit AnsiCodePage(const std::string& name);

    const std::string& Name() const { return name_; }
    std::string ToUtf8(std::string_view bytes) const;
    // Same; plain ASCII (the usual case for large data blocks) is handed back without a copy.
    std::string ToUtf8(std::string&& bytes) const;
    // The reverse; characters the code page cannot hold come back as false.
    bool FromUtf8(std::string_view text, std::string& bytes) const;

  private:
    std::string name_;
    std::array<std::string, 256> utf8_; // UTF-8 form of each byte value
};

} // namespace zv
