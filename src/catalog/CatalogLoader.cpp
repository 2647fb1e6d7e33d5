// Loading a catalog file: the container, then each section its control block names.
#include "catalog/CatalogLoader.h"

#include "catalog/BlockText.h"
#include "catalog/CatalogError.h"
#include "catalog/ContainerReader.h"
#include "catalog/IsTrue.h"
#include "catalog/LoadLimits.h"
#include "catalog/ObjectIndex.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

#include <libxml/xpath.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

namespace zv {
namespace {

// The container block number an item names through its ID attribute.
int32_t BlockId(xmlNodePtr element) {
    return Int32Value(GetAttribute(element, "ID"));
}
bool BlockCompressed(xmlNodePtr element) {
    return IsTrue(GetAttribute(element, "COMPRESSED"));
}

// Device and inode identify a file whatever path reached it, so a hard link or another spelling of
// the same name compares equal.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Refuses a write of `size` bytes into `dir` that would leave less than the reserve free.
// A file system that cannot say goes on to the write, which fails by itself when full.
void CheckFreeSpace(const std::string& dir, const std::string& name, int64_t size) {
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) != 0)
        return;
    // Counts the blocks free to unprivileged writers, in unsigned long long so large volumes do
    // not overflow: 1,000,000 blocks of 4096 bytes give 4,096,000,000 bytes.
    const auto available = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    const auto needed = static_cast<unsigned long long>(size + load_limits::kFreeSpaceReserve);
    if (available < needed) {
        // The KB figure is size / 1024 + 1, so 1500 bytes shows as 2 KB and 2048 bytes as 3 KB.
        throw UnpackLimitError("Not enough free disk space to extract '" + name + "' (" +
                               std::to_string(size / 1024 + 1) + " KB) into " + dir + ".");
    }
}

} // namespace

