#pragma once

#include "publish/CatalogObjects.h"
#include "view/TbxAddress.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace zv {

class CExplorerPricelist;

// What an address in a rendered page comes to, on the machine the catalog is on.
struct ResolvedAddress {
    enum class Kind {
        Nothing,  // empty, or only a fragment of the page itself
        External, // another scheme: web, mail, script, data
        Tbx,      // a TBX:// link (see `tbx`)
        File,     // a file the page reads or links to
    };
    struct Problem {
        std::string kind; // "broken-link", "ambiguous-link", "bad-view", ...
        bool warning = false;
        std::string text;
    };

    Kind kind = Kind::Nothing;
    TbxAddress tbx;
    // Navigate: the objects the elements the target selects belong to, in document order.
    std::vector<size_t> objects;
    // File: the file the viewer would read, empty when there is none it may read.
    std::string file;
    // File: the name relative to the catalog's folder or its support files, "/" between
    // folders, when it is one of those; empty otherwise.
    std::string relativeName;
    bool supportFile = false; // relativeName names one of the catalog's support files
    std::vector<Problem> problems;
};

// Resolves the addresses of one catalog's pages as the viewer would follow them: the
// address after the page's substitutions, TBX:// links by their grammar, files within what
// the catalog may read. One resolver serves one thread; it keeps the answers of XPath
// targets, which may each cost a walk of the whole document.
class AddressResolver {
  public:
    AddressResolver(const CExplorerPricelist& catalog, const CatalogObjects& objects);

    ResolvedAddress Resolve(const std::string& address);

  private:
    void ResolveNavigate(ResolvedAddress& resolved);
    void ResolveFile(const std::string& address, ResolvedAddress& resolved);

    const CExplorerPricelist& catalog_;
    const CatalogObjects& objects_;
    std::vector<std::string> folders_;
    struct Selected {
        std::vector<size_t> objects;
        size_t elements = 0;
        std::string error;
    };
    std::unordered_map<std::string, Selected> targets_;
};

// Whether the text starts with a URL scheme of two letters or more ("http:", "tbx:"): a
// single letter is a Windows drive.
bool HasUrlScheme(const std::string& address);

} // namespace zv
