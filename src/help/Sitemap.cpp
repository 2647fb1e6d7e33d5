#include "help/Sitemap.h"

#include "help/HtmlReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zv {
namespace {

bool Named(const char* name, const char* wanted) {
    return std::strcmp(name, wanted) == 0;
}

bool SameText(const char* text, const char* wanted) {
    for (; *text != '\0' && *wanted != '\0'; ++text, ++wanted) {
        const char c = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
        if (c != *wanted)
            return false;
    }
    return *text == '\0' && *wanted == '\0';
}

// One line of plain text: control characters and runs of blanks become one blank, the ends
// are trimmed and the length is bounded.
std::string OneLine(const char* text) {
    std::string line;
    for (const char* at = text; *at != '\0' && line.size() < kLongestSitemapName; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        if (c <= 0x20 || c == 0x7f) {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
            continue;
        }
        line += static_cast<char>(c);
    }
    // A cut may fall inside a character: drop its leading bytes.
    if (line.size() >= kLongestSitemapName) {
        size_t end = line.size();
        while (end > 0 && (static_cast<unsigned char>(line[end - 1]) & 0xc0) == 0x80)
            --end;
        if (end > 0 && static_cast<unsigned char>(line[end - 1]) >= 0xc0)
            line.resize(end - 1);
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

class SitemapHandler : public HtmlHandler {
  public:
    explicit SitemapHandler(Sitemap& sitemap) : sitemap_(sitemap) {}

    void Start(const char* name, const char* const* attributes) override {
        if (Named(name, "ul") || Named(name, "ol")) {
            Flush();
            // A list holds the entries under the last one; a list opened with no entry
            // since the one around it is not a level of its own.
            const int around = lists_.empty() ? -1 : lists_.back();
            lists_.push_back(std::min(around, last_) + 1);
        } else if (Named(name, "object")) {
            Flush();
            const char* type = Attribute(attributes, "type");
            if (type != nullptr && SameText(type, "text/sitemap")) {
                open_ = true;
                entry_ = SitemapEntry();
            }
        } else if (Named(name, "param") && open_) {
            const char* key = Attribute(attributes, "name");
            const char* value = Attribute(attributes, "value");
            if (key == nullptr || value == nullptr)
                return;
            // An index entry may name several pages; the first stands for it.
            if (SameText(key, "name") && entry_.name.empty())
                entry_.name = OneLine(value);
            else if (SameText(key, "local") && entry_.local.empty())
                entry_.local = std::string(value, std::min(std::strlen(value), size_t{2048}));
        }
    }

    void End(const char* name) override {
        if (Named(name, "object") || Named(name, "li")) {
            Flush();
        } else if (Named(name, "ul") || Named(name, "ol")) {
            Flush();
            if (!lists_.empty())
                lists_.pop_back();
        }
    }

    void Text(const char*, size_t) override {}

    // An object left open at the end of the file still counts.
    void Flush() {
        if (!open_)
            return;
        open_ = false;
        if (entry_.name.empty() && entry_.local.empty())
            return;
        if (sitemap_.entries.size() >= kMostSitemapEntries) {
            sitemap_.cut = true;
            done = true;
            return;
        }
        last_ = lists_.empty() ? 0 : lists_.back();
        entry_.depth = std::min(last_, kDeepestSitemapEntry);
        sitemap_.entries.push_back(std::move(entry_));
    }

  private:
    Sitemap& sitemap_;
    std::vector<int> lists_; // the depth of the entries in each list open, innermost last
    int last_ = -1;          // the depth of the last entry, before the bound on depth
    bool open_ = false;
    SitemapEntry entry_;
};

} // namespace

Sitemap ReadSitemap(const std::string& bytes, const std::string& fallback) {
    Sitemap sitemap;
    if (bytes.size() > kLargestSitemap) {
        sitemap.tooLarge = true;
        return sitemap;
    }
    SitemapHandler handler(sitemap);
    ReadHtml(bytes, fallback, handler);
    if (!handler.done)
        handler.Flush();
    return sitemap;
}

} // namespace zv
