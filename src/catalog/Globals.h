#pragma once

#include <string>
#include <vector>

namespace zv {

// Global parameters are entries "name=value" whose names start with g_.
std::string GlobalName(const std::string& entry);  // text before the first "="
std::string GlobalValue(const std::string& entry); // text between the first and second "="

// Merges the g_ parts of a query string into `globals`, then drops entries with an empty
// value. Throws CatalogError for a g_ part without "=".
void MergeGlobals(std::vector<std::string>& globals, const std::string& query);

// Replaces every "$name" by its value, entry by entry, case-sensitively.
std::string ApplyGlobals(const std::vector<std::string>& globals, const std::string& text);

} // namespace zv
