/*
 * Text rewrites for rendered pages and their meta tags: case-blind replacement, catalog path
 * substitution, refresh detection and script-literal escaping. Searches run on FoldKey copies
 * while pieces are cut from the original, so they rely on folding keeping every position in place.
 */
#include "view/PageText.h"

#include "catalog/CExplorerPricelist.h"
#include "catalog/KeyedCollection.h"
#include "group/PathNames.h"

#include <cctype>
#include <cstdlib>
namespace zv {

std::string ReplaceNoCase(const std::string& text, const std::string& from, const std::string& to) {
    if (from.empty())
        return text;
    const std::string foldedText = FoldKey(text);
    const std::string foldedFrom = FoldKey(from);
    std::string result;
    size_t start = 0;
    size_t found;
    while ((found = foldedText.find(foldedFrom, start)) != std::string::npos) {
        result.append(text, start, found - start);
        result += to;
        start = found + from.size();
    }
    // A match at 0 moves start past it, so start is still 0 only when nothing matched, and the
    // text comes back unchanged.
    if (start == 0)
        return text;
    result.append(text, start, std::string::npos);
    return result;
}

std::string SubstitutePage(const CExplorerPricelist& catalog, std::string html) {
    for (const auto& entry : catalog.Supports())
        html = ReplaceNoCase(html, entry.second.OriginalPath(), entry.second.FullPath());
    const std::string directory = DirectoryOfPath(catalog.Path());
    std::string scriptDirectory;
    // Each backslash is doubled so the folder survives inside a script string: C:\cat becomes
    // C:\\cat.
    for (char c : directory) {
        scriptDirectory += c;
        if (c == '\\')
            scriptDirectory += c;
    }
    // jsDATAFILEDIR is replaced first because it contains DATAFILEDIR, which would otherwise leave
    // "js" followed by the plain folder.
    html = ReplaceNoCase(html, "jsDATAFILEDIR", scriptDirectory);
    html = ReplaceNoCase(html, "DATAFILEDIR", directory);
    return ReplaceNoCase(html, "blank.asp", "about:blank");
}

bool IsRefreshMeta(const std::string& markup) {
    const std::string folded = FoldKey(markup);
    return folded.find("http-equiv=\"refresh\"") != std::string::npos ||
           folded.find("http-equiv=refresh") != std::string::npos;
}

std::optional<double> RefreshSeconds(const std::string& markup) {
    const std::string folded = FoldKey(markup);
    size_t at = folded.find("content=");
    if (at == std::string::npos)
        return std::nullopt;
    // 8 is the length of "content=", so at now points just after it.
    at += 8;
    while (at < folded.size() && (folded[at] == '"' || folded[at] == '\'' || folded[at] == ' '))
        ++at;
    size_t end = at;
    while (end < folded.size() &&
           (std::isdigit(static_cast<unsigned char>(folded[end])) || folded[end] == '.'))
        ++end;
    if (end == at)
        return std::nullopt;
    // The number runs to the first character that is neither a digit nor a dot: content="5; url=x"
    // gives 5, and strtod reads "1.2.3" as 1.2.
    return std::strtod(folded.substr(at, end - at).c_str(), nullptr);
}

std::vector<std::string> MetaTags(const std::string& html) {
    std::vector<std::string> tags;
    const std::string folded = FoldKey(html);
    size_t start = 0;
    while ((start = folded.find("<meta", start)) != std::string::npos) {
        size_t end = folded.find('>', start);
        // A tag with no closing '>' runs to the end of the page.
        if (end == std::string::npos)
            end = folded.size() - 1;
        tags.push_back(html.substr(start, end - start + 1));
        start = end + 1;
    }
    return tags;
}

std::string ScriptStringBody(const std::string& text) {
    std::string body;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '\\':
            body += "\\\\";
            break;
        case '\'':
            body += "\\'";
            break;
        case '\n':
            body += "\\n";
            break;
        case '\r':
            body += "\\r";
            break;
        default:
            // U+2028 and U+2029 end a line inside a script literal.
            if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
                body += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                body += c;
            }
        }
    }
    return body;
}

} // namespace zv
