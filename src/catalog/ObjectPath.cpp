#include "catalog/ObjectPath.h"

#include "catalog/ObjectIndex.h"

#include <libxml/xpath.h>

#include <algorithm>

namespace zv {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.';
}

bool Skip(std::string_view text, size_t& pos, std::string_view token) {
    if (text.substr(pos, token.size()) != token)
        return false;
    pos += token.size();
    return true;
}

// "*" or an ASCII name. Other names are left to libxml2, whose rules for them are wider.
bool ParseNameTest(std::string_view text, size_t& pos, ObjectPath::Step& step) {
    if (Skip(text, pos, "*")) {
        step.anyName = true;
        return true;
    }
    size_t start = pos;
    if (pos >= text.size() || !IsNameStart(text[pos]))
        return false;
    while (pos < text.size() && IsNameChar(text[pos]))
        ++pos;
    step.name = std::string(text.substr(start, pos - start));
    return true;
}

// "[@OBJECTID=" then an XPath Number, perhaps negated, then "]".
bool ParsePredicate(std::string_view text, size_t& pos, ObjectPath::Step& step) {
    if (!Skip(text, pos, "[@OBJECTID="))
        return false;
    size_t start = pos;
    Skip(text, pos, "-");
    size_t digits = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        ++pos;
        ++digits;
    }
    if (Skip(text, pos, ".")) {
        while (pos < text.size() && IsDigit(text[pos])) {
            ++pos;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    std::string number(text.substr(start, pos - start));
    if (!Skip(text, pos, "]"))
        return false;
    // libxml2's own conversion, so that the value is the one its compiler would give.
    step.id = xmlXPathCastStringToNumber(reinterpret_cast<const xmlChar*>(number.c_str()));
    return true;
}

bool Matches(xmlNodePtr element, const ObjectPath::Step& step) {
    if (!step.anyName &&
        (element->ns != nullptr || step.name != reinterpret_cast<const char*>(element->name)))
        return false;
    return ObjectIndex::IdOf(element) == step.id;
}

} // namespace

std::optional<ObjectPath> ObjectPath::Parse(std::string_view xpath) {
    std::vector<Step> steps;
    size_t pos = 0;
    do {
        Step step;
        if (Skip(xpath, pos, "//"))
            step.axis = Axis::Descendant;
        else if (!Skip(xpath, pos, "/") && !steps.empty())
            return std::nullopt; // a relative first step is a child of the document node
        if (!ParseNameTest(xpath, pos, step) || !ParsePredicate(xpath, pos, step))
            return std::nullopt;
        steps.push_back(std::move(step));
    } while (pos < xpath.size());
    return ObjectPath(std::move(steps));
}

std::vector<xmlNodePtr> ObjectPath::Select(const ObjectIndex& index, xmlDocPtr doc,
                                           bool firstOnly) const {
    std::vector<xmlNodePtr> selected;
    if (steps_.empty())
        return selected;
    const Step& last = steps_.back();
    for (xmlNodePtr candidate : index.Find(last.id)) {
        if (Matches(candidate, last) && Reached(candidate, doc)) {
            selected.push_back(candidate);
            if (firstOnly)
                break;
        }
    }
    return selected;
}

bool ObjectPath::Reached(xmlNodePtr element, xmlDocPtr doc) const {
    // The element and its ancestors, document element first.
    std::vector<xmlNodePtr> chain;
    for (xmlNodePtr node = element; node != nullptr && node->type == XML_ELEMENT_NODE;
         node = node->parent)
        chain.push_back(node);
    if (chain.empty() || chain.back()->parent != reinterpret_cast<xmlNodePtr>(doc))
        return false; // not (or no longer) in the document
    std::reverse(chain.begin(), chain.end());

    // reached[i]: chain[i] is selected by the steps so far. Before the first step only the
    // document node is, which is the parent of chain[0] and an ancestor of every element.
    const size_t depth = chain.size();
    std::vector<char> reached(depth, 0);
    for (size_t s = 0; s < steps_.size(); ++s) {
        const Step& step = steps_[s];
        std::vector<char> next(depth, 0);
        bool aboveReached = s == 0; // some proper ancestor of chain[i] is reached
        for (size_t i = 0; i < depth; ++i) {
            bool parentReached = i == 0 ? s == 0 : reached[i - 1] != 0;
            if (i > 0 && reached[i - 1])
                aboveReached = true;
            bool context = step.axis == Axis::Child ? parentReached : aboveReached;
            next[i] = context && Matches(chain[i], step);
        }
        reached.swap(next);
    }
    return reached[depth - 1] != 0;
}

} // namespace zv
