/*
 * Exposes libxml2 nodes to Duktape scripts as small wrapper objects that hold only a table index
 * and a call generation, never a pointer. Every getter and method first resolves `this` through
 * ThisNode or ThisList, which look up the ScriptNodeTable kept in the global stash and raise a
 * script error for a wrapper of another generation. Nodes found are appended to that table and
 * handed back as new wrappers. InstallNodeModel must run on a context before any node or list is
 * pushed, because wrappers take their prototypes from the stash. Each native does its checks and
 * raises its errors before it creates a ScriptGuard::InNative or takes libxml2 memory, and
 * Utf8FromEngine separately turns engine strings into valid UTF-8.
 */
#include "platform/msxml/ScriptNodes.h"

#include "platform/Budgets.h"
#include "platform/msxml/ScriptGuard.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <new>

// Natives here are called by the engine, which unwinds errors with longjmp: an error is only
// raised where nothing of ours that needs cleaning up is alive, and no C++ exception ever
// leaves a native.
namespace zv {
namespace {

// Hidden-symbol keys: they live on the stash and on wrappers, where the script's own property
// names cannot reach them.
constexpr const char* kTable = DUK_HIDDEN_SYMBOL("zvTable");
constexpr const char* kNodePrototype = DUK_HIDDEN_SYMBOL("zvNode");
constexpr const char* kListPrototype = DUK_HIDDEN_SYMBOL("zvList");
constexpr const char* kEntry = DUK_HIDDEN_SYMBOL("e");
constexpr const char* kCall = DUK_HIDDEN_SYMBOL("g");
constexpr const char* kCount = DUK_HIDDEN_SYMBOL("n");
constexpr const char* kCursor = DUK_HIDDEN_SYMBOL("c");
// The nodes one call may hold: far more than a page shows, far less than memory allows.
constexpr size_t kMaxEntries = 4'000'000;

constexpr const char* kStale = "This node belongs to an earlier call of the script.";
constexpr const char* kTooMany = "The script holds too many nodes.";
constexpr const char* kStopped = "The script was stopped.";
constexpr const char* kBadPath = "The XPath expression is not valid.";

// libxml2 takes unsigned-char strings; this only reinterprets the pointer and copies nothing.
const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

// Reads back the pointer InstallNodeModel put in the stash and pops both pushed values, leaving
// the stack as it was.
ScriptNodeTable* Table(duk_context* ctx) {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kTable);
    auto* table = static_cast<ScriptNodeTable*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    return table;
}

// Raises an engine error, which longjmps out of the native, so nothing with a destructor may be
// alive in the caller at this point.
[[noreturn]] void Fail(duk_context* ctx, const char* message) {
    duk_error(ctx, DUK_ERR_ERROR, "%s", message);
    std::abort(); // duk_error does not return
}

// Enters `nodes` into the table; the index of the first, or -1 when the table is full.
double Enter(ScriptNodeTable& table, const xmlNodePtr* nodes, size_t count) {
    // Checked before inserting so the table never passes kMaxEntries: with 3,999,999 entries,
    // adding 2 returns -1. A bad_alloc is caught here because no C++ exception may reach the
    // engine.
    if (table.nodes.size() + count > kMaxEntries)
        return -1;
    try {
        const double first = static_cast<double>(table.nodes.size());
        table.nodes.insert(table.nodes.end(), nodes, nodes + count);
        return first;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Stack: the new object, then the stash, then the prototype; duk_set_prototype(-3) pops the
// prototype into the object's prototype, and the following pop drops the stash, leaving only the
// wrapper.
void PushWrapper(duk_context* ctx, const char* prototype, double entry, double call) {
    duk_push_object(ctx);
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, prototype);
    duk_set_prototype(ctx, -3);
    duk_pop(ctx);
    duk_push_number(ctx, entry);
    duk_put_prop_string(ctx, -2, kEntry);
    duk_push_number(ctx, call);
    duk_put_prop_string(ctx, -2, kCall);
}

// A node list of `count` table entries from `first`.
void PushListWrapper(duk_context* ctx, double first, size_t count, double call) {
    // kCount bounds the list and kCursor starts nextNode() at the first entry; "length" is a
    // plain, visible property, so a script can overwrite it without changing kCount.
    PushWrapper(ctx, kListPrototype, first, call);
    duk_push_number(ctx, static_cast<double>(count));
    duk_put_prop_string(ctx, -2, kCount);
    duk_push_number(ctx, 0);
    duk_put_prop_string(ctx, -2, kCursor);
    duk_push_number(ctx, static_cast<double>(count));
    duk_put_prop_string(ctx, -2, "length");
}

void PushNode(duk_context* ctx, xmlNodePtr node) {
    if (node == nullptr) {
        duk_push_null(ctx);
        return;
    }
    // A null node becomes script null and takes no entry, so a missing parent or sibling never
    // fills the table.
    ScriptNodeTable* table = Table(ctx);
    const double entry = Enter(*table, &node, 1);
    if (entry < 0)
        Fail(ctx, kTooMany);
    PushWrapper(ctx, kNodePrototype, entry, table->generation);
}

void PushList(duk_context* ctx, const xmlNodePtr* nodes, size_t count) {
    ScriptNodeTable* table = Table(ctx);
    const double first = Enter(*table, nodes, count);
    if (first < 0)
        Fail(ctx, kTooMany);
    PushListWrapper(ctx, first, count, table->generation);
}

// A missing or non-numeric property reads as -1, the value EntryOf and ThisList treat as "not
// ours".
double NumberProperty(duk_context* ctx, duk_idx_t index, const char* key) {
    duk_get_prop_string(ctx, index, key);
    const double value = duk_get_number_default(ctx, -1, -1);
    duk_pop(ctx);
    return value;
}

// The entry a wrapper at `index` names, or -1 when it is not a wrapper of this call.
double EntryOf(duk_context* ctx, duk_idx_t index, const ScriptNodeTable& table) {
    if (!duk_is_object(ctx, index))
        return -1;
    const double entry = NumberProperty(ctx, index, kEntry);
    // A wrapper kept from an earlier call carries the old generation: after NextCall moves the
    // table to generation 3, a wrapper with kCall 2 gives -1.
    if (entry < 0 || NumberProperty(ctx, index, kCall) != table.generation)
        return -1;
    return entry;
}

xmlNodePtr ThisNode(duk_context* ctx) {
    ScriptNodeTable* table = Table(ctx);
    duk_push_this(ctx);
    const double entry = EntryOf(ctx, -1, *table);
    duk_pop(ctx);
    // The size check also refuses an entry past the end.
    if (entry < 0 || entry >= static_cast<double>(table->nodes.size()))
        Fail(ctx, kStale);
    return table->nodes[static_cast<size_t>(entry)];
}

// Must run before any InNative is created, since Fail longjmps and would skip its destructor.
void CheckBudget(duk_context* ctx) {
    if (ScriptGuard::Abandoning())
        Fail(ctx, kStopped);
}

// Pushes libxml2 text and frees it.
void PushOwnedText(duk_context* ctx, xmlChar* text) {
    // A null result, such as from a failed copy, becomes the empty string; the libxml2 text is
    // freed after Duktape has copied it.
    duk_push_string(ctx, text != nullptr ? reinterpret_cast<const char*>(text) : "");
    xmlFree(text);
}

// Returns a new string the caller frees: "prefix:name" when the node's namespace has a prefix,
// otherwise a copy of the local name.
xmlChar* QualifiedName(xmlNodePtr node) {
    if (node->ns != nullptr && node->ns->prefix != nullptr)
        return xmlBuildQName(node->name, node->ns->prefix, nullptr, 0);
    return xmlStrdup(node->name);
}

duk_ret_t GetText(duk_context* ctx) {
    xmlNodePtr node = ThisNode(ctx);
    // Created only after ThisNode, which can fail; from here on this native raises no error.
    ScriptGuard::InNative native;
    PushOwnedText(ctx, xmlNodeGetContent(node));
    return 1;
}

duk_ret_t GetXml(duk_context* ctx) {
    xmlNodePtr node = ThisNode(ctx);
    // The budget is checked here, not in every getter, because serializing a large subtree is the
    // costly case.
    CheckBudget(ctx);
    ScriptGuard::InNative native;
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr) {
        duk_push_string(ctx, "");
        return 1;
    }
    // An attribute is written as name="value" with xmlBufferWriteQuotedString choosing the quotes;
    // other nodes are serialized with no indentation and no added formatting.
    if (node->type == XML_ATTRIBUTE_NODE) {
        xmlChar* name = QualifiedName(node);
        xmlChar* value = xmlNodeGetContent(node);
        xmlBufferCat(buffer, name);
        xmlBufferCCat(buffer, "=");
        xmlBufferWriteQuotedString(buffer, value != nullptr ? value : X(""));
        xmlFree(name);
        xmlFree(value);
    } else {
        xmlNodeDump(buffer, node->doc, node, 0, 0);
    }
    duk_push_lstring(ctx, reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<duk_size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return 1;
}

duk_ret_t GetNodeName(duk_context* ctx) {
    xmlNodePtr node = ThisNode(ctx);
    ScriptGuard::InNative native;
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        PushOwnedText(ctx, QualifiedName(node));
        break;
    case XML_TEXT_NODE:
        duk_push_string(ctx, "#text");
        break;
    case XML_CDATA_SECTION_NODE:
        duk_push_string(ctx, "#cdata-section");
        break;
    case XML_COMMENT_NODE:
        duk_push_string(ctx, "#comment");
        break;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        duk_push_string(ctx, "#document");
        break;
    case XML_DOCUMENT_FRAG_NODE:
        duk_push_string(ctx, "#document-fragment");
        break;
    // Other node types fall back to libxml2's own name, so a processing instruction shows its
    // target.
    default:
        duk_push_string(ctx,
                        node->name != nullptr ? reinterpret_cast<const char*>(node->name) : "");
    }
    return 1;
}

duk_ret_t GetBaseName(duk_context* ctx) {
    xmlNodePtr node = ThisNode(ctx);
    // Only elements, attributes and processing instructions have a base name; the namespace prefix
    // is left out, so for "xlink:href" this gives "href".
    const bool named = node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE ||
                       node->type == XML_PI_NODE;
    duk_push_string(ctx, named ? reinterpret_cast<const char*>(node->name) : "");
    return 1;
}

duk_ret_t GetNodeValue(duk_context* ctx) {
    xmlNodePtr node = ThisNode(ctx);
    ScriptGuard::InNative native;
    switch (node->type) {
    case XML_ATTRIBUTE_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        PushOwnedText(ctx, xmlNodeGetContent(node));
        break;
    // Elements and documents have no value in this model and give null rather than their text.
    default:
        duk_push_null(ctx);
    }
    return 1;
}

duk_ret_t GetNodeType(duk_context* ctx) {
    xmlNodePtr node = ThisNode(ctx);
    // The DOM's numbers; a temporary tree is a document fragment.
    int type = static_cast<int>(node->type);
    // A document whose name begins with a space reports 11, the fragment type; an HTML document
    // reports 9, the same number as an XML one. Every other type passes through as libxml2's own
    // number.
    if (node->type == XML_DOCUMENT_NODE && node->name != nullptr && node->name[0] == ' ')
        type = 11;
    else if (node->type == XML_HTML_DOCUMENT_NODE)
        type = 9;
    duk_push_int(ctx, type);
    return 1;
}

duk_ret_t GetParentNode(duk_context* ctx) {
    xmlNodePtr node = ThisNode(ctx);
    // The document itself has no parent node for scripts, whatever libxml2 stores there.
    PushNode(ctx, node->type == XML_DOCUMENT_NODE ? nullptr : node->parent);
    return 1;
}

// An attribute's value is no child node in the model scripts know.
bool HasChildren(xmlNodePtr node) {
    // libxml2 keeps an attribute's value as child text nodes; this hides them from firstChild,
    // lastChild and childNodes.
    return node->type != XML_ATTRIBUTE_NODE;
}

duk_ret_t GetFirstChild(duk_context* ctx) {
    xmlNodePtr node = ThisNode(ctx);
    PushNode(ctx, HasChildren(node) ? node->children : nullptr);
    return 1;
}

duk_ret_t GetLastChild(duk_context* ctx) {
    xmlNodePtr node = ThisNode(ctx);
    PushNode(ctx, HasChildren(node) ? node->last : nullptr);
    return 1;
}

duk_ret_t GetNextSibling(duk_context* ctx) {
    xmlNodePtr node = ThisNode(ctx);
    PushNode(ctx, node->type == XML_ATTRIBUTE_NODE ? nullptr : node->next);
    return 1;
}

duk_ret_t GetPreviousSibling(duk_context* ctx) {
    xmlNodePtr node = ThisNode(ctx);
    PushNode(ctx, node->type == XML_ATTRIBUTE_NODE ? nullptr : node->prev);
    return 1;
}

// Whether the list of `node`'s children was entered whole; false when the table is full.
bool EnterChildren(ScriptNodeTable& table, xmlNodePtr node, double& first, size_t& count) {
    // `first` is the table size before anything is entered, so the children take entries
    // first..first+count-1 and the list names them whole. An attribute gives an empty list that
    // starts at the current end.
    first = static_cast<double>(table.nodes.size());
    count = 0;
    if (node->type == XML_ATTRIBUTE_NODE)
        return true;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (Enter(table, &child, 1) < 0)
            return false;
        ++count;
    }
    return true;
}

