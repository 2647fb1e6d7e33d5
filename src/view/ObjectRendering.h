#pragma once

#include "platform/XslTemplate.h"

#include <libxml/tree.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zv {

// What a view made of an object: the page, and how far up it had to go for one.
struct ObjectRendering {
    std::string html;
    // The level whose element gave the page (0: the object itself); the level count when
    // none gave anything.
    size_t renderedLevel = 0;
    // The object ids of the levels below the rendered one, from the top down, ":" between:
    // what the page's showObject is told to open.
    std::string objectPath;
};

// The levels of an object: 0 is the object itself, each next one the object above it, the
// last the catalog's root. Looked up only as far as the rendering goes.
struct ObjectLevels {
    size_t count = 0;
    std::function<xmlNodePtr(size_t)> element; // throws when the level's element is gone
    std::function<std::string(size_t)> objectId;
};

using TransformRunner = std::function<std::string(xmlNodePtr, const XslTemplate&)>;

// Renders an object as the detail pane does: a view's stylesheets in order on the object's
// element until one gives output, then the same on each level above it. Errors of a
// stylesheet (XsltError) go to the caller.
// The page shown in place of one that a view's stylesheet could not make: the old page must
// not stand in for it, and the person (or the publisher) learns why.
std::string ViewFailurePage(const std::string& catalogPath, const std::string& view,
                            const std::string& error);

ObjectRendering RenderObject(const ObjectLevels& levels,
                             const std::vector<std::shared_ptr<XslTemplate>>& stylesheets,
                             const TransformRunner& transform);

} // namespace zv
