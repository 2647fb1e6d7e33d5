#pragma once

// The extension functions the Windows processor offers stylesheets in the namespace
// urn:schemas-microsoft-com:xslt (the one of msxsl:node-set):
//   ms:format-date(date, picture [, locale])   ms:format-time(time, picture [, locale])
//   ms:string-compare(a, b [, language [, options]])   ms:utc(date-time)
//   ms:local-name(qname)   ms:namespace-uri(qname)   ms:number(text)
// Dates and times are XML Schema values; pictures are those of the Windows date and time
// formatting ("dddd, MMMM d, yyyy", "hh:mm:ss tt"). Text that is no such value gives an empty
// string; a locale, language or option that is not known stops the transformation with a
// message naming it, as it does on Windows.

#include <string>
#include <string_view>

namespace zv {

// Makes the functions above known to every transformation. Called once, from EnsureXmlLibrary.
void RegisterMsFunctions();

} // namespace zv
