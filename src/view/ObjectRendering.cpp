/*
 * Renders an object by trying every stylesheet on each level, from the object upward, until one
 * returns non-empty HTML, and builds the page shown when a view's stylesheet fails. RenderObject
 * reads elements and ids through callbacks, so only the levels it passes are looked up.
 */
#include "view/ObjectRendering.h"

#include "platform/XmlDocument.h"

namespace zv {

std::string ViewFailurePage(const std::string& catalogPath, const std::string& view,
                            const std::string& error) {
    // When the path has no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is
    // kept.
    const std::string file = catalogPath.substr(catalogPath.rfind('/') + 1);
    return "<html><head><meta charset=\"utf-8\"><title>View failed</title></head>"
           "<body style=\"font-family: sans-serif\"><p><b>The view \"" +
           EscapeMarkup(view) + "\" of the catalog \"" + EscapeMarkup(file) +
           "\" could not show this object.</b></p><p>" + EscapeMarkup(error) + "</p></body></html>";
}

ObjectRendering RenderObject(const ObjectLevels& levels,
                             const std::vector<std::shared_ptr<XslTemplate>>& stylesheets,
                             const TransformRunner& transform) {
    ObjectRendering result;
    for (size_t level = 0; level < levels.count; ++level) {
        xmlNodePtr element = levels.element(level);
        for (const auto& stylesheet : stylesheets) {
            // The html of a stylesheet that gave nothing is overwritten by the next try, so it
            // ends empty when no level gives output.
            result.html = transform(element, *stylesheet);
            if (!result.html.empty()) {
                result.renderedLevel = level;
                return result;
            }
        }
        const std::string id = levels.objectId(level);
        // Each level that gave nothing puts its id in front: ids 5 then 3 give "5", then "3:5".
        result.objectPath = result.objectPath.empty() ? id : id + ":" + result.objectPath;
    }
    result.renderedLevel = levels.count;
    return result;
}

} // namespace zv
