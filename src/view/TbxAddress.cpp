#include "view/TbxAddress.h"

#include "catalog/IsTrue.h"
#include "catalog/KeyedCollection.h"
#include "platform/Text.h"
#include "view/PageText.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace zv {
namespace {

const std::string kScheme = "TBX://";

void RemoveTrailingSlash(std::string& text) {
    if (!text.empty() && text.back() == '/')
        text.pop_back();
}

// Whether the address has `command` right after the scheme.
bool IsCommand(const std::string& address, const std::string& command) {
    // "TBX://" loses its last slash before this: shorter than the scheme, it names nothing.
    return address.size() >= kScheme.size() &&
           StartsWithIgnoringAsciiCase(std::string_view(address).substr(kScheme.size()), command);
}

// The text from 1-based position `position` on (empty when the text is shorter).
std::string From(const std::string& text, size_t position) {
    return text.size() >= position ? text.substr(position - 1) : "";
}

// The text before the first "?" and the text between it and the next one.
std::pair<std::string, std::string> SplitQuery(const std::string& address) {
    std::vector<std::string> pieces = SplitText(address, "?");
    std::string first = pieces[0];
    RemoveTrailingSlash(first);
    return {first, pieces.size() > 1 ? pieces[1] : ""};
}

void ReadOpenCatalog(TbxAddress& parsed) {
    std::string file = From(parsed.address, 19);
    if (!file.empty() && file.front() == '/')
        file.erase(0, 1);
    const std::string marker = "/default.asp?";
    const size_t at = FoldKey(file).find(marker);
    if (at != std::string::npos) {
        parsed.pageCommand = file.substr(at + marker.size());
        file = file.substr(0, at);
    }
    if (!EndsWithIgnoringAsciiCase(file, ".TBE"))
        file += ".tbe";
    // Catalogs are written on Windows: their folder separator is read as ours.
    std::replace(file.begin(), file.end(), '\\', '/');
    parsed.catalogFile = file;
}

} // namespace

TbxAddress ParseTbxAddress(const std::string& url) {
    TbxAddress parsed;
    parsed.address = ReplaceNoCase(url, "%20", " ");
    if (!StartsWithIgnoringAsciiCase(parsed.address, kScheme))
        return parsed;
    RemoveTrailingSlash(parsed.address);
    const std::string& address = parsed.address;
    if (IsCommand(address, "NAVIGATE")) {
        parsed.command = TbxCommand::Navigate;
        auto [first, params] = SplitQuery(address);
        parsed.target = From(first, 16);
        parsed.paramText = params;
    } else if (IsCommand(address, "OPENCATALOG")) {
        parsed.command = TbxCommand::OpenCatalog;
        ReadOpenCatalog(parsed);
    } else if (IsCommand(address, "TREE")) {
        parsed.command = TbxCommand::Tree;
        parsed.showTree = EndsWithIgnoringAsciiCase(address, "=1");
    } else if (IsCommand(address, "VIEW")) {
        parsed.command = TbxCommand::View;
        // Only a second "?" ends the parameters: more than one leaves none.
        std::vector<std::string> pieces = SplitText(address, "?");
        std::string first = pieces[0];
        RemoveTrailingSlash(first);
        parsed.viewName = From(first, 12);
        parsed.paramText = pieces.size() == 2 ? pieces[1] : "";
    } else if (IsCommand(address, "SAVEAS")) {
        parsed.command = TbxCommand::SaveAs;
        parsed.saveAsText = From(address, 14);
    } else if (IsCommand(address, "OPEN")) {
        parsed.command = TbxCommand::OpenUserData;
    } else if (IsCommand(address, "PRINT")) {
        parsed.command = TbxCommand::Print;
    } else {
        parsed.command = TbxCommand::Unknown;
    }
    return parsed;
}

std::string NavigateXPath(const std::string& target) {
    return NumericValue(target) ? "//*[@OBJECTID=" + target + "]" : target;
}

} // namespace zv
