#include "view/ObjectRendering.h"

namespace zv {

ObjectRendering RenderObject(const ObjectLevels& levels,
                             const std::vector<std::shared_ptr<XslTemplate>>& stylesheets,
                             const TransformRunner& transform) {
    ObjectRendering result;
    for (size_t level = 0; level < levels.count; ++level) {
        xmlNodePtr element = levels.element(level);
        for (const auto& stylesheet : stylesheets) {
            result.html = transform(element, *stylesheet);
            if (!result.html.empty()) {
                result.renderedLevel = level;
                return result;
            }
        }
        const std::string id = levels.objectId(level);
        result.objectPath = result.objectPath.empty() ? id : id + ":" + result.objectPath;
    }
    result.renderedLevel = levels.count;
    return result;
}

} // namespace zv
