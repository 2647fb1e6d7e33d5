// The data document: loading it whole or from fragments, and the outline's children lists.
#include "catalog/CExplorerPricelist.h"

#include "catalog/CatalogError.h"
#include "catalog/ContainerReader.h"
#include "catalog/Globals.h"
#include "catalog/IsTrue.h"
#include "catalog/ObjectIndex.h"
#include "catalog/ObjectPath.h"
#include "platform/Text.h"
#include "platform/XmlDocument.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <unordered_set>

namespace zv {
namespace {

// The first `count` characters (not bytes) of UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count) {
    size_t i = 0;
    for (size_t n = 0; i < text.size() && n < count; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return text.substr(0, i);
}

bool HasObjectChild(xmlNodePtr node) {
    for (xmlNodePtr child : ChildElements(node)) {
        if (GetAttribute(child, "OBJECTID"))
            return true;
    }
    return false;
}

std::string ChildLabel(xmlNodePtr child) {
    for (const char* field : {"NAME", "IDENTIFIER"}) {
        std::string value = TrimBlanks(NodeText(FirstChildNamed(child, field)));
        if (!value.empty())
            return value;
    }
    return FirstCharacters(TrimBlanks(NodeText(child)), 12);
}

} // namespace

void CExplorerPricelist::StartParsingFragments() {
    if (!parsing_ && !fragments_.empty())
        parsing_ = std::make_unique<FragmentParsing>(
            fragments_, loadWorkers_ != 0 ? loadWorkers_ : FragmentParsing::DefaultWorkers());
}

bool CExplorerPricelist::LoadAllFragments() {
    if (xmlValidateNCName(reinterpret_cast<const xmlChar*>(tagName_.c_str()), 0) != 0)
        throw CatalogError("fragment tag name is not a name: " + tagName_);
    StartParsingFragments();
    ObjectIndex& objects = Objects();
    // Room for every object the fragments can hold ("<a OBJECTID=\"1\"/>" takes 17 bytes), made
    // once: growing step by step would leave the smaller copies behind as holes in the heap.
    size_t room = objects.Size();
    for (const CFragment& fragment : fragments_)
        room += fragment.TextLength() / 17 + 1;
    objects.Reserve(room);
    // Each fragment's elements take document order numbers between their neighbours'; when
    // one cannot, the rest go without and the first transformation numbers the document.
    bool ordered = HasDocumentOrder(dataFile_->Handle());
    for (size_t index = 0; index < fragments_.size(); ++index) {
        CFragment& fragment = fragments_[index];
        if (fragment.ObjectId() == 0)
            continue;
        // The placeholder is what "//TAG[@OBJECTID=n]" selects first.
        ObjectPath placeholderPath({{ObjectPath::Axis::Descendant, false, tagName_,
                                     static_cast<double>(fragment.ObjectId())}});
        std::vector<xmlNodePtr> found =
            placeholderPath.Select(objects, dataFile_->Handle(), /*firstOnly=*/true);
        if (found.empty())
            return false;
        xmlNodePtr placeholder = found.front();
        ParsedFragment part = parsing_->Take(index);
        if (!part.document)
            return false;
        // The fragment was parsed with names of its own: each moved node takes the data
        // document's. Namespace declarations left behind on the fragment's own root (or its
        // xml: namespace) need the slower adoption that re-declares them.
        xmlDocPtr partDoc = part.document->Handle();
        xmlNodePtr partRoot = part.document->DocumentElement();
        const bool plainMove = partRoot->nsDef == nullptr && partDoc->oldNs == nullptr;
        OrderPlacement order;
        if (ordered && part.order.complete)
            order = PlacementForLastChildren(placeholder, part.order.elements);
        ordered = order.step > 0;
        DocumentMover mover(partDoc, dataFile_->Handle());
        for (size_t moved = 0; moved < part.objects.size(); ++moved) {
            xmlNodePtr child = part.objects[moved];
            xmlUnlinkNode(child);
            if (plainMove) {
                mover.Move(child, order);
            } else if (xmlDOMWrapAdoptNode(nullptr, partDoc, child, dataFile_->Handle(),
                                           placeholder, 0) == 0) {
                ForEachNodeBelow(child, [&order](xmlNodePtr node) {
                    if (node->type == XML_ELEMENT_NODE)
                        PlaceOrderNumber(node, order);
                });
            } else {
                xmlFreeNode(child);
                // What did move is in the document, and so in the index.
                objects.Add(
                    std::vector<xmlNodePtr>(part.objects.begin(), part.objects.begin() + moved));
                throw CatalogError("cannot move fragment content");
            }
            xmlAddChild(placeholder, child);
        }
        // One merge per fragment: its objects are in the index before the next placeholder
        // is looked for, since fragments hold placeholders of others.
        objects.Add(std::move(part.entries));
        fragment.SetLoaded(true);
    }
    if (!ordered)
        ForgetDocumentOrder(dataFile_->Handle());
    parsing_.reset();
    fragments_.clear();
    fragments_.shrink_to_fit();
    return true;
}

std::string CExplorerPricelist::TransformNode(xmlNodePtr node, const XslTemplate& stylesheet,
                                              std::vector<std::string>* notes) const {
    XsltParams params;
    params.reserve(globals_.size() + 1);
    for (const std::string& entry : globals_)
        params.emplace_back(GlobalName(entry), GlobalValue(entry));
    params.emplace_back("queryId", "1");
    return stylesheet.Transform(node, params, notes);
}

std::unique_ptr<XmlDocument> CExplorerPricelist::TreeRoot(std::vector<std::string>* notes) const {
    if (!treeRootXsl_)
        throw CatalogError("the catalog has no tree root stylesheet");
    auto document = NewParser();
    document->LoadXml(TransformNode(DocumentElement(), *treeRootXsl_, notes));
    return document;
}

std::string CExplorerPricelist::BuildChildList(xmlNodePtr node) {
    std::string text = "<PARENT>";
    for (xmlNodePtr child : ChildElements(node)) {
        std::optional<std::string> id = GetAttribute(child, "OBJECTID");
        if (!id)
            continue;
        text += "<" + NodeName(child);
        text += " OBJECTID=\"" + EscapeMarkup(*id) + "\" ";
        text += "LABEL=\"" + EscapeMarkup(ChildLabel(child)) + "\" ";
        text += "IMAGE=\"default\" ";
        text += std::string("CHILD=\"") + (HasObjectChild(child) ? "1" : "0") + "\" ";
        text += "/>\r\n";
    }
    text += "</PARENT>";
    return text;
}

std::unique_ptr<XmlDocument> CExplorerPricelist::Children(const std::string& xpath,
                                                          std::string* rawText,
                                                          std::vector<std::string>* notes) const {
    try {
        xmlNodePtr node = SingleNode(xpath);
        if (node == nullptr)
            return nullptr;
        return ChildrenOf(node, treeXsls_, rawText, notes);
    } catch (const std::exception& e) {
        if (notes != nullptr)
            notes->push_back("the children of " + xpath + ": " + e.what());
        return nullptr;
    }
}

std::unique_ptr<XmlDocument>
CExplorerPricelist::ChildrenOf(xmlNodePtr node,
                               const std::vector<std::shared_ptr<XslTemplate>>& sheets,
                               std::string* rawText, std::vector<std::string>* notes) const {
    std::string text;
    for (const auto& sheet : sheets) {
        text = TransformNode(node, *sheet, notes);
        if (!text.empty())
            break;
    }
    if (!text.empty()) {
        auto document = NewParser();
        if (document->LoadXml(text)) {
            if (rawText != nullptr)
                *rawText = text;
            return document;
        }
        if (notes != nullptr)
            notes->push_back("the tree stylesheet's list of the children of " + NodeName(node) +
                             "[@OBJECTID=" + AttributeText(node, "OBJECTID") +
                             "] is not XML; the built-in list stands in");
    }
    text = BuildChildList(node);
    auto document = NewParser();
    if (!document->LoadXml(text))
        return nullptr;
    if (rawText != nullptr)
        *rawText = text;
    return document;
}

} // namespace zv
