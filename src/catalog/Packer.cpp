/*
 * Converts between a catalog container and a source folder of plain files. Pack reads control.xml
 * and swaps each block element's FILE attribute for a numbered ID while collecting the files'
 * bytes as blocks. It then builds the container and writes it. Unpack reads the header, control
 * block and directory in that order, writes each block file once, and swaps ID back to FILE. The
 * control document is stored in the default ANSI code page and handled as UTF-8 in between. Every
 * refusal is a PackError carrying its reason.
 */
#include "catalog/Packer.h"

#include "catalog/ContainerReader.h"
#include "catalog/ContainerWriter.h"
#include "catalog/IsTrue.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/XmlDocument.h"

#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

namespace zv {
namespace {

// The control-document elements that name blocks: the data root and fragments, support
// items, view stylesheets and table-of-contents items.
std::vector<xmlNodePtr> BlockElements(const XmlDocument& control) {
    // Sections are matched by upper-cased name. Every child of DATA, SUPPORT or TOC counts
    // whatever its name, but under VIEWS only XSL grandchildren do.
    std::vector<xmlNodePtr> elements;
    for (xmlNodePtr section : ChildElements(control.DocumentElement())) {
        std::string name = UpperAscii(NodeName(section));
        for (xmlNodePtr item : ChildElements(section)) {
            if (name == "DATA" || name == "SUPPORT" || name == "TOC") {
                elements.push_back(item);
            } else if (name == "VIEWS") {
                for (xmlNodePtr sheet : ChildElements(item)) {
                    if (UpperAscii(NodeName(sheet)) == "XSL")
                        elements.push_back(sheet);
                }
            }
        }
    }
    return elements;
}

std::string RelativeSourcePath(const std::string& name) {
    // Refuses empty and absolute names and any name containing "..", even as part of a longer name
    // such as "notes..txt".
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos)
        throw PackError("FILE must be a path inside the source folder: " + name);
    return name;
}

std::unique_ptr<XmlDocument> ParseControl(const std::string& bytes, const std::string& where) {
    auto control = NewParser();
    // The stored bytes are in the default ANSI code page and are converted to UTF-8 before
    // parsing; ControlBytes below converts back.
    if (!control->LoadXml(AnsiCodePage::Default().ToUtf8(bytes)))
        throw PackError(where + ": the control document is not well-formed XML");
    return control;
}

std::string ControlBytes(const XmlDocument& control) {
    std::string bytes;
    if (!AnsiCodePage::Default().FromUtf8(control.Xml(), bytes))
        throw PackError("the control document holds characters the code page " +
                        AnsiCodePage::Default().Name() + " cannot store");
    return bytes;
}

std::string SetAttribute(xmlNodePtr node, const char* name, const std::string& value) {
    xmlSetProp(node, reinterpret_cast<const xmlChar*>(name),
               reinterpret_cast<const xmlChar*>(value.c_str()));
    return value;
}

void RemoveAttribute(xmlNodePtr node, const char* name) {
    if (xmlAttrPtr attr = xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)))
        xmlRemoveProp(attr);
}

// A file name for an unpacked block: its id and a harmless extension.
std::string BlockFileName(xmlNodePtr element, int32_t id) {
    // IMG, and FILE elements keep their source extension when it is at most eight characters and
    // alphanumeric. For example, id 7 with SRC "pics/logo.png" gives "blocks/7.png". SRC
    // "a.verylongext" gives ".bin", and so does "dir.v2/file", whose last dot is followed by "/".
    // Other elements get ".xsl" or ".xml".
    std::string tag = UpperAscii(NodeName(element));
    std::string extension = ".xml";
    if (tag == "XSL" ||
        (element->parent && UpperAscii(NodeName(element->parent)) == "TOC" && tag != "IMG"))
        extension = ".xsl";
    std::string src = AttributeText(element, "SRC");
    size_t dot = src.find_last_of('.');
    if ((tag == "FILE" || tag == "IMG") && dot != std::string::npos) {
        std::string candidate = src.substr(dot);
        bool plain = candidate.size() <= 8;
        for (size_t i = 1; i < candidate.size(); ++i)
            plain = plain && std::isalnum(static_cast<unsigned char>(candidate[i]));
        extension = plain ? candidate : ".bin";
    }
    return "blocks/" + std::to_string(id) + extension;
}

