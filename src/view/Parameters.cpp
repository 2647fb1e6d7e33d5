/*
 * Compares, filters and converts request parameter lists for the view's stylesheets and for the
 * side-data lookup.
 */
#include "view/Parameters.h"

#include "catalog/Globals.h"
#include "catalog/KeyedCollection.h"
#include "platform/Text.h"

#include <libxml/tree.h>

#include <algorithm>

namespace zv {

bool ParamsEqual(const ParamList& a, const ParamList& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Entries are compared by position, so the same entries in another order are not equal.
        if (FoldKey(a[i]) != FoldKey(b[i]))
            return false;
    }
    return true;
}

ParamList LocalParameters(const std::string& text) {
    ParamList locals;
    if (text.empty())
        return locals;
    for (std::string& piece : SplitText(text, "&")) {
        // Names starting with g_ in any case are dropped; a name shorter than two characters is
        // kept.
        if (FoldKey(GlobalName(piece).substr(0, 2)) != "g_")
            locals.push_back(std::move(piece));
    }
    return locals;
}

bool IsSideDataParameter(const std::string& name) {
    std::string folded = FoldKey(name);
    return folded == "saxtext" || folded == "saxpath" || folded == "saxtag";
}

SideDataRequest SideDataParameters(const ParamList& params) {
    SideDataRequest request;
    for (const std::string& entry : params) {
        const std::string name = FoldKey(GlobalName(entry));
        if (name == "saxtext")
            request.text = GlobalValue(entry);
        else if (name == "saxpath")
            request.path = GlobalValue(entry);
        else if (name == "saxtag")
            request.tag = GlobalValue(entry);
    }
    return request;
}

XsltParams StylesheetParams(const ParamList& params) {
    XsltParams result;
    auto add = [&result](const std::string& name, const std::string& value) {
        // The name match is exact, so names differing only in case stay separate entries; a
        // replaced entry keeps its first place.
        auto same = std::find_if(result.begin(), result.end(),
                                 [&name](const auto& entry) { return entry.first == name; });
        if (same != result.end())
            same->second = value;
        else
            result.emplace_back(name, value);
    };
    for (const std::string& entry : params) {
        std::string name = GlobalName(entry);
        // xmlValidateNCName gives 0 only for a valid XML name without a colon, so names like "1a"
        // or "a:b" are skipped.
        if (IsSideDataParameter(name) ||
            xmlValidateNCName(reinterpret_cast<const xmlChar*>(name.c_str()), 0) != 0)
            continue;
        add(name, GlobalValue(entry));
    }
    // Because it goes through add, queryId=1 replaces any queryId the request brought and takes
    // that entry's place, or goes last.
    add("queryId", "1");
    return result;
}

} // namespace zv