// No InNative here: EnterChildren can fill the table, and Fail must not cross a live InNative.
duk_ret_t GetChildNodes(duk_context* ctx) {
    xmlNodePtr node = ThisNode(ctx);
    ScriptNodeTable* table = Table(ctx);
    double first = 0;
    size_t count = 0;
    if (!EnterChildren(*table, node, first, count))
        Fail(ctx, kTooMany);
    PushListWrapper(ctx, first, count, table->generation);
    return 1;
}

duk_ret_t GetAttribute(duk_context* ctx) {
    // The string conversion can raise an engine error, so it runs before ThisNode and before
    // InNative exists.
    const char* name = duk_to_string(ctx, 0); // before anything of ours is held
    xmlNodePtr node = ThisNode(ctx);
    if (node->type != XML_ELEMENT_NODE) {
        duk_push_null(ctx);
        return 1;
    }
    ScriptGuard::InNative native;
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr;
         attribute = attribute->next) {
        // Attributes are matched on their qualified name, so getAttribute("xml:lang") finds an
        // attribute with the xml prefix.
        xmlChar* qualified = QualifiedName(reinterpret_cast<xmlNodePtr>(attribute));
        const bool same = xmlStrEqual(qualified, X(name));
        xmlFree(qualified);
        if (same) {
            PushOwnedText(ctx, xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute)));
            return 1;
        }
    }
    duk_push_null(ctx);
    return 1;
}

