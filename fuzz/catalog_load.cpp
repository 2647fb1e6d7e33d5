// Loads a catalog from arbitrary bytes and does what the viewer does next: the outline's root
// and first levels, the default view's pages of the root, and every fragment merged in.
#include "catalog/CExplorerPricelist.h"
#include "fuzz/FuzzSupport.h"
#include "platform/PrivateTempDir.h"
#include "tree/NodeKeys.h"

#include <exception>

namespace {

// The children lists of an element and of its first listed child, as the tree asks for them
// when a person opens two levels.
void OpenTwoLevels(const zv::CExplorerPricelist& catalog, xmlNodePtr element) {
    if (element == nullptr)
        return;
    const std::string path = zv::ElementPath(catalog, element);
    std::unique_ptr<zv::XmlDocument> list = catalog.Children(path);
    if (!list || list->DocumentElement() == nullptr)
        return;
    for (xmlNodePtr child = list->DocumentElement()->children; child != nullptr;
         child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const std::string id = zv::AttributeText(child, "OBJECTID");
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        catalog.Children(path + "/*[@OBJECTID=" + id + "]");
        break;
    }
}

void RenderWithDefaultView(const zv::CExplorerPricelist& catalog) {
    for (const auto& view : catalog.Views()) {
        if (!view.second.DefaultDisplay())
            continue;
        for (const auto& sheet : view.second.StyleSheets()) {
            try {
                catalog.TransformNode(catalog.DocumentElement(), *sheet);
            } catch (const std::exception&) {
            }
        }
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zv::PrivateTempDir tempDir;
    const std::string path = tempDir.Path() + "/input.tbe";
    zv::fuzz::WriteInput(path, data, size);

    zv::CExplorerPricelist catalog;
    if (!catalog.Load(path, tempDir.Path()))
        return 0;
    try {
        catalog.TreeRoot();
    } catch (const std::exception&) {
    }
    try {
        OpenTwoLevels(catalog, catalog.DocumentElement());
        RenderWithDefaultView(catalog);
        catalog.LoadAllFragments();
        OpenTwoLevels(catalog, catalog.DocumentElement());
    } catch (const std::exception&) {
        // Lookups that throw are reported to the person by the window; only crashes count.
    }
    return 0;
}
