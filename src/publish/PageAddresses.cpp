/*
 * Resolves the addresses written in catalog pages and reports what is wrong with each. Resolve
 * substitutes the page parameters and ignores empty and fragment-only addresses. It checks viewer
 * commands by kind, running navigation targets as XPath on the data and caching the result per
 * target. Addresses with a non-file scheme, or starting with "//", are external; the rest are
 * looked up as files within the catalog's readable folders. The target cache gives a resolver
 * state, so one resolver is not meant to be shared across threads.
 */
#include "publish/PageAddresses.h"

#include "catalog/CExplorerPricelist.h"
#include "catalog/KeyedCollection.h"
#include "catalog/SideDataFile.h"
#include "group/PathNames.h"
#include "platform/Files.h"
#include "platform/ReadScope.h"
#include "platform/Text.h"
#include "view/PageText.h"
#include "view/Parameters.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace zv {
namespace {

// XPath targets remembered at most: a catalog whose every page names other targets must not
// fill the memory with them.
constexpr size_t kRememberedTargets = 10000;

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Returns -1 for anything that is not a hexadecimal digit; upper and lower case both count.
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        // "a%20b" gives "a b": the '%' and both digits become one byte, and at skips past the
        // digits. A '%' without two hex digits after it, as in "100%", is kept as written.
        if (text[at] == '%' && at + 2 < text.size() && HexValue(text[at + 1]) >= 0 &&
            HexValue(text[at + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[at + 1]) * 16 + HexValue(text[at + 2]));
            at += 2;
        } else {
            out += text[at];
        }
    }
    return out;
}

// The relative name below `folder` of an absolute path, "" when it is not below it.
std::string Below(const std::string& folder, const std::string& path) {
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    // Folder "/c/s" and path "/c/s/img/a.png" give "img/a.png". The folder itself, or a path
    // beside it, gives "".
    return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : "";
}

} // namespace

bool HasUrlScheme(const std::string& address) {
    size_t at = 0;
    while (at < address.size() && (std::isalnum(static_cast<unsigned char>(address[at])) ||
                                   address[at] == '+' || address[at] == '-' || address[at] == '.'))
        ++at;
    return at >= 2 && at < address.size() && address[at] == ':' &&
           std::isalpha(static_cast<unsigned char>(address[0]));
}

AddressResolver::AddressResolver(const CExplorerPricelist& catalog, const CatalogObjects& objects)
    : catalog_(catalog), objects_(objects), folders_(catalog.ReadableFolders()) {
    // Files are found by their resolved paths; the folders are compared in the same form.
    for (std::string& folder : folders_) {
        // A folder that realpath cannot resolve keeps its written form.
        if (char* real = ::realpath(folder.c_str(), nullptr)) {
            folder = real;
            std::free(real);
        }
    }
}

ResolvedAddress AddressResolver::Resolve(const std::string& written) {
    ResolvedAddress resolved;
    // The viewer substitutes the whole page before anything follows a link in it.
    const std::string address = TrimBlanks(SubstitutePage(catalog_, written));
    // An address that is empty after substitution, or that only names a place in the page, gives a
    // result with no problems.
    if (address.empty() || address.front() == '#')
        return resolved;
    resolved.tbx = ParseTbxAddress(address);
    if (resolved.tbx.command != TbxCommand::NotTbx) {
        resolved.kind = ResolvedAddress::Kind::Tbx;
        switch (resolved.tbx.command) {
        case TbxCommand::Navigate:
            ResolveNavigate(resolved);
            break;
        case TbxCommand::View:
            if (catalog_.Views().Find(resolved.tbx.viewName) == nullptr)
                resolved.problems.push_back(
                    {"bad-view", false, "no view is named \"" + resolved.tbx.viewName + "\""});
            break;
        case TbxCommand::OpenCatalog:
            // The named catalog is looked for only in this catalog's own directory.
            if (!FileExists(DirectoryOfPath(catalog_.Path()) + resolved.tbx.catalogFile))
                resolved.problems.push_back(
                    {"missing-catalog", false,
                     "there is no catalog " + resolved.tbx.catalogFile + " beside this one"});
            break;
        case TbxCommand::Unknown:
            // The viewer answers it with "Feature not implemented.": perhaps meant, as a
            // page may be written for more than one program.
            resolved.problems.push_back(
                {"unknown-command", true, "the viewer has no such command: " + written});
            break;
        // Any other command is accepted without a check.
        default:
            break;
        }
        return resolved;
    }
    // "//host/path" keeps the page's own scheme: the web, for a page of the web.
    if ((HasUrlScheme(address) && !StartsWithIgnoringAsciiCase(address, "file:")) ||
        address.rfind("//", 0) == 0) {
        resolved.kind = ResolvedAddress::Kind::External;
        return resolved;
    }
    ResolveFile(address, resolved);
    return resolved;
}