// Evaluates `expression` at `node`, as a catalog XPath is: within the step budget.
xmlXPathObjectPtr Select(xmlNodePtr node, const char* expression) {
    // For a document node, the node is its own document.
    xmlDocPtr doc = node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE
                        ? reinterpret_cast<xmlDocPtr>(node)
                        : node->doc;
    xmlXPathContextPtr xpath = xmlXPathNewContext(doc);
    if (xpath == nullptr)
        return nullptr;
    xpath->node = node;
    // The step limit bounds the evaluation's work; the context is freed at once, so nothing of it
    // outlives this call.
    xpath->opLimit = kXPathStepLimit;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(expression), xpath);
    xmlXPathFreeContext(xpath);
    // Only node sets are kept: an expression such as "count(*)" gives a number, which is freed,
    // and the script gets kBadPath.
    if (result != nullptr && result->type != XPATH_NODESET) {
        xmlXPathFreeObject(result);
        return nullptr;
    }
    return result;
}

// The node set of the expression (argument 0) at `this`; an error for the script when the
// expression is no node-set expression.
xmlXPathObjectPtr SelectAtThis(duk_context* ctx) {
    const char* expression = duk_to_string(ctx, 0);
    xmlNodePtr node = ThisNode(ctx);
    CheckBudget(ctx);
    xmlXPathObjectPtr result = nullptr;
    {
        // Scoped to the block so the marker ends before Fail can run.
        ScriptGuard::InNative native;
        result = Select(node, expression);
    }
    if (result == nullptr)
        Fail(ctx, kBadPath);
    return result;
}

