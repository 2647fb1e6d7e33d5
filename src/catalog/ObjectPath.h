#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class ObjectIndex;

// The XPath expressions the program builds to reach an object by its ids, such as
// "//GROUP[@OBJECTID=7]//ITEM[@OBJECTID=40]" or "/CATALOG[@OBJECTID=0]/*[@OBJECTID=3]",
// answered from an ObjectIndex with the nodes libxml2's XPath would select. Every step names
// an element (or "*") and compares its OBJECTID with a number; the first step starts at the
// document node.
class ObjectPath {
  public:
    enum class Axis { Child, Descendant };
    struct Step {
        Axis axis = Axis::Child;
        bool anyName = false; // "*": an element of any name and namespace
        std::string name;     // otherwise this name in no namespace
        double id = 0;
    };

    explicit ObjectPath(std::vector<Step> steps) : steps_(std::move(steps)) {}

    // Nothing for an expression not of this exact form; it is for libxml2 to evaluate.
    static std::optional<ObjectPath> Parse(std::string_view xpath);

    // The selected elements of `doc` in document order; at most one when `firstOnly`.
    std::vector<xmlNodePtr> Select(const ObjectIndex& index, xmlDocPtr doc, bool firstOnly) const;

    const std::vector<Step>& Steps() const { return steps_; }

  private:
    // Whether `element`, matching the last step, is reached through its ancestors.
    bool Reached(xmlNodePtr element, xmlDocPtr doc) const;

    std::vector<Step> steps_;
};

} // namespace zv
