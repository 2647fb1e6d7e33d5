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
namespace {

int32_t BlockId(xmlNodePtr element) {
    return Int32Value(GetAttribute(element, "ID"));
}
bool BlockCompressed(xmlNodePtr element) {
    return IsTrue(GetAttribute(element, "COMPRESSED"));
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Refuses a write of `size` bytes into `dir` that would leave less than the reserve free.
// A file system that cannot say goes on to the write, which fails by itself when full.
void CheckFreeSpace(const std::string& dir, const std::string& name, int64_t size) {
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) != 0)
        return;
    const auto available = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    const auto needed = static_cast<unsigned long long>(size + load_limits::kFreeSpaceReserve);
    if (available < needed) {
        throw UnpackLimitError("Not enough free disk space to extract '" + name + "' (" +
                               std::to_string(size / 1024 + 1) + " KB) into " + dir + ".");
    }
}

} // namespace

bool CExplorerPricelist::SupportExists(const std::string& key) const {
    return supports_.Contains(key);
}

bool CExplorerPricelist::ProcTempFile(const CSupport& support) {
    ::unlink(support.FullPath().c_str()); // a missing file is fine
    return true;
}

void CExplorerPricelist::ExtractBlock(const std::string& path, int32_t id, bool compressed,
                                      const ContainerReader& reader) {
    auto found = extracted_.find({id, compressed});
    struct stat source {};
    if (found != extracted_.end() && ::lstat(found->second.path.c_str(), &source) == 0 &&
        S_ISREG(source.st_mode) && source.st_dev == found->second.device &&
        source.st_ino == found->second.inode) {
        struct stat target {};
        bool targetExists = ::lstat(path.c_str(), &target) == 0;
        if (targetExists && SameFile(source, target))
            return; // the same name again, or another spelling of it
        if (targetExists && ::unlink(path.c_str()) != 0)
            throw std::runtime_error("cannot replace " + path + ": " + std::strerror(errno));
        if (::link(found->second.path.c_str(), path.c_str()) == 0)
            return;
        // No link here (a file system without them, or too many links to one file): a copy.
    }
    std::string bytes = reader.ReadItemBytesById(id, compressed);
    CheckFreeSpace(supportDir_, path, static_cast<int64_t>(bytes.size()));
    WriteNewFile(path, bytes);
    struct stat written {};
    if (::lstat(path.c_str(), &written) == 0) {
        extracted_[{id, compressed}] = {path, static_cast<uint64_t>(written.st_dev),
                                        static_cast<uint64_t>(written.st_ino)};
    }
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

void CExplorerPricelist::HandleSupport(xmlNodePtr support, const ContainerReader& reader) {
    for (xmlNodePtr item : ChildElements(support)) {
        CSupport entry;
        entry.SetKey(AttributeText(item, "SRC"));
        entry.SetTypeName(NodeName(item));
        std::string type = UpperAscii(entry.TypeName());
        if (type == "XSL") {
            entry.SetXSL(
                ParseStylesheet(reader.ReadItemById(BlockId(item), BlockCompressed(item))));
        } else if (type == "FILE") {
            entry.SetOriginalPath(entry.Key());
            entry.SetFullPath(SupportFilePath(entry.Key()));
            ExtractBlock(entry.FullPath(), BlockId(item), BlockCompressed(item), reader);
        }
        std::string key = entry.Key();
        if (SupportExists(key))
            AddError("Duplicate support item '" + key + "'");
        else
            supports_.Add(key, std::move(entry));
    }
}

void CExplorerPricelist::HandleViews(xmlNodePtr views, const ContainerReader& reader) {
    for (xmlNodePtr view : ChildElements(views))
        AddView(view, reader);
}

void CExplorerPricelist::AddView(xmlNodePtr element, const ContainerReader& reader) {
    CView view;
    std::optional<std::string> name = GetAttribute(element, "NAME");
    if (!name)
        throw CatalogError("view without a name");
    view.SetName(*name);
    view.SetDisplay(BooleanValue(GetAttribute(element, "DISPLAY")));
    view.SetDefaultDisplay(BooleanValue(GetAttribute(element, "DEFAULT")));
    view.SetUserData(IsTrue(GetAttribute(element, "USER")));
    for (xmlNodePtr child : ChildElements(element)) {
        if (UpperAscii(NodeName(child)) != "XSL")
            continue;
        if (auto sheet =
                ParseStylesheet(reader.ReadItemById(BlockId(child), BlockCompressed(child))))
            view.StyleSheets().push_back(std::move(sheet));
    }
    if (view.StyleSheets().empty())
        return;
    if (!views_.Add(view.Name(), view))
        throw CatalogError("two views named " + view.Name());
}

bool CExplorerPricelist::HandleToc(xmlNodePtr toc, const ContainerReader& reader) {
    for (xmlNodePtr item : ChildElements(toc)) {
        if (UpperAscii(NodeName(item)) == "IMG") {
            std::string name = AttributeText(item, "SRC");
            ExtractBlock(SupportFilePath(name), BlockId(item), BlockCompressed(item), reader);
            treeImages_.push_back(name);
            continue;
        }
        auto sheet = ParseStylesheet(reader.ReadItemById(BlockId(item), BlockCompressed(item)));
        if (!sheet)
            continue;
        if (IsTrue(GetAttribute(item, "ROOT")))
            treeRootXsl_ = std::move(sheet);
        else
            treeXsls_.push_back(std::move(sheet));
    }
    if (!treeRootXsl_) {
        AddError("Couldn't load tree root doc");
        return false;
    }
    return true;
}

} // namespace zv