duk_ret_t SelectNodes(duk_context* ctx) {
    xmlXPathObjectPtr result = SelectAtThis(ctx);
    const xmlNodeSetPtr set = result->nodesetval;
    ScriptNodeTable* table = Table(ctx);
    const size_t count = set != nullptr ? static_cast<size_t>(set->nodeNr) : 0;
    // With an empty set nothing is entered and the list starts at the current end, so ThisList's
    // bound check still holds. The result is freed before Fail, so the error leaks nothing.
    const double first =
        count > 0 ? Enter(*table, set->nodeTab, count) : static_cast<double>(table->nodes.size());
    xmlXPathFreeObject(result);
    if (first < 0)
        Fail(ctx, kTooMany);
    PushListWrapper(ctx, first, count, table->generation);
    return 1;
}

duk_ret_t SelectSingleNode(duk_context* ctx) {
    xmlXPathObjectPtr result = SelectAtThis(ctx);
    // Only the first node of the set is taken; with none found, PushNode pushes null.
    xmlNodePtr found = nullptr;
    if (result->nodesetval != nullptr && result->nodesetval->nodeNr > 0)
        found = result->nodesetval->nodeTab[0];
    xmlXPathFreeObject(result);
    PushNode(ctx, found);
    return 1;
}

// The list at `this`: its first entry and its size, or an error for a list of another call.
void ThisList(duk_context* ctx, double& first, double& count) {
    ScriptNodeTable* table = Table(ctx);
    duk_push_this(ctx);
    first = EntryOf(ctx, -1, *table);
    count = NumberProperty(ctx, -1, kCount);
    duk_pop(ctx);
    // A list that would run past the table's end counts as stale.
    if (first < 0 || count < 0 || first + count > static_cast<double>(table->nodes.size()))
        Fail(ctx, kStale);
}

