/*
 * Handles global parameters kept as "name=value" strings. It splits them into name and value,
 * merges the g_ parts of an &-separated query into the list, and substitutes "$name" references in
 * text. Name lookup during a merge ignores case, but substitution does not.
 */
#include "catalog/Globals.h"

#include "catalog/CatalogError.h"
#include "catalog/KeyedCollection.h"
#include "platform/Text.h"

#include <algorithm>

namespace zv {
namespace {

bool StartsWithG(const std::string& name) {
    // Requires 'g' or 'G' followed by an underscore.
    return name.size() >= 2 && (name[0] == 'g' || name[0] == 'G') && name[1] == '_';
}

} // namespace

std::string GlobalName(const std::string& entry) {
    // An entry without '=' is all name, because find returns npos.
    return entry.substr(0, entry.find('='));
}

std::string GlobalValue(const std::string& entry) {
    std::vector<std::string> parts = SplitText(entry, "=");
    return parts.size() > 1 ? parts[1] : std::string();
}

// Matches names case-insensitively through FoldKey. A match is rewritten as the query's spelling
// of the name plus its value; a new part is appended unchanged. For example, globals ["g_a=3"] and
// query "g_A=5&x=1" give ["g_A=5"], and x is ignored. The final sweep drops every entry, old or
// new, whose value is empty.
void MergeGlobals(std::vector<std::string>& globals, const std::string& query) {
    if (!query.empty()) {
        for (const std::string& part : SplitText(query, "&")) {
            std::vector<std::string> pieces = SplitText(part, "=");
            const std::string& name = pieces[0];
            if (!StartsWithG(name))
                continue;
            if (pieces.size() < 2)
                throw CatalogError("global parameter without a value: " + part);
            const std::string& value = pieces[1];
            auto found = std::find_if(globals.begin(), globals.end(), [&](const std::string& e) {
                return FoldKey(GlobalName(e)) == FoldKey(name);
            });
            if (found != globals.end())
                *found = name + "=" + value;
            else
                globals.push_back(part);
        }
    }
    globals.erase(std::remove_if(globals.begin(), globals.end(),
                                 [](const std::string& e) { return GlobalValue(e).empty(); }),
                  globals.end());
}

// Applies entries in order, each to the previous result, so a later entry also rewrites text an
// earlier value inserted. The search is a plain substring match: with "g_a=1" listed first,
// "$g_ab" becomes "1b".
std::string ApplyGlobals(const std::vector<std::string>& globals, const std::string& text) {
    std::string result = text;
    for (const std::string& entry : globals) {
        std::string reference = "$" + GlobalName(entry);
        std::string value = GlobalValue(entry);
        std::string replaced;
        size_t start = 0;
        size_t found;
        // Scans left to right; an inserted value is not searched again for the same reference.
        while ((found = result.find(reference, start)) != std::string::npos) {
            replaced.append(result, start, found - start);
            replaced += value;
            start = found + reference.size();
        }
        replaced.append(result, start, std::string::npos);
        result = std::move(replaced);
    }
    return result;
}

} // namespace zv
