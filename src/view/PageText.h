#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zv {

class CExplorerPricelist;

// Replaces every occurrence of `from` (ASCII letters compared without regard to case) by `to`
// in one pass; an empty `from` changes nothing.
std::string ReplaceNoCase(const std::string& text, const std::string& from, const std::string& to);

// Prepares rendered HTML for the machine it is shown on: support file names point at their
// extracted copies, jsDATAFILEDIR and DATAFILEDIR become the catalog's folder (with doubled
// backslashes for script literals), blank.asp becomes about:blank.
std::string SubstitutePage(const CExplorerPricelist& catalog, std::string html);

// Whether a meta element's markup asks the page to refresh itself: it holds
// http-equiv="refresh" in double quotes or http-equiv=refresh, in any case.
bool IsRefreshMeta(const std::string& markup);
// The seconds a refresh meta element waits before it moves on (its content's leading number),
// none when it names no number.
std::optional<double> RefreshSeconds(const std::string& markup);

// The markup of every <meta ...> tag in a page's text, as written.
std::vector<std::string> MetaTags(const std::string& html);

// The text escaped for use between single quotes in a script string literal.
std::string ScriptStringBody(const std::string& text);

} // namespace zv
