#pragma once

// One-time set-up of libxml2/libxslt for the whole process: safe parsing defaults, the
// extension functions catalogs rely on, and silenced library error output.
namespace zv {

void EnsureXmlLibrary();
// libxml2 keeps its error handlers per thread: a thread of ours that parses or transforms
// silences them for itself first.
void QuietXmlErrorsOnThisThread();

// Options every parse uses: no network, blank text nodes dropped, entities replaced (any
// external one is refused by the loader installed in EnsureXmlLibrary).
int XmlParseOptions();

} // namespace zv