void AddressResolver::ResolveNavigate(ResolvedAddress& resolved) {
    const TbxAddress& link = resolved.tbx;
    const SideDataRequest sideData =
        SideDataParameters(link.paramText.empty() ? ParamList{} : SplitText(link.paramText, "&"));
    // Side-data parameters come from the '&'-separated parameter text. A requested side-data file
    // that is missing is reported even when the target itself is fine.
    if (sideData.Asked() && !SideDataExists(sideData.path, folders_))
        resolved.problems.push_back(
            {"missing-side-data", false, "the side-data file " + sideData.path + " is not there"});
    if (TrimBlanks(link.target).empty()) {
        resolved.problems.push_back({"malformed-link", false, "the link names no object"});
        return;
    }
    // Results are cached by the target text as written, so pages that link the same target query
    // the data only once.
    auto known = targets_.find(link.target);
    if (known == targets_.end()) {
        Selected selected;
        try {
            for (xmlNodePtr node : catalog_.Query(NavigateXPath(link.target))) {
                // Selected nodes that are not elements are not counted.
                if (node->type != XML_ELEMENT_NODE)
                    continue;
                ++selected.elements;
                // Each selected element counts once toward elements even when it has no owning
                // object, and owners are listed without removing repeats.
                if (std::optional<size_t> owner = objects_.OwnerOf(node))
                    selected.objects.push_back(*owner);
            }
        } catch (const std::exception& e) {
            selected.error = e.what();
        }
        // At the limit the whole cache is emptied before the new target goes in, so it never holds
        // more than kRememberedTargets entries.
        if (targets_.size() >= kRememberedTargets)
            targets_.clear();
        known = targets_.emplace(link.target, std::move(selected)).first;
    }
    const Selected& selected = known->second;
    resolved.objects = selected.objects;
    // Exactly one selected element is the only case with no problem. More than one still works, as
    // a pick list, so it is only a warning.
    if (!selected.error.empty())
        resolved.problems.push_back({"malformed-link", false,
                                     "the target " + link.target +
                                         " is not an XPath the "
                                         "viewer can use: " +
                                         selected.error});
    else if (selected.elements == 0)
        resolved.problems.push_back(
            {"broken-link", false, "the target " + link.target + " selects no object"});
    else if (selected.elements > 1)
        resolved.problems.push_back({"ambiguous-link", true,
                                     "the target " + link.target + " selects " +
                                         std::to_string(selected.elements) +
                                         " objects: the reader gets a pick list"});
}

void AddressResolver::ResolveFile(const std::string& address, ResolvedAddress& resolved) {
    resolved.kind = ResolvedAddress::Kind::File;
    std::string path = address;
    if (StartsWithIgnoringAsciiCase(path, "file://"))
        path = path.substr(7);
    // Cuts at the first '?' or '#', whichever comes first; with neither, min gives npos and the
    // whole path stays. Cutting before decoding keeps an encoded "%3F" as part of the file name.
    path = path.substr(0, std::min(path.find('?'), path.find('#')));
    path = PercentDecoded(path);
    std::replace(path.begin(), path.end(), '\\', '/');
    std::vector<std::string> candidates;
    if (!path.empty() && path.front() == '/') {
        candidates.push_back(path);
    } else {
        // Relative names are read from the support files first, as the page is shown from
        // there, then from the catalog's folder.
        candidates.push_back(catalog_.SupportDir() + "/" + path);
        // folders_.front() serves as the catalog's folder here, so at least one readable folder is
        // required.
        candidates.push_back(folders_.front() + "/" + path);
    }
    for (const std::string& candidate : candidates) {
        // The first candidate that ScopedFile accepts within the readable folders wins, and the
        // path it returns is the one stored.
        if (std::optional<std::string> file = ScopedFile(candidate, folders_)) {
            resolved.file = *file;
            break;
        }
    }
    if (resolved.file.empty()) {
        resolved.problems.push_back(
            {"missing-file", false,
             "the page refers to " + address +
                 ", which is neither a file of the catalog nor one beside it"});
        return;
    }
    // The last readable folder is treated as the support folder: a file below it is named relative
    // to it and marked as a support file. Any other file is named relative to the first folder,
    // which gives "" for a file below neither.
    std::string inSupport = Below(folders_.back(), resolved.file);
    if (!inSupport.empty()) {
        resolved.relativeName = inSupport;
        resolved.supportFile = true;
    } else {
        resolved.relativeName = Below(folders_.front(), resolved.file);
    }
}

} // namespace zv
