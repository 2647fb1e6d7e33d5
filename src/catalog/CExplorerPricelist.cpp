#include "catalog/CExplorerPricelist.h"

#include "catalog/CatalogError.h"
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
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string UpperName(xmlNodePtr node) {
    return UpperAscii(NodeName(node));
}

} // namespace

CExplorerPricelist::CExplorerPricelist()
    : dataFile_(NewParser()), searchXml_(NewParser()), userData_(NewParser()),
      supportDir_(SystemTempPath()) {}

CExplorerPricelist::~CExplorerPricelist() {
    objects_.reset();
    dataFile_.reset();
    if (ownsSupportDir_)
        RemoveTree(supportDir_);
}

void CExplorerPricelist::UpdateGlobals(const std::string& query) {
    MergeGlobals(globals_, query);
}

std::string CExplorerPricelist::ApplyGlobalParams(const std::string& text) const {
    return ApplyGlobals(globals_, text);
}

void CExplorerPricelist::StoreContent(const std::string& content, const std::string& key) {
    contentNodes_.Remove(key);
    contentNodes_.Add(key, content);
}

ObjectIndex& CExplorerPricelist::Objects() const {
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
    try {
        userData_ = NewParser();
        userData_->LoadXml("<USER></USER>");

        supportDir_ = tempDir;
        if (supportDir_.empty() || supportDir_.back() != '/')
            supportDir_ += '/';
        supportDir_ += "TMP" + NewUniqueId();
        MakePrivateDirectory(supportDir_);
        ownsSupportDir_ = true;

        bool ok = true;
        extracted_.clear();
        {
            // The reader owns the file handle: it is closed on every way out of this block.
            ContainerReader reader(path);
            if (!ValidateHead(reader.ReadHead())) {
                AddError("Invalid file header.");
                return false;
            }
            auto control = NewParser();
            if (!control->LoadXml(AnsiCodePage::Default().ToUtf8(reader.ReadControlBlock()))) {
                AddError("Corrupted control file.");
                return false;
            }
            if (!VersionAccepted(*control))
                return false;
            reader.ReadDirectory();

            for (xmlNodePtr child : ChildElements(control->DocumentElement())) {
                std::string name = UpperName(child);
                if (name == "DATA")
                    ok = HandleData(child, reader);
                else if (name == "VIEWS")
                    HandleViews(child, reader);
                else if (name == "SUPPORT")
                    HandleSupport(child, reader);
                else if (name == "TOC")
                    ok = HandleToc(child, reader);
                else if (name == "SEARCH")
                    ok = HandleSearch(child);
                else if (name == "USERDATE")
                    HandleUserDate(child);
                else if (name == "HELP")
                    HandleHelp(child);
                if (!ok)
                    return false;
            }
            extracted_.clear();
        }

        xmlNodePtr root = dataFile_->DocumentElement();
        if (root == nullptr)
            throw CatalogError("the catalog has no data document");
        key_ = NewUniqueId() + ":" + AttributeText(root, "OBJECTID") + ":";

        if (!fragments_.empty())
            return LoadAllFragments();
        return true;
    } catch (const UnpackLimitError& e) {
        // What this load has written may be large: it goes now, not when the catalog does.
        RemoveTree(supportDir_);
        ownsSupportDir_ = false;
        AddError(kUnexpected);
        AddError(e.what());
        return false;
    } catch (const std::exception&) {
        if (errorText_.empty())
            AddError(kUnexpected);
        return false;
    }
}

bool CExplorerPricelist::VersionAccepted(const XmlDocument& control) {
    xmlNodePtr version = control.SelectSingleNode("/DATAFILE/VERSION");
    if (version == nullptr)
        return true;
    std::string message = "This catalog requires a newer version of ORX Zavizedu.";
    if (xmlNodePtr text = control.SelectSingleNode("/DATAFILE/VERSION_TEXT")) {
        std::string custom = NodeText(text);
        if (!custom.empty())
            message = custom;
    }
    auto number = [version](const char* name) {
        std::optional<std::string> value = GetAttribute(version, name);
        std::optional<double> parsed = value ? NumericValue(*value) : std::nullopt;
        return parsed.value_or(0.0);
    };
    double major = number("MAJOR");
    bool refused =
        major > kMajorVersion || (major == kMajorVersion && number("MINOR") > kMinorVersion);
    if (refused)
        AddError(message);
    return !refused;
}

bool CExplorerPricelist::HandleSearch(xmlNodePtr search) {
    if (!searchXml_->LoadXml(NodeXml(search))) {
        AddError("Couldn't load Search Schema");
        return false;
    }
    searchable_ = !searchXml_->SelectNodes("SEARCH/QUERY/*").empty();
    return true;
}

void CExplorerPricelist::HandleUserDate(xmlNodePtr userDate) {
    bool openSeen = false;
    bool saveSeen = false;
    for (xmlNodePtr child : ChildElements(userDate)) {
        if (!openSeen && NodeName(child) == "OPENFILTER") {
            openFilter_ = NodeText(child);
            openSeen = true;
        } else if (!saveSeen && NodeName(child) == "SAVEFILTER") {
            saveFilter_ = NodeText(child);
            saveSeen = true;
        }
    }
}

void CExplorerPricelist::HandleHelp(xmlNodePtr help) {
    helpFile_ = AttributeText(help, "SRC");
    helpLabel_ = AttributeText(help, "LABEL");
}

} // namespace zv