duk_ret_t ListItem(duk_context* ctx) {
    const double index = duk_to_number(ctx, 0);
    double first = 0;
    double count = 0;
    ThisList(ctx, first, count);
    // Written as a negation so that a NaN index also gives null; a fraction is truncated, so
    // item(1.5) reads entry first+1.
    if (!(index >= 0 && index < count)) {
        duk_push_null(ctx);
        return 1;
    }
    PushNode(ctx, Table(ctx)->nodes[static_cast<size_t>(first + index)]);
    return 1;
}

duk_ret_t ListNextNode(duk_context* ctx) {
    double first = 0;
    double count = 0;
    ThisList(ctx, first, count);
    duk_push_this(ctx);
    // The cursor lives on the wrapper itself, so two lists over the same nodes step separately.
    const double cursor = NumberProperty(ctx, -1, kCursor);
    if (!(cursor >= 0 && cursor < count)) {
        duk_pop(ctx);
        duk_push_null(ctx);
        return 1;
    }
    // The cursor is stored before PushNode.
    duk_push_number(ctx, cursor + 1);
    duk_put_prop_string(ctx, -2, kCursor);
    duk_pop(ctx);
    PushNode(ctx, Table(ctx)->nodes[static_cast<size_t>(first + cursor)]);
    return 1;
}

duk_ret_t ListReset(duk_context* ctx) {
    double first = 0;
    double count = 0;
    // Validates `this` first, so reset() on a stale list is an error as well.
    ThisList(ctx, first, count);
    duk_push_this(ctx);
    duk_push_number(ctx, 0);
    duk_put_prop_string(ctx, -2, kCursor);
    duk_pop(ctx);
    return 0;
}

// Stack: prototype, name, function; the accessor goes on the object at -3 and both pushed values
// are consumed. There is no setter, so assigning e.g. `text` changes nothing.
void DefineGetter(duk_context* ctx, const char* name, duk_c_function getter) {
    duk_push_string(ctx, name);
    duk_push_c_function(ctx, getter, 0);
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE);
}

void DefineMethod(duk_context* ctx, const char* name, duk_c_function method, duk_idx_t args) {
    duk_push_c_function(ctx, method, args);
    duk_put_prop_string(ctx, -2, name);
}

} // namespace

// Leaves the stash at the bottom of the values this function pushes; each prototype is built above
// it, stored under its hidden key, and the stash is popped at the end.
void InstallNodeModel(duk_context* ctx, ScriptNodeTable* table) {
    duk_push_global_stash(ctx);
    duk_push_pointer(ctx, table);
    duk_put_prop_string(ctx, -2, kTable);

    duk_push_object(ctx);
    DefineGetter(ctx, "text", GetText);
    DefineGetter(ctx, "xml", GetXml);
    DefineGetter(ctx, "nodeName", GetNodeName);
    DefineGetter(ctx, "baseName", GetBaseName);
    DefineGetter(ctx, "nodeValue", GetNodeValue);
    DefineGetter(ctx, "nodeType", GetNodeType);
    DefineGetter(ctx, "parentNode", GetParentNode);
    DefineGetter(ctx, "childNodes", GetChildNodes);
    DefineGetter(ctx, "firstChild", GetFirstChild);
    DefineGetter(ctx, "lastChild", GetLastChild);
    DefineGetter(ctx, "nextSibling", GetNextSibling);
    DefineGetter(ctx, "previousSibling", GetPreviousSibling);
    DefineMethod(ctx, "getAttribute", GetAttribute, 1);
    DefineMethod(ctx, "selectNodes", SelectNodes, 1);
    DefineMethod(ctx, "selectSingleNode", SelectSingleNode, 1);
    duk_put_prop_string(ctx, -2, kNodePrototype);

    duk_push_object(ctx);
    DefineMethod(ctx, "item", ListItem, 1);
    DefineMethod(ctx, "nextNode", ListNextNode, 0);
    DefineMethod(ctx, "reset", ListReset, 0);
    duk_put_prop_string(ctx, -2, kListPrototype);
    duk_pop(ctx);
}