// Reads the head, the control block and the directory in that order, then hands each child of the
// control root to its handler, matching names upper-cased and skipping unknown ones. Only DATA,
// TOC and SEARCH can stop the loop through their result; the other handlers report through
// AddError or by throwing. A false result always follows an AddError message for the user.
bool CatalogLoader::LoadContainer(const std::string& path) {
    bool ok = true;
    // The reader owns the file handle: it is closed on every way out of this block.
    ContainerReader reader(path);
    if (!ContainerReader::ValidateHead(reader.ReadHead())) {
        catalog_.AddError("Invalid file header.");
        return false;
    }
    auto control = NewParser();
    // The control block is read as text in the default ANSI code page and turned into UTF-8 before
    // it is parsed.
    if (!control->LoadXml(AnsiCodePage::Default().ToUtf8(reader.ReadControlBlock()))) {
        catalog_.AddError("Corrupted control file.");
        return false;
    }
    // A refused version ends the load before the directory is read or any section is handled.
    if (!VersionAccepted(*control))
        return false;
    // Read once here, before any handler asks for a block by its id.
    reader.ReadDirectory();

    for (xmlNodePtr child : ChildElements(control->DocumentElement())) {
        std::string name = UpperAscii(NodeName(child));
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
    return true;
}

// A catalog without a VERSION element is always accepted. A missing or non-numeric MAJOR or MINOR
// counts as 0, and MINOR matters only when MAJOR equals kMajorVersion. With 3.6: MAJOR=4 is
// refused, 3.7 is refused, and 3.6 and 2.99 pass. A non-empty VERSION_TEXT replaces the default
// refusal message.
bool CatalogLoader::VersionAccepted(const XmlDocument& control) {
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
    bool refused = major > CExplorerPricelist::kMajorVersion ||
                   (major == CExplorerPricelist::kMajorVersion &&
                    number("MINOR") > CExplorerPricelist::kMinorVersion);
    if (refused)
        catalog_.AddError(message);
    return !refused;
}

// Without SPLIT, the first child node of DATA is the root block and must be an element. With
// SPLIT, the root block is the first child whose OBJECTID converts to 0 by XPath number rules, so
// "0", " 0 " and "0.0" qualify, while a non-numeric id gives NaN and does not. TAGNAME is kept as
// the element name of the fragment placeholders.
bool CatalogLoader::HandleData(xmlNodePtr data, const ContainerReader& reader) {
    xmlNodePtr split = FirstChildNamed(data, "SPLIT");
    xmlNodePtr rootElement = nullptr;
    if (split == nullptr) {
        // The first child node can be text or a comment; the check below then throws.
        rootElement = data->children;
    } else {
        catalog_.tagName_ = AttributeText(split, "TAGNAME");
        for (xmlNodePtr child : ChildElements(data)) {
            std::optional<std::string> id = GetAttribute(child, "OBJECTID");
            if (id &&
                xmlXPathCastStringToNumber(reinterpret_cast<const xmlChar*>(id->c_str())) == 0) {
                rootElement = child;
                break;
            }
        }
    }
    if (rootElement == nullptr || rootElement->type != XML_ELEMENT_NODE)
        throw CatalogError("no data root block");

    const bool compressed = IsTrue(GetAttribute(rootElement, "COMPRESSED"));
    ContainerReader::StoredBlock block =
        reader.ReadStoredBlock(Int32Value(GetAttribute(rootElement, "ID")), compressed);
    // The index belongs to the document about to be replaced; Objects rebuilds it on first use.
    catalog_.objects_.reset();
    // Parsed as it inflates, never held whole; numbered as it is parsed, with room between
    // the numbers for the fragments' elements, so that the first page needs no walk of the
    // whole document to number it.
    BlockTextReader text(block.bytes, compressed, block.uncompressedLength);
    ParseOrder order;
    // Sized by the text's length: the inflated length for a compressed block, the stored byte
    // count otherwise.
    order.stride = SpreadStride(compressed ? static_cast<size_t>(block.uncompressedLength)
                                           : block.bytes.size());
    // A data block that does not parse is reported to the user and ends the load without throwing.
    if (!catalog_.dataFile_->LoadLargeXml(
            [&text](char* out, size_t capacity) { return text.Read(out, capacity); }, order)) {
        catalog_.AddError("The catalog data is corrupted and connot be loaded.");
        return false;
    }
    // Numbering that could not finish is dropped, and the document goes without order numbers.
    if (!order.complete)
        ForgetDocumentOrder(catalog_.dataFile_->Handle());
    if (split == nullptr)
        return true;

    // Each fragment is merged whole into the document: one block named by many fragments
    // would multiply the document without the file growing.
    std::unordered_set<int32_t> fragmentBlocks;
    // Only elements named exactly FRAGMENT count; the name is not upper-cased as section names
    // are.
    for (xmlNodePtr element : ChildElements(data)) {
        if (NodeName(element) != "FRAGMENT")
            continue;
        bool compressed = IsTrue(GetAttribute(element, "COMPRESSED"));
        int32_t blockId = Int32Value(GetAttribute(element, "ID"));
        // Two FRAGMENT elements with ID=7 throw "block 7 named by two fragments".
        if (!fragmentBlocks.insert(blockId).second)
            throw CatalogError("block " + std::to_string(blockId) + " named by two fragments");
        ContainerReader::StoredBlock block = reader.ReadStoredBlock(blockId, compressed);
        CFragment fragment;
        // LoadAllFragments skips a fragment whose object id is 0 and merges the others under their
        // placeholders.
        fragment.SetObjectId(Int32Value(GetAttribute(element, "OBJECTID")));
        fragment.SetCompressed(compressed);
        fragment.SetUnCompressedLength(block.uncompressedLength);
        // SetData records the stored length before taking the bytes, so TextLength stays right
        // after ReleaseData.
        fragment.SetData(std::move(block.bytes));
        catalog_.fragments_.push_back(std::move(fragment));
    }
    // The fragments inflate and parse on other cores while the rest of the catalog loads.
    catalog_.StartParsingFragments();
    return true;
}

// Each child element becomes an entry keyed by its SRC. XSL items are parsed into memory, FILE
// items are extracted to the support directory, and other types keep only key and type. A repeated
// key is reported as an error but does not stop the load; the first entry stays.
void CatalogLoader::HandleSupport(xmlNodePtr support, const ContainerReader& reader) {
    for (xmlNodePtr item : ChildElements(support)) {
        CSupport entry;
        entry.SetKey(AttributeText(item, "SRC"));
        entry.SetTypeName(NodeName(item));
        std::string type = UpperAscii(entry.TypeName());
        if (type == "XSL") {
            entry.SetXSL(catalog_.ParseStylesheet(
                reader.ReadItemById(BlockId(item), BlockCompressed(item))));
        } else if (type == "FILE") {
            entry.SetOriginalPath(entry.Key());
            // SupportFilePath throws CatalogError for a name that would leave the support
            // directory, which fails the whole load.
            entry.SetFullPath(catalog_.SupportFilePath(entry.Key()));
            ExtractBlock(entry.FullPath(), BlockId(item), BlockCompressed(item), reader);
        }
        std::string key = entry.Key();
        if (catalog_.SupportExists(key))
            catalog_.AddError("Duplicate support item '" + key + "'");
        else
            catalog_.supports_.Add(key, std::move(entry));
    }
}

// Every child element is taken as a view, whatever its name.
void CatalogLoader::HandleViews(xmlNodePtr views, const ContainerReader& reader) {
    for (xmlNodePtr view : ChildElements(views))
        AddView(view, reader);
}

void CatalogLoader::AddView(xmlNodePtr element, const ContainerReader& reader) {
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
        // A stylesheet that fails to parse comes back null and is left out. The rest keep element
        // order, the order in which they are tried.
        if (auto sheet = catalog_.ParseStylesheet(
                reader.ReadItemById(BlockId(child), BlockCompressed(child))))
            view.StyleSheets().push_back(std::move(sheet));
    }
    // An empty view is dropped before its name is checked, so two views with one name throw only
    // when both have a stylesheet.
    if (view.StyleSheets().empty())
        return;
    // Add returns false for a name already present.
    if (!catalog_.views_.Add(view.Name(), view))
        throw CatalogError("two views named " + view.Name());
}

