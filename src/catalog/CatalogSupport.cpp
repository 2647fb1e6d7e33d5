// Support files, views and the tree's stylesheets and images of a catalog.
#include "catalog/CExplorerPricelist.h"

#include "catalog/CatalogError.h"
#include "catalog/ContainerReader.h"
#include "catalog/IsTrue.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

#include <unistd.h>

namespace zv {
namespace {

int32_t BlockId(xmlNodePtr element) {
    return Int32Value(GetAttribute(element, "ID"));
}
bool BlockCompressed(xmlNodePtr element) {
    return IsTrue(GetAttribute(element, "COMPRESSED"));
}

} // namespace

bool CExplorerPricelist::SupportExists(const std::string& key) const {
    return supports_.Contains(key);
}

bool CExplorerPricelist::ProcTempFile(const CSupport& support) {
    ::unlink(support.FullPath().c_str()); // a missing file is fine
    return true;
}

void CExplorerPricelist::SaveSupportFile(const CSupport& support, const std::string& bytes) {
    ProcTempFile(support);
    WriteNewFile(support.FullPath(), bytes);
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
            SaveSupportFile(entry, reader.ReadItemBytesById(BlockId(item), BlockCompressed(item)));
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
        std::string bytes = reader.ReadItemBytesById(BlockId(item), BlockCompressed(item));
        if (UpperAscii(NodeName(item)) == "IMG") {
            std::string name = AttributeText(item, "SRC");
            WriteNewFile(SupportFilePath(name), bytes);
            treeImages_.push_back(name);
            continue;
        }
        auto sheet = ParseStylesheet(AnsiCodePage::Default().ToUtf8(std::move(bytes)));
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
