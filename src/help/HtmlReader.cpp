/*
 * Parses HTML with libxml2's HTML parser in SAX mode and hands elements and text to an
 * HtmlHandler. HtmlEncoding picks the character set before parsing starts. ReadHtml installs
 * callbacks that reach the handler through a Reading passed as user data; each callback skips work
 * once the handler's done flag is set and stops the parser when it becomes set. Script and style
 * contents and all parse errors are dropped. Attribute looks up values in the name/value array
 * given to Start.
 */
#include "help/HtmlReader.h"

#include <libxml/HTMLparser.h>
#include <libxml/encoding.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstring>

namespace zv {
namespace {

// How far into a file a declared character set is looked for, as browsers do.
constexpr size_t kDeclarationWindow = 4096;

// ASCII only, independent of the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The lead byte gives the length: F0–F4 means 4, E0–EF means 3, C2–DF means 2, and 80–C1 or F5–FF
// are rejected. Each following byte must have the form 10xxxxxx, so "C3 A9" passes, while "C3 41"
// and a lone "E9" fail.
bool ValidUtf8(std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        size_t length = 1;
        if (lead >= 0xf0 && lead <= 0xf4)
            length = 4;
        else if (lead >= 0xe0)
            length = lead <= 0xef ? 3 : 0;
        else if (lead >= 0xc2)
            length = 2;
        else if (lead >= 0x80)
            length = 0;
        if (length == 0 || at + length > bytes.size())
            return false;
        for (size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(bytes[at + i]) & 0xc0) != 0x80)
                return false;
        }
        at += length;
    }
    return true;
}

// Only checks that libxml2 has a converter for the name; the handler is closed at once.
bool KnownEncoding(const std::string& name) {
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(name.c_str());
    if (handler == nullptr)
        return false;
    xmlCharEncCloseFunc(handler);
    return true;
}

