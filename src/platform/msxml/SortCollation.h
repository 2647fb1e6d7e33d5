#pragma once

// Text ordering as the Windows processor does it: xsl:sort on text and ms:string-compare order
// words by their letters first (accents and case only break ties), ignore hyphens and
// apostrophes unless nothing else differs, and follow the language's own collation (ICU).

#include <string>
#include <string_view>

namespace zv {

// Makes xsl:sort of every transformation in the process use the word order above (data-type
// "number" sorts as before). Called once, from EnsureXmlLibrary.
void InstallWordSort();

// ICU's id ("de_DE") for a language name as stylesheets write it ("de-DE", "EN_us", "de");
// empty when the name is malformed or ICU has no data for its language.
std::string IcuLocaleId(std::string_view language);

// The user's locale for one category ("LC_TIME", "LC_COLLATE") as POSIX chooses it: LC_ALL,
// then the category, then LANG; "C", "POSIX", unset or unknown give "en_US". The arguments are
// the variables' values (null when unset).
std::string UserLocaleId(const char* lcAll, const char* lcCategory, const char* lang);
// The same read from this process's environment, once per category.
const std::string& UserTimeLocale();
const std::string& UserCollationLocale();

struct WordOrder {
    std::string locale; // an IcuLocaleId
    bool lowerFirst = false;
    bool ignoreCase = false; // also kana and width: only letters and accents count
};

// -1, 0 or 1 as `a` sorts before, with or after `b` (UTF-8 text).
int CompareWords(std::string_view a, std::string_view b, const WordOrder& order);

} // namespace zv