// IMG items are extracted to files and their SRC names listed; every other child is read as a
// stylesheet. A sheet marked ROOT replaces any earlier root, so the last one wins, and the others
// are appended in order. A catalog without a root sheet fails to load.
bool CatalogLoader::HandleToc(xmlNodePtr toc, const ContainerReader& reader) {
    for (xmlNodePtr item : ChildElements(toc)) {
        if (UpperAscii(NodeName(item)) == "IMG") {
            std::string name = AttributeText(item, "SRC");
            ExtractBlock(catalog_.SupportFilePath(name), BlockId(item), BlockCompressed(item),
                         reader);
            catalog_.treeImages_.push_back(name);
            continue;
        }
        auto sheet =
            catalog_.ParseStylesheet(reader.ReadItemById(BlockId(item), BlockCompressed(item)));
        if (!sheet)
            continue;
        if (IsTrue(GetAttribute(item, "ROOT")))
            catalog_.treeRootXsl_ = std::move(sheet);
        else
            catalog_.treeXsls_.push_back(std::move(sheet));
    }
    if (!catalog_.treeRootXsl_) {
        catalog_.AddError("Couldn't load tree root doc");
        return false;
    }
    return true;
}

// The SEARCH element is serialized and parsed again as a document of its own. The catalog is
// searchable only when some element lies under SEARCH/QUERY, so <SEARCH><QUERY/></SEARCH> loads
// but is not searchable.
bool CatalogLoader::HandleSearch(xmlNodePtr search) {
    if (!catalog_.searchXml_->LoadXml(NodeXml(search))) {
        catalog_.AddError("Couldn't load Search Schema");
        return false;
    }
    catalog_.searchable_ = !catalog_.searchXml_->SelectNodes("SEARCH/QUERY/*").empty();
    return true;
}

// The first OPENFILTER and the first SAVEFILTER win; later ones are ignored, and names match
// case-sensitively.
void CatalogLoader::HandleUserDate(xmlNodePtr userDate) {
    bool openSeen = false;
    bool saveSeen = false;
    for (xmlNodePtr child : ChildElements(userDate)) {
        if (!openSeen && NodeName(child) == "OPENFILTER") {
            catalog_.openFilter_ = NodeText(child);
            openSeen = true;
        } else if (!saveSeen && NodeName(child) == "SAVEFILTER") {
            catalog_.saveFilter_ = NodeText(child);
            saveSeen = true;
        }
    }
}

// Each HELP element overwrites what an earlier one set.
void CatalogLoader::HandleHelp(xmlNodePtr help) {
    catalog_.helpFile_ = AttributeText(help, "SRC");
    catalog_.helpLabel_ = AttributeText(help, "LABEL");
}

// extracted_ remembers, for each pair of block id and compressed flag, the first path written and
// its device and inode. A later request for that block becomes a hard link to the remembered file,
// but only while that path is still a regular file with the same identity; lstat keeps a symbolic
// link placed there from counting. Otherwise the block is read and written again.
void CatalogLoader::ExtractBlock(const std::string& path, int32_t id, bool compressed,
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
        // link refuses an existing name, so an existing target is removed first.
        if (targetExists && ::unlink(path.c_str()) != 0)
            throw std::runtime_error("cannot replace " + path + ": " + std::strerror(errno));
        // When linking fails, control falls through to the copy below.
        if (::link(found->second.path.c_str(), path.c_str()) == 0)
            return;
        // No link here (a file system without them, or too many links to one file): a copy.
    }
    std::string bytes = reader.ReadItemBytesById(id, compressed);
    // Every path given here comes from SupportFilePath, so the support directory is the file
    // system being filled.
    CheckFreeSpace(catalog_.supportDir_, path, static_cast<int64_t>(bytes.size()));
    WriteNewFile(path, bytes);
    struct stat written {};
    // Only a file that can be stat'ed after the write is remembered; otherwise a later request for
    // the block writes it again.
    if (::lstat(path.c_str(), &written) == 0) {
        extracted_[{id, compressed}] = {path, static_cast<uint64_t>(written.st_dev),
                                        static_cast<uint64_t>(written.st_ino)};
    }
}

} // namespace zv
