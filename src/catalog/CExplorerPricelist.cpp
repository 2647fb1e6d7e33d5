/*
 * Holds one opened catalog: its data, search and user documents, a support directory and the
 * load's error text. Load checks the file, makes a fresh user document and support directory,
 * hands the container to CatalogLoader, then loads any fragments. Select answers simple object
 * paths from a lazily built ObjectIndex and passes other XPath to libxml2; DataSubtreeAdded and
 * DataSubtreeRemoving keep that index in step with the data tree.
 */
#include "catalog/CExplorerPricelist.h"

#include "catalog/CatalogError.h"
#include "catalog/CatalogLoader.h"
#include "catalog/ContainerReader.h"
#include "catalog/Globals.h"
#include "catalog/IsTrue.h"
#include "catalog/NewUniqueId.h"
#include "catalog/ObjectIndex.h"
#include "catalog/ObjectPath.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/PrivateTempDir.h"

#include <cstdlib>

namespace zv {
namespace {

const char* const kUnexpected = "An unexpected error occurred.";

std::string SystemTempPath() {
    const char* base = std::getenv("TMPDIR");
    std::string path(base != nullptr && *base != '\0' ? base : "/tmp");
    // Trailing slashes go, "/var/tmp//" becoming "/var/tmp", while a lone "/" stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

CExplorerPricelist::CExplorerPricelist()
    : dataFile_(NewParser()), searchXml_(NewParser()), userData_(NewParser()),
      supportDir_(SystemTempPath()) {}

CExplorerPricelist::~CExplorerPricelist() {
    // The index goes before the data parser whose document it was built from.
    objects_.reset();
    dataFile_.reset();
    if (ownsSupportDir_)
        RemoveTree(supportDir_);
}

void CExplorerPricelist::Close() {
    lifetime_.reset();
    if (ownsSupportDir_)
        RemoveTree(supportDir_);
    ownsSupportDir_ = false;
}

void CExplorerPricelist::UpdateGlobals(const std::string& query) {
    MergeGlobals(globals_, query);
}

std::string CExplorerPricelist::ApplyGlobalParams(const std::string& text) const {
    return ApplyGlobals(globals_, text);
}

void CExplorerPricelist::StoreContent(const std::string& content, const std::string& key) {
    // Removing first lets a second store under the same key replace the content.
    contentNodes_.Remove(key);
    contentNodes_.Add(key, content);
}

ObjectIndex& CExplorerPricelist::Objects() const {
    // Built on first use from the data document's root; later subtree changes reach it through
    // DataSubtreeAdded and DataSubtreeRemoving.
    if (!objects_)
        objects_ = std::make_unique<ObjectIndex>(dataFile_->DocumentElement());
    return *objects_;
}

std::vector<xmlNodePtr> CExplorerPricelist::Select(const std::string& xpath, bool firstOnly) const {
    // The tree asks for objects by id on every click; libxml2 would scan the whole document.
    if (!dataFile_->Empty()) {
        if (std::optional<ObjectPath> path = ObjectPath::Parse(xpath))
            return path->Select(Objects(), dataFile_->Handle(), firstOnly);
    }
    // This path ignores firstOnly; SingleNode then takes the first node.
    return dataFile_->SelectNodes(xpath);
}

std::vector<xmlNodePtr> CExplorerPricelist::Query(const std::string& xpath) const {
    return Select(xpath, false);
}

xmlNodePtr CExplorerPricelist::SingleNode(const std::string& xpath) const {
    std::vector<xmlNodePtr> nodes = Select(xpath, true);
    return nodes.empty() ? nullptr : nodes.front();
}

void CExplorerPricelist::DataSubtreeAdded(xmlNodePtr top) {
    ForgetDocumentOrder(top);
    // Before the index exists nothing needs telling: the first Objects call builds it from the
    // whole tree, this subtree included.
    if (objects_)
        objects_->Add(top);
}

void CExplorerPricelist::DataSubtreeRemoving(xmlNodePtr top) {
    if (objects_)
        objects_->Remove(top);
}

bool CExplorerPricelist::ValidateHead(const std::string& head) {
    return ContainerReader::ValidateHead(head);
}

bool CExplorerPricelist::IsTrue(const std::optional<std::string>& value) {
    return zv::IsTrue(value);
}

void CExplorerPricelist::AddError(const std::string& message) {
    if (!errorText_.empty())
        errorText_ += "\r\n";
    errorText_ += message;
}

bool CExplorerPricelist::Load(const std::string& path, const std::string& tempDir) {
    if (!FileExists(path)) {
        AddError("File doesn't exist");
        return false;
    }
    searchable_ = false;
    path_ = path;
    // However the load ends, no thread goes on parsing fragments for it.
    struct StopParsing {
        std::unique_ptr<FragmentParsing>& parsing;
        ~StopParsing() { parsing.reset(); }
    } stopParsing{parsing_};
    try {
        userData_ = NewParser();
        userData_->LoadXml("<USER></USER>");

        supportDir_ = tempDir;
        if (supportDir_.empty() || supportDir_.back() != '/')
            supportDir_ += '/';
        // With tempDir "/tmp" this gives "/tmp/TMP" followed by a new unique id.
        supportDir_ += "TMP" + NewUniqueId();
        MakePrivateDirectory(supportDir_);
        // Ownership is taken only once the directory exists, so a failure to make it leaves
        // nothing for Close or the destructor to remove.
        ownsSupportDir_ = true;

        if (!CatalogLoader(*this).LoadContainer(path))
            return false;

        xmlNodePtr root = dataFile_->DocumentElement();
        if (root == nullptr)
            throw CatalogError("the catalog has no data document");
        // A new unique id and the root's OBJECTID attribute, each followed by a colon.
        key_ = NewUniqueId() + ":" + AttributeText(root, "OBJECTID") + ":";

        if (!fragments_.empty())
            return LoadAllFragments();
        return true;
    } catch (const UnpackLimitError& e) {
        // What this load has written may be large: it goes now, not when the catalog does.
        RemoveTree(supportDir_);
        ownsSupportDir_ = false;
        loadCause_ = e.what();
        AddError(kUnexpected);
        // Unlike the general case below, the person sees both the fixed message and the cause.
        AddError(e.what());
        return false;
    } catch (const std::exception& e) {
        // The person reads the load's message; the cause stays for the diagnostic.
        loadCause_ = e.what();
        if (errorText_.empty())
            AddError(kUnexpected);
        return false;
    }
}

} // namespace zv