// Refuses a folder to unpack into before anything is read or written, so a refusal leaves
// the disk as it was.
void CheckUnpackFolder(const std::string& outDir, bool force) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A folder that is absent (or whose status cannot be read) passes, since Unpack creates it
    // later.
    fs::file_status status = fs::status(outDir, error);
    if (!fs::exists(status))
        return;
    if (!fs::is_directory(status))
        throw PackError(outDir + " exists and is not a folder");
    if (force)
        return;
    // With `force`, an existing folder is accepted without checking whether it is empty.
    bool empty = fs::is_empty(outDir, error);
    if (error)
        throw PackError("cannot read the folder " + outDir + ": " + error.message());
    if (!empty)
        throw PackError(outDir + " is not empty (--force writes into it all the same)");
}

void CreateFolder(const std::string& path) {
    std::error_code error;
    // Also creates any missing parent folders.
    std::filesystem::create_directories(path, error);
    if (error)
        throw PackError("cannot create the folder " + path + ": " + error.message());
}

} // namespace

void Pack(const std::string& sourceDir, const std::string& outFile, bool compressControl) {
    std::string controlPath = sourceDir + "/control.xml";
    if (!FileExists(controlPath))
        throw PackError("no control.xml in " + sourceDir);
    auto control = ParseControl(ReadWholeFile(controlPath), controlPath);

    std::vector<ContainerWriter::Block> blocks;
    // Ids count from 1 in the order BlockElements returns elements. Elements without FILE are
    // skipped and use no number.
    int32_t nextId = 1;
    for (xmlNodePtr element : BlockElements(*control)) {
        std::optional<std::string> file = GetAttribute(element, "FILE");
        if (!file)
            continue;
        std::string path = sourceDir + "/" + RelativeSourcePath(*file);
        if (!FileExists(path))
            throw PackError("missing block file " + path);
        ContainerWriter::Block block;
        block.id = nextId++;
        block.content = ReadWholeFile(path);
        block.compressed = IsTrue(GetAttribute(element, "COMPRESSED"));
        blocks.push_back(std::move(block));
        // Switches the element from naming a source file to naming the block just numbered, so the
        // stored control document refers to blocks only.
        RemoveAttribute(element, "FILE");
        SetAttribute(element, "ID", std::to_string(blocks.back().id));
    }
    WriteFileAtomically(outFile,
                        ContainerWriter::Build(ControlBytes(*control), compressControl, blocks));
}

void Unpack(const std::string& catalogFile, const std::string& outDir, bool force) {
    // The folder is checked before the catalog is even opened.
    CheckUnpackFolder(outDir, force);
    ContainerReader reader(catalogFile);
    // The header must be read and validated before the control block, and the directory before any
    // block is read by id.
    if (!ContainerReader::ValidateHead(reader.ReadHead()))
        throw PackError(catalogFile + ": not a catalog file (bad header)");
    auto control = ParseControl(reader.ReadControlBlock(), catalogFile);
    reader.ReadDirectory();

    // Only once the catalog has been read: one that cannot be leaves no folder behind.
    CreateFolder(outDir + "/blocks");
    std::set<std::string> written;
    for (xmlNodePtr element : BlockElements(*control)) {
        std::optional<std::string> idText = GetAttribute(element, "ID");
        if (!idText)
            continue;
        int32_t id = Int32Value(idText);
        bool compressed = IsTrue(GetAttribute(element, "COMPRESSED"));
        std::string name = BlockFileName(element, id);
        // Elements that map to the same file name are written only once, using the first element's
        // COMPRESSED flag. Each element still gets its FILE attribute.
        if (written.insert(name).second)
            WriteFileAtomically(outDir + "/" + name, reader.ReadItemBytesById(id, compressed));
        RemoveAttribute(element, "ID");
        SetAttribute(element, "FILE", name);
    }
    // Written last, so control.xml appears only after every block file has been written.
    WriteFileAtomically(outDir + "/control.xml", ControlBytes(*control));
}

void PackSideData(const std::string& xmlFile, const std::string& outFile) {
    WriteFileAtomically(outFile, ContainerWriter::StoredForm(ReadWholeFile(xmlFile), true));
}

} // namespace zv
