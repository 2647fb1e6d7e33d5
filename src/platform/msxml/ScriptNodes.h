#pragma once

#include <duktape.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

namespace zv {

// The nodes one script call was given or found. Scripts see them through small objects that
// name an entry here, never a pointer: once the call returns, its entries are gone (the nodes
// of a temporary tree may not outlive the call), and a script that kept such an object gets an
// error instead of a freed node.
struct ScriptNodeTable {
    std::vector<xmlNodePtr> nodes;
    double generation = 0;

    void NextCall() {
        nodes.clear();
        generation += 1;
    }
};

// Gives a fresh engine the node model a script of the Windows processor expects: node lists
// with length, item(i), nextNode() and reset(); nodes with text, xml, nodeName, baseName,
// nodeValue, nodeType, parentNode, childNodes, firstChild, lastChild, nextSibling,
// previousSibling, getAttribute(name), selectNodes(xpath) and selectSingleNode(xpath).
void InstallNodeModel(duk_context* ctx, ScriptNodeTable* table);

// Pushes a node list of `nodes` (entered into the table).
void PushNodeList(duk_context* ctx, const xmlNodePtr* nodes, size_t count);

// The text of the node or the first node of the list at `index` (what a script returns to
// XPath); false when the value is neither.
bool NodeValueText(duk_context* ctx, duk_idx_t index, std::string& text);

// Text from the engine as valid UTF-8: pairs of surrogates joined, anything else replaced.
std::string Utf8FromEngine(const char* text, size_t size);

} // namespace zv