void PushNodeList(duk_context* ctx, const xmlNodePtr* nodes, size_t count) {
    PushList(ctx, nodes, count);
}

// A node wrapper has no kCount, so its count reads as -1 and the node's own text is used; a list
// with kCount 0 gives empty text. For any other list the entry is its first node.
bool NodeValueText(duk_context* ctx, duk_idx_t index, std::string& text) {
    if (!duk_is_object(ctx, index))
        return false;
    ScriptNodeTable* table = Table(ctx);
    const double entry = EntryOf(ctx, index, *table);
    if (entry < 0)
        return false;
    const double count = NumberProperty(ctx, index, kCount);
    if (count == 0) { // an empty list
        text.clear();
        return true;
    }
    if (entry >= static_cast<double>(table->nodes.size()))
        return false;
    xmlChar* content = xmlNodeGetContent(table->nodes[static_cast<size_t>(entry)]);
    text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return true;
}

// Engine strings may hold each half of a surrogate pair as its own three-byte sequence; this joins
// such pairs into one four-byte character and replaces every byte that starts no valid sequence.
std::string Utf8FromEngine(const char* text, size_t size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::string out;
    out.reserve(size);
    const char* replacement = "\xEF\xBF\xBD";
    auto continuation = [&](size_t at) { return at < size && (bytes[at] & 0xC0) == 0x80; };
    auto append = [&](unsigned long code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    };
    // One code point from `at`, or 0xFFFFFFFF for a byte that starts none.
    auto decode = [&](size_t at, size_t& length) -> unsigned long {
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            length = 1;
            return lead;
        }
        // A lead below 0xC2 would encode a code point under 0x80 in two bytes, so it is refused
        // along with stray continuation bytes.
        if (lead >= 0xC2 && lead < 0xE0 && continuation(at + 1)) {
            length = 2;
            return ((lead & 0x1Ful) << 6) | (bytes[at + 1] & 0x3F);
        }
        if (lead >= 0xE0 && lead < 0xF0 && continuation(at + 1) && continuation(at + 2)) {
            length = 3;
            const unsigned long code =
                ((lead & 0x0Ful) << 12) | ((bytes[at + 1] & 0x3Ful) << 6) | (bytes[at + 2] & 0x3F);
            // Three-byte forms under 0x800 are overlong and refused; surrogates pass here and are
            // paired or replaced by the loop.
            return code >= 0x800 ? code : 0xFFFFFFFF;
        }
        if (lead >= 0xF0 && lead < 0xF5 && continuation(at + 1) && continuation(at + 2) &&
            continuation(at + 3)) {
            length = 4;
            const unsigned long code = ((lead & 0x07ul) << 18) | ((bytes[at + 1] & 0x3Ful) << 12) |
                                       ((bytes[at + 2] & 0x3Ful) << 6) | (bytes[at + 3] & 0x3F);
            return code >= 0x10000 && code <= 0x10FFFF ? code : 0xFFFFFFFF;
        }
        length = 1;
        return 0xFFFFFFFF;
    };
    for (size_t at = 0; at < size;) {
        size_t length = 1;
        const unsigned long code = decode(at, length);
        // Example: ED A0 BD decodes to 0xD83D and ED B8 80 to 0xDE00; they join into 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
        if (code >= 0xD800 && code < 0xDC00 && at + length < size) {
            size_t nextLength = 1;
            const unsigned long low = decode(at + length, nextLength);
            if (low >= 0xDC00 && low < 0xE000) {
                append(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                at += length + nextLength;
                continue;
            }
        }
        // A high surrogate without a low one after it, or a low one alone, gets the replacement;
        // only its own bytes are skipped.
        if (code == 0xFFFFFFFF || (code >= 0xD800 && code < 0xE000))
            out += replacement;
        else
            append(code);
        at += length;
    }
    return out;
}

} // namespace zv
