#include "platform/XmlLibrary.h"

#include "platform/WorkBudget.h"
#include "platform/XslDocuments.h"
#include "platform/msxml/MsFunctions.h"
#include "platform/msxml/SortCollation.h"

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/extensions.h>
#include <libxslt/extra.h>
#include <libxslt/xsltutils.h>

#include <mutex>

namespace zv {
namespace {

constexpr const char* kMsxslNamespace = "urn:schemas-microsoft-com:xslt";

// Catalog text comes from other people: it never pulls in files or network resources.
xmlParserInputPtr RefuseExternalEntity(const char* /*url*/, const char* /*id*/,
                                       xmlParserCtxtPtr /*ctxt*/) {
    return nullptr;
}

void Silent(void*, const char*, ...) {}
void SilentStructured(void*, xmlErrorPtr) {}

} // namespace

void EnsureXmlLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        InstallBudgetAllocator(); // before the library allocates anything of ours
        xmlInitParser();
        xmlSetExternalEntityLoader(RefuseExternalEntity);
        QuietXmlErrorsOnThisThread();
        InstallXslDocumentLoader();
        exsltRegisterAll();
        // Stylesheets written for the Windows processor use msxsl:node-set.
        xsltRegisterExtModuleFunction(reinterpret_cast<const xmlChar*>("node-set"),
                                      reinterpret_cast<const xmlChar*>(kMsxslNamespace),
                                      xsltFunctionNodeSet);
        RegisterMsFunctions();
        InstallWordSort();
    });
}

void QuietXmlErrorsOnThisThread() {
    xmlSetGenericErrorFunc(nullptr, Silent);
    xmlSetStructuredErrorFunc(nullptr, SilentStructured);
    xsltSetGenericErrorFunc(nullptr, Silent);
}

int XmlParseOptions() {
    // Short text is kept inside its node (COMPACT): big catalogs hold millions of them.
    return XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOENT | XML_PARSE_IGNORE_ENC |
           XML_PARSE_COMPACT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
}

} // namespace zv
