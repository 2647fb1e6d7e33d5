#include "help/ChmArchive.h"

#include <chm_lib.h>

#include <cstdint>
#include <cstring>

namespace zv {
namespace {

// No page, style sheet or picture of a help file comes near this; a larger size is a damaged
// or hostile directory entry and would only exhaust memory.
constexpr LONGUINT64 kLargestEntry = 64ull * 1024 * 1024;

// Window type record of the "#WINDOWS" entry: offsets of its texts in "#STRINGS".
constexpr size_t kWindowName = 0x08;
constexpr size_t kWindowCaption = 0x14;
constexpr size_t kWindowHome = 0x68;

uint32_t Dword(const std::string& data, size_t at) {
    if (at + 4 > data.size())
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + at);
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t Word(const std::string& data, size_t at) {
    if (at + 2 > data.size())
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + at);
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// The text at `offset` up to its NUL (or the end of `data`).
std::string TextAt(const std::string& data, size_t offset) {
    if (offset >= data.size())
        return {};
    const size_t end = data.find('\0', offset);
    return data.substr(offset, end == std::string::npos ? std::string::npos : end - offset);
}

// A topic as the archive names it: "/" first, "\" read as "/", without an anchor.
std::string EntryPath(std::string topic) {
    for (char& c : topic) {
        if (c == '\\')
            c = '/';
    }
    topic = topic.substr(0, topic.find('#'));
    if (!topic.empty() && topic.front() != '/')
        topic.insert(topic.begin(), '/');
    return topic;
}

// Whether `path` ends in `tail` (lower case), ignoring case.
bool EndsWith(const std::string& path, const char* tail) {
    const size_t length = std::strlen(tail);
    if (path.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = path[path.size() - length + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != tail[i])
            return false;
    }
    return true;
}

bool IsPage(const std::string& path) {
    return EndsWith(path, ".htm") || EndsWith(path, ".html");
}

int FirstPage(chmFile*, chmUnitInfo* unit, void* context) {
    auto* first = static_cast<std::string*>(context);
    if (!IsPage(unit->path))
        return CHM_ENUMERATOR_CONTINUE;
    *first = unit->path;
    return CHM_ENUMERATOR_SUCCESS;
}

// Looks for the first entry of each kind of sitemap that is still missing.
struct Sitemaps {
    std::string* contents;
    std::string* index;
};

int FirstSitemaps(chmFile*, chmUnitInfo* unit, void* context) {
    auto* found = static_cast<Sitemaps*>(context);
    if (found->contents->empty() && EndsWith(unit->path, ".hhc"))
        *found->contents = unit->path;
    if (found->index->empty() && EndsWith(unit->path, ".hhk"))
        *found->index = unit->path;
    return found->contents->empty() || found->index->empty() ? CHM_ENUMERATOR_CONTINUE
                                                             : CHM_ENUMERATOR_SUCCESS;
}

struct PageList {
    std::vector<std::string>* pages;
    size_t most;
};

int CollectPages(chmFile*, chmUnitInfo* unit, void* context) {
    auto* list = static_cast<PageList*>(context);
    if (list->pages->size() >= list->most)
        return CHM_ENUMERATOR_SUCCESS;
    if (IsPage(unit->path))
        list->pages->push_back(unit->path);
    return CHM_ENUMERATOR_CONTINUE;
}

// The Windows code page of a language (LCID): texts of help files that declare no character
// set were written in it.
std::string CodePage(uint32_t lcid) {
    switch (lcid) {
    case 0x0404: // Chinese (Taiwan)
    case 0x0c04: // Chinese (Hong Kong)
        return "CP950";
    case 0x0804: // Chinese (PRC)
    case 0x1004: // Chinese (Singapore)
        return "CP936";
    case 0x081a: // Serbian (Latin)
        return "windows-1250";
    case 0x0c1a: // Serbian (Cyrillic)
        return "windows-1251";
    default:
        break;
    }
    switch (lcid & 0x3ff) {
    case 0x05: // Czech
    case 0x0e: // Hungarian
    case 0x15: // Polish
    case 0x18: // Romanian
    case 0x1a: // Croatian
    case 0x1b: // Slovak
    case 0x1c: // Albanian
    case 0x24: // Slovenian
        return "windows-1250";
    case 0x02: // Bulgarian
    case 0x19: // Russian
    case 0x22: // Ukrainian
    case 0x23: // Belarusian
    case 0x2f: // Macedonian
        return "windows-1251";
    case 0x08: // Greek
        return "windows-1253";
    case 0x1f: // Turkish
        return "windows-1254";
    case 0x0d: // Hebrew
        return "windows-1255";
    case 0x01: // Arabic
        return "windows-1256";
    case 0x25: // Estonian
    case 0x26: // Latvian
    case 0x27: // Lithuanian
        return "windows-1257";
    case 0x2a: // Vietnamese
        return "windows-1258";
    case 0x1e: // Thai
        return "CP874";
    case 0x11: // Japanese
        return "CP932";
    case 0x12: // Korean
        return "CP949";
    default:
        return "windows-1252";
    }
}

} // namespace

void ChmArchive::Closer::operator()(chmFile* file) const {
    chm_close(file);
}

std::unique_ptr<ChmArchive> ChmArchive::Open(const std::string& file, std::string& error) {
    std::unique_ptr<ChmArchive> archive(new ChmArchive);
    archive->file_.reset(chm_open(file.c_str()));
    if (!archive->file_) {
        error = "The file is missing, cannot be read or is not a compiled help file.";
        return nullptr;
    }
    archive->ReadSettings();
    return archive;
}

std::optional<std::string> ChmArchive::Read(const std::string& path) {
    if (path.empty() || path.size() > CHM_MAX_PATHLEN || path.find('\0') != std::string::npos)
        return std::nullopt;
    chmUnitInfo unit{};
    if (chm_resolve_object(file_.get(), path.c_str(), &unit) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    if (unit.length > kLargestEntry || (unit.length == 0 && path.back() == '/'))
        return std::nullopt;
    std::string data(static_cast<size_t>(unit.length), '\0');
    if (unit.length == 0)
        return data;
    const LONGINT64 got =
        chm_retrieve_object(file_.get(), &unit, reinterpret_cast<unsigned char*>(data.data()), 0,
                            static_cast<LONGINT64>(unit.length));
    if (got != static_cast<LONGINT64>(unit.length))
        return std::nullopt; // damaged: a page cut short is not served as if whole
    return data;
}

std::optional<size_t> ChmArchive::Size(const std::string& path) {
    chmUnitInfo unit{};
    if (path.empty() || path.size() > CHM_MAX_PATHLEN || path.find('\0') != std::string::npos ||
        chm_resolve_object(file_.get(), path.c_str(), &unit) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    return static_cast<size_t>(unit.length);
}

bool ChmArchive::Has(const std::string& path) {
    chmUnitInfo unit{};
    return !path.empty() && path.size() <= CHM_MAX_PATHLEN &&
           chm_resolve_object(file_.get(), path.c_str(), &unit) == CHM_RESOLVE_SUCCESS;
}

void ChmArchive::ReadSettings() {
    // "#SYSTEM": a version, then records of a code, a length and data. Code 0 names the
    // contents file, 1 the index file, 2 the default topic, 3 the title, 4 starts with the
    // language (LCID), 5 names the default window.
    std::string topic;
    std::string windowName;
    const std::string system = Read("/#SYSTEM").value_or(std::string());
    for (size_t at = 4; at + 4 <= system.size();) {
        const uint16_t code = Word(system, at);
        const size_t length = Word(system, at + 2);
        const std::string data = system.substr(at + 4, length);
        if (code == 0)
            contentsFile_ = EntryPath(TextAt(data, 0));
        else if (code == 1)
            indexFile_ = EntryPath(TextAt(data, 0));
        else if (code == 2)
            topic = TextAt(data, 0);
        else if (code == 3)
            title_ = TextAt(data, 0);
        else if (code == 4 && data.size() >= 4)
            encoding_ = CodePage(Dword(data, 0));
        else if (code == 5)
            windowName = TextAt(data, 0);
        at += 4 + length;
    }

    // "#WINDOWS": a count and a record size, then the window types; their caption is the
    // window's title and their home page stands in for a missing default topic.
    const std::string windows = Read("/#WINDOWS").value_or(std::string());
    const std::string strings = Read("/#STRINGS").value_or(std::string());
    const uint32_t count = Dword(windows, 0);
    const uint32_t size = Dword(windows, 4);
    if (size > kWindowHome + 4) {
        for (uint64_t index = 0; index < count; ++index) {
            const uint64_t start = 8 + index * size;
            if (start + size > windows.size())
                break;
            const std::string name = TextAt(strings, Dword(windows, start + kWindowName));
            if (!windowName.empty() && name != windowName)
                continue;
            const std::string caption = TextAt(strings, Dword(windows, start + kWindowCaption));
            if (!caption.empty())
                title_ = caption;
            if (topic.empty())
                topic = TextAt(strings, Dword(windows, start + kWindowHome));
            break;
        }
    }

    topic = EntryPath(topic);
    if (topic.empty() || !Has(topic)) {
        topic.clear();
        chm_enumerate(file_.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, FirstPage, &topic);
    }
    startPage_ = topic.empty() ? "/index.html" : topic;

    if (!contentsFile_.empty() && !Has(contentsFile_))
        contentsFile_.clear();
    if (!indexFile_.empty() && !Has(indexFile_))
        indexFile_.clear();
    if (contentsFile_.empty() || indexFile_.empty()) {
        Sitemaps found{&contentsFile_, &indexFile_};
        chm_enumerate(file_.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, FirstSitemaps,
                      &found);
    }
}

std::vector<std::string> ChmArchive::Pages(size_t most) {
    std::vector<std::string> pages;
    PageList list{&pages, most};
    chm_enumerate(file_.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectPages, &list);
    return pages;
}

} // namespace zv