// The name after the first `key` (then blanks, '=', blanks and a quote) in `head`.
std::string DeclaredAfter(const std::string& head, const char* key) {
    // Only the first occurrence of key is tried; if no '=' follows it, the result is empty even
    // when a later one would match. The name stops at 40 characters or at the first one outside
    // a-z, 0-9, "-_.:", so "charset=utf-8;" gives "utf-8".
    size_t at = head.find(key);
    if (at == std::string::npos)
        return {};
    at += std::strlen(key);
    auto skipBlanks = [&] {
        while (at < head.size() &&
               (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
            ++at;
    };
    skipBlanks();
    if (at >= head.size() || head[at] != '=')
        return {};
    ++at;
    skipBlanks();
    if (at < head.size() && (head[at] == '"' || head[at] == '\''))
        ++at;
    std::string name;
    while (at < head.size() && name.size() < 40) {
        const char c = head[at++];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.' || c == ':'))
            break;
        name += c;
    }
    return name;
}

struct Reading {
    HtmlHandler* handler;
    htmlParserCtxtPtr context;
};

void Stop(Reading& reading) {
    if (reading.handler->done)
        xmlStopParser(reading.context);
}

void OnStart(void* data, const xmlChar* name, const xmlChar** attributes) {
    auto& reading = *static_cast<Reading*>(data);
    // An empty list, so handlers never receive a null attribute array.
    static const char* const kNone[] = {nullptr};
    // Events after the handler has finished are ignored.
    if (reading.handler->done)
        return;
    reading.handler->Start(reinterpret_cast<const char*>(name),
                           attributes != nullptr ? reinterpret_cast<const char* const*>(attributes)
                                                 : kNone);
    Stop(reading);
}

void OnEnd(void* data, const xmlChar* name) {
    auto& reading = *static_cast<Reading*>(data);
    if (reading.handler->done)
        return;
    reading.handler->End(reinterpret_cast<const char*>(name));
    Stop(reading);
}

void OnText(void* data, const xmlChar* text, int length) {
    auto& reading = *static_cast<Reading*>(data);
    // Empty or negative lengths are skipped before the cast to size_t.
    if (reading.handler->done || length <= 0)
        return;
    reading.handler->Text(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    Stop(reading);
}

// Scripts and style sheets: not text a person reads.
void OnScript(void*, const xmlChar*, int) {}

void OnError(void*, const char*, ...) {}
void OnStructuredError(void*, xmlErrorPtr) {}

} // namespace

// The order is: a byte-order mark; then a charset in the first 4096 bytes; then an XML encoding,
// but only when the file starts with "<?xml"; then UTF-8 if the whole input is valid; and last the
// fallback. A page whose meta declares "ISO-8859-1" is read as windows-1252.
std::string HtmlEncoding(std::string_view bytes, const std::string& fallback) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return "UTF-8";
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE")
        return "UTF-16LE";
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF")
        return "UTF-16BE";
    std::string head(bytes.substr(0, kDeclarationWindow));
    for (char& c : head)
        c = Lower(c);
    std::string declared = DeclaredAfter(head, "charset");
    // head is lowered already, so "<?XML" counts too, but only at the very first byte.
    if (declared.empty() && head.compare(0, 5, "<?xml") == 0)
        declared = DeclaredAfter(head, "encoding");
    // Pages labelled Latin-1 or ASCII were written in the Windows code page, as browsers know.
    if (declared == "iso-8859-1" || declared == "latin1" || declared == "us-ascii" ||
        declared == "ascii")
        declared = "windows-1252";
    // A wide character set named inside the text itself cannot be right (the name was read as
    // single bytes); browsers ignore it too.
    if (declared.compare(0, 6, "utf-16") == 0 || declared.compare(0, 6, "utf-32") == 0 ||
        declared.compare(0, 3, "ucs") == 0 || declared == "unicode")
        declared.clear();
    // A name libxml2 cannot convert is ignored, and detection goes on.
    if (!declared.empty() && KnownEncoding(declared))
        return declared;
    // Plain ASCII is valid UTF-8, so a page without a declaration and without high bytes is read
    // as UTF-8.
    return ValidUtf8(bytes) ? "UTF-8" : fallback;
}

void ReadHtml(const std::string& bytes, const std::string& fallback, HtmlHandler& handler) {
    // libxml2 takes the size as an int, so larger inputs are skipped along with empty ones.
    if (bytes.empty() || bytes.size() > INT_MAX)
        return;
    htmlParserCtxtPtr context =
        htmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    if (context == nullptr)
        return;
    // NONET forbids network fetches, and NOIMPLIED keeps the parser from inventing html and body
    // elements the page lacks.
    htmlCtxtUseOptions(context, HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED);
    // Zero-initialized, so every callback not set below stays null.
    xmlSAXHandler events{};
    // The structured error channel: libxml2 reports nothing of a help file's mistakes on its
    // own, and the global error handlers stay untouched (this runs in worker threads too).
    events.initialized = XML_SAX2_MAGIC;
    events.startElement = OnStart;
    events.endElement = OnEnd;
    events.characters = OnText;
    events.ignorableWhitespace = OnText; // blanks between elements part words
    // Set so that script and style contents arrive here rather than as characters.
    events.cdataBlock = OnScript;
    events.warning = OnError;
    events.error = OnError;
    events.fatalError = OnError;
    events.serror = OnStructuredError;
    *context->sax = events;
    // Lives on the stack, which is enough because parsing ends before this function returns.
    Reading reading{&handler, context};
    context->userData = &reading;
    // When no converter is found, the parser keeps its own choice of encoding.
    if (xmlCharEncodingHandlerPtr encoder =
            xmlFindCharEncodingHandler(HtmlEncoding(bytes, fallback).c_str()))
        xmlSwitchToEncoding(context, encoder);
    htmlParseDocument(context);
    htmlFreeParserCtxt(context);
}

// Names match without regard to ASCII case. An attribute without a value gives "" rather than
// null, so null always means absent; "<a HREF=x>" asked for "href" gives "x".
const char* Attribute(const char* const* attributes, const char* name) {
    for (; attributes != nullptr && attributes[0] != nullptr; attributes += 2) {
        const char* key = attributes[0];
        size_t i = 0;
        while (key[i] != '\0' && name[i] != '\0' && Lower(key[i]) == Lower(name[i]))
            ++i;
        if (key[i] == '\0' && name[i] == '\0')
            return attributes[1] != nullptr ? attributes[1] : "";
    }
    return nullptr;
}

} // namespace zv
