// Support files, views and the tree's stylesheets and images of a catalog.
#include "catalog/CExplorerPricelist.h"

#include "catalog/CatalogError.h"
#include "catalog/ContainerReader.h"
#include "catalog/IsTrue.h"
#include "catalog/LoadLimits.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zv {

bool CExplorerPricelist::SupportExists(const std::string& key) const {
    return supports_.Contains(key);
}

bool CExplorerPricelist::ProcTempFile(const CSupport& support) {
    ::unlink(support.FullPath().c_str()); // a missing file is fine
    return true;
}

std::string CExplorerPricelist::SupportFilePath(const std::string& name) const {
    // Names were written on Windows: "\" separates folders.
    std::string relative = name;
    for (char& c : relative) {
        if (c == '\\')
            c = '/';
    }
    if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string::npos)
        throw CatalogError("support name outside the support directory: " + name);
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        if (relative.compare(start, end - start, "..") == 0 && end - start == 2)
            throw CatalogError("support name outside the support directory: " + name);
        start = end + 1;
    }
    return supportDir_ + "/" + relative;
}

const CView* CExplorerPricelist::OpeningView() const {
    for (const auto& entry : views_) {
        if (entry.second.DefaultDisplay())
            return &entry.second;
    }
    return nullptr;
}

std::vector<std::string> CExplorerPricelist::ReadableFolders() const {
    const size_t slash = path_.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash);
    if (folder.empty())
        folder = "/";
    return {folder, supportDir_};
}

std::shared_ptr<XslTemplate> CExplorerPricelist::ParseStylesheet(const std::string& text) const {
    auto document = NewParser();
    if (!document->LoadXml(text))
        return nullptr;
    auto stylesheet = std::make_shared<XslTemplate>(std::move(document));
    // document() may read files beside the catalog and its extracted support files.
    stylesheet->SetReadableFolders(ReadableFolders());
    return stylesheet;
}

} // namespace zv
