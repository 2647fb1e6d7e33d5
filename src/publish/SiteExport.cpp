/*
 * Writes one or more catalogs out as a static HTML site: each catalog gets a numbered folder
 * holding one folder of pages per exported view, a search page, a redirecting index, and support/
 * and files/ folders, and a top index.html lists the catalogs. ExportSite prepares every
 * CatalogSite first, then for each catalog renders every object in every view on worker threads,
 * one PageWriter per worker. Each PageWriter substitutes the page's placeholders, rewrites every
 * address through its own AddressResolver, and adds a navigation bar. The workers record choice
 * pages and files to copy in a shared Collected, and these are written only after all of that
 * catalog's pages are done.
 */
#include "publish/SiteExport.h"

#include "catalog/CExplorerPricelist.h"
#include "catalog/Globals.h"
#include "catalog/KeyedCollection.h"
#include "group/PathNames.h"
#include "platform/ReadScope.h"
#include "platform/Text.h"
#include "publish/CatalogCheck.h"
#include "publish/CatalogObjects.h"
#include "publish/ObjectWork.h"
#include "publish/Outline.h"
#include "publish/PageAddresses.h"
#include "publish/SiteFiles.h"
#include "publish/ThreadStylesheets.h"
#include "search/SearchQuery.h"
#include "view/HtmlPage.h"
#include "view/ObjectRendering.h"
#include "view/PageText.h"
#include "view/Parameters.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace zv {
namespace {

// Tooltip for a link that only works in the viewer, such as one carrying global or side-data
// parameters or a command with no static equivalent.
const char* const kNeedsViewer = "This link needs the ORX Zavizedu viewer.";

// A folder name for something a catalog names: its position, then a readable part made of
// plain letters and digits only.
std::string FolderName(size_t position, const std::string& name) {
    // Each letter or digit is kept and each run of other characters becomes one hyphen, so for
    // position 2 and "My Catalog.zvx" the result is "2-my-catalog-zvx"; a name with no letters or
    // digits gives just "2".
    std::string slug;
    for (char c : LowerAscii(name)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            slug += c;
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
        // The readable part stops at 32 characters, which can cut a word in the middle.
        if (slug.size() >= 32)
            break;
    }
    // Drops a hyphen left over from trailing punctuation or from the cut at 32 characters.
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    return std::to_string(position) + (slug.empty() ? "" : "-" + slug);
}

// Quotes text as a JSON string that can also sit inside an HTML script element.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    // Bytes from 0x80 up pass through unchanged, so UTF-8 text stays as it is.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A name for a file of the catalog below the site's folder: the catalog's own when it is
// plain, otherwise one made from its position and extension.
std::string ExportedName(const std::string& given, size_t position) {
    // Backslashes become slashes before the check, so "img\\logo.gif" is tested as "img/logo.gif".
    std::string name = given;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (SiteFiles::IsPlainName(name))
        return name;
    std::string extension = ExtensionOf(FileNameOfPath(name));
    // The extension is kept only if it would make a plain name itself: "a b.png" at position 3
    // gives "file3.png", and an extension that fails the test gives "file3".
    if (!SiteFiles::IsPlainName("x." + extension))
        extension.clear();
    return "file" + std::to_string(position) + (extension.empty() ? "" : "." + extension);
}

// FNV-1a: a short stable name for a choice page from the target it lists.
std::string Digest(const std::string& text) {
    // Hashes every byte of the text; the same target therefore always gives the same 16 hex
    // digits, and all links with that target share one choice page.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

const char* const kNavStyle =
    "font:13px/1.4 sans-serif;color:#222;background:#f4f4f4;border-bottom:1px solid #ccc;"
    "padding:6px 10px;margin:0 0 8px 0";

// Everything the export knows about one catalog. views and viewFolders are parallel, and pageNames
// is indexed by object position in objects.
struct CatalogSite {
    const CExplorerPricelist* catalog = nullptr;
    std::string folder;
    std::string title;
    std::vector<const CView*> views;
    std::vector<std::string> viewFolders;
    std::unique_ptr<CatalogObjects> objects;
    Outline outline;
    std::map<std::string, std::string> supportNames; // original name -> name below support/
    std::map<std::string, std::string> supportFiles; // name below support/ -> extracted file
    std::map<std::string, std::string> treeImages;   // tree image name -> name below support/
    std::string catalogFolder;                       // resolved
    std::vector<std::string> pageNames;              // for every object: its page's file name
};

// Pages are named by their object's id, so that an address into the site outlives a new
// export; an id that is not a plain integer, and a second object of the same id, get a name
// from their position.
std::vector<std::string> PageNames(const CatalogObjects& objects) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (size_t index = 0; index < objects.Count(); ++index) {
        const std::string& id = objects[index].id;
        // A plain id is optional '-' followed by digits, at most 20 characters, and not "-" alone:
        // "42" and "-7" qualify, "a1" does not.
        const bool plain =
            !id.empty() && id.size() <= 20 &&
            id.find_first_not_of("0123456789", id[0] == '-' ? 1 : 0) == std::string::npos &&
            id != "-";
        std::string name = (plain ? id : "object-" + std::to_string(index)) + ".html";
        // A repeated id falls back to the position name; since plain names hold only digits and a
        // hyphen, an "object-N" name can never clash with them, and N is unique per index.
        // Example: ids "42","42" at 0 and 1 give "42.html" and "object-1.html".
        if (!taken.insert(name).second) {
            name = "object-" + std::to_string(index) + ".html";
            taken.insert(name);
        }
        names.push_back(name);
    }
    return names;
}

// What threads found that the site needs once: choice pages, files beside the catalog.
struct Collected {
    // Guards both maps. Writers add entries from several threads, and ExportSite reads them only
    // after ForEachIndex returns.
    std::mutex mutex;
    // Keyed by view folder and choice page name; emplace keeps the first object list for a key.
    std::map<std::string, std::vector<size_t>> choices; // page name below the catalog -> objects
    // A key starting with "\n" marks a file that belongs below support/ instead; ExportSite strips
    // that prefix when copying.
    std::map<std::string, std::string> files;           // name below files/ -> source
};

// Writes the pages of one catalog for one worker thread. Each worker has its own writer because
// the AddressResolver inside it serves one thread and caches XPath answers.
class PageWriter {
  public:
    PageWriter(const std::vector<CatalogSite>& sites, size_t site, const SiteFiles& files,
               Collected& collected)
        : sites_(sites), site_(sites[site]), files_(files), collected_(collected),
          resolver_(*site_.catalog, *site_.objects),
          params_(StylesheetParams(site_.catalog->Globals())) {}

    // The outline node's label when the object has a node with a label; otherwise the element name
    // and id, as in "ITEM 42".
    std::string Label(size_t object) const {
        const uint32_t node = site_.outline.nodeOfObject[object];
        if (node != Outline::kNone && !site_.outline.nodes[node].label.empty())
            return site_.outline.nodes[node].label;
        const CatalogObject& entry = (*site_.objects)[object];
        return NodeName(entry.element) + " " + entry.id;
    }

    bool Write(size_t object, size_t view, const std::vector<std::shared_ptr<XslTemplate>>& sheets);

  private:
    std::string Navigation(size_t object) const;
    void Rewrite(HtmlPage& page, size_t view);
    void RewriteAddress(xmlNodePtr element, const std::string& attribute, const std::string& value,
                        size_t view);
    void MakeInert(xmlNodePtr element, const std::string& attribute, const std::string& why);
    std::string ExportSubstitute(std::string html) const;

    const std::vector<CatalogSite>& sites_;
    const CatalogSite& site_;
    const SiteFiles& files_;
    Collected& collected_;
    AddressResolver resolver_;
    const XsltParams params_; // what every page of the catalog is rendered with
    std::string currentPage_; // the name of the page being written
};

// Turns the rendered page's placeholders into addresses within the site, relative to a page in a
// view folder. Support names are replaced first, so that RewriteAddress later recognises them by
// their "../support/" prefix.
std::string PageWriter::ExportSubstitute(std::string html) const {
    for (const auto& [original, exported] : site_.supportNames)
        html = ReplaceNoCase(html, original, "../support/" + exported);
    // "jsDATAFILEDIR" must go before "DATAFILEDIR": the other order would leave a stray "js" in
    // front of "../files/".
    html = ReplaceNoCase(html, "jsDATAFILEDIR", "../files/");
    html = ReplaceNoCase(html, "DATAFILEDIR", "../files/");
    return ReplaceNoCase(html, "blank.asp", "about:blank");
}

std::string PageWriter::Navigation(size_t object) const {
    std::vector<size_t> path;
    // Follows parent links from the object up to its root, inserting each at the front, so path
    // runs root first and ends with the object.
    for (std::optional<size_t> level = object; level; level = (*site_.objects)[*level].parent)
        path.insert(path.begin(), *level);
    std::string nav = "<div id=\"zv-nav\" style=\"" + std::string(kNavStyle) + "\">";
    nav += "<div class=\"zv-path\">";
    for (size_t at = 0; at < path.size(); ++at) {
        if (at > 0)
            nav += " &#8250; ";
        const std::string label = EscapeMarkup(Label(path[at]));
        // Every ancestor links to its page in the same view folder; the object itself is bold and
        // not a link.
        nav += at + 1 == path.size()
                   ? "<b>" + label + "</b>"
                   : "<a href=\"" + site_.pageNames[path[at]] + "\">" + label + "</a>";
    }
    // Pages sit in <catalog>/<view>/, so the search page is one level up and the top index two
    // levels up.
    nav += " &#183; <a href=\"../search.html\">Search</a>";
    // The top index is linked only when several catalogs were exported.
    if (sites_.size() > 1)
        nav += " &#183; <a href=\"../../index.html\">Catalogs</a>";
    nav += "</div>";
    std::vector<size_t> children;
    if (const uint32_t node = site_.outline.nodeOfObject[object]; node != Outline::kNone) {
        const Outline::Node& parent = site_.outline.nodes[node];
        // An outline node's children are the consecutive nodes from firstChild, childCount of
        // them.
        for (uint32_t child = parent.firstChild; child < parent.firstChild + parent.childCount;
             ++child)
            children.push_back(child);
    }
    if (!children.empty()) {
        nav += "<ul class=\"zv-children\" style=\"margin:4px 0 0 0;padding-left:18px\">";
        for (size_t child : children) {
            const Outline::Node& node = site_.outline.nodes[child];
            nav += "<li>";
            // Shows a tree image only when the node's image has an exported copy in treeImages.
            auto image = site_.treeImages.find(site_.outline.images[node.image]);
            if (image != site_.treeImages.end())
                nav += "<img src=\"../support/" + image->second +
                       "\" alt=\"\" style=\"vertical-align:middle\"> ";
            nav += "<a href=\"" + site_.pageNames[node.object] + "\">" +
                   EscapeMarkup(Label(node.object)) + "</a></li>";
        }
        nav += "</ul>";
    }
    return nav + "</div>";
}

// Leaves the element in place but takes away the address and puts the reason in its tooltip. The
// data-zavizedu attribute marks it as made inert.
void PageWriter::MakeInert(xmlNodePtr element, const std::string& attribute,
                           const std::string& why) {
    HtmlPage::RemoveAttribute(element, attribute);
    HtmlPage::SetAttribute(element, "title", why);
    HtmlPage::SetAttribute(element, "data-zavizedu", "inert");
}

// Rewrites one address of the page. Addresses that ExportSubstitute produced are checked against
// what the site will hold; all others go through the resolver and are mapped by their kind and TBX
// command.
void PageWriter::RewriteAddress(xmlNodePtr element, const std::string& attribute,
                                const std::string& value, size_t view) {
    const std::string address = TrimBlanks(value);
    // Empty addresses and fragments within the page are left as they are.
    if (address.empty() || address.front() == '#')
        return;
    if (StartsWithIgnoringAsciiCase(address, "../support/")) {
        // What the substitutions made; a page that writes such an address itself gets it
        // only for a file the site has.
        std::string name = address.substr(11);
        name = name.substr(0, std::min(name.find('?'), name.find('#')));
        if (site_.supportFiles.count(name) == 0)
            MakeInert(element, attribute, "The file this link names is not in the catalog.");
        return;
    }
    if (StartsWithIgnoringAsciiCase(address, "../files/")) {
        // 9 is the length of "../files/"; separators and encoded spaces are normalised before the
        // file is looked up.
        std::string name = address.substr(9);
        name = name.substr(0, std::min(name.find('?'), name.find('#')));
        std::replace(name.begin(), name.end(), '\\', '/');
        name = ReplaceNoCase(name, "%20", " ");
        // The file is looked up below the catalog's resolved folder; without a source there, or
        // with a name that is not plain, the link becomes inert.
        const std::optional<std::string> source =
            ScopedFile(site_.catalogFolder + "/" + name, {site_.catalogFolder});
        if (!source || !SiteFiles::IsPlainName(name)) {
            MakeInert(element, attribute, "The file this link names is not beside the catalog.");
            return;
        }
        {
            std::lock_guard<std::mutex> lock(collected_.mutex);
            // Records the file for ExportSite to copy; a name already recorded keeps its first
            // source.
            collected_.files.emplace(name, *source);
        }
        HtmlPage::SetAttribute(element, attribute, "../files/" + name);
        return;
    }
    const ResolvedAddress resolved = resolver_.Resolve(address);
    switch (resolved.kind) {
    // Empty, fragment-only and other-scheme addresses keep their original value.
    case ResolvedAddress::Kind::Nothing:
    case ResolvedAddress::Kind::External:
        return;
    case ResolvedAddress::Kind::File:
        if (resolved.file.empty() || resolved.relativeName.empty() ||
            !SiteFiles::IsPlainName(resolved.relativeName)) {
            MakeInert(element, attribute, "The file this link names is not in the catalog.");
        } else if (resolved.supportFile) {
            HtmlPage::SetAttribute(element, attribute, "../support/" + resolved.relativeName);
            std::lock_guard<std::mutex> lock(collected_.mutex);
            collected_.files.emplace("\n" + resolved.relativeName, resolved.file);
        } else {
            HtmlPage::SetAttribute(element, attribute, "../files/" + resolved.relativeName);
            std::lock_guard<std::mutex> lock(collected_.mutex);
            collected_.files.emplace(resolved.relativeName, resolved.file);
        }
        return;
    case ResolvedAddress::Kind::Tbx:
        break;
    }
    const TbxAddress& link = resolved.tbx;
    switch (link.command) {
    case TbxCommand::Navigate: {
        // A static page cannot carry global or side-data parameters, so any such parameter makes
        // the whole link inert.
        for (const std::string& entry : SplitText(link.paramText, "&")) {
            const std::string name = GlobalName(entry);
            if (StartsWithIgnoringAsciiCase(name, "g_") || IsSideDataParameter(name)) {
                MakeInert(element, attribute, kNeedsViewer);
                return;
            }
        }
        std::vector<size_t> targets = resolved.objects;
        // Removes only adjacent repeats, which is what several selected elements of one object
        // give, since resolved.objects is in document order.
        targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
        if (targets.empty()) {
            MakeInert(element, attribute, "This link leads to no object of the catalog.");
        } else if (targets.size() == 1) {
            // One target links straight to that object's page in the same view folder.
            HtmlPage::SetAttribute(element, attribute, site_.pageNames[targets.front()]);
        } else {
            // Several targets link to a choice page in the same view folder; its name comes from
            // the target text, and ExportSite writes it after all pages are done.
            const std::string name = "choice-" + Digest(link.target) + ".html";
            HtmlPage::SetAttribute(element, attribute, name);
            std::lock_guard<std::mutex> lock(collected_.mutex);
            collected_.choices.emplace(site_.viewFolders[view] + "/" + name, targets);
        }
        return;
    }
    case TbxCommand::View:
        for (size_t other = 0; other < site_.views.size(); ++other) {
            // View names compare by FoldKey; the link opens the same object's page in the other
            // view's folder.
            if (FoldKey(site_.views[other]->Name()) == FoldKey(link.viewName)) {
                HtmlPage::SetAttribute(element, attribute,
                                       "../" + site_.viewFolders[other] + "/" + currentPage_);
                return;
            }
        }
        MakeInert(element, attribute, "This view was not exported.");
        return;
    case TbxCommand::Print:
        HtmlPage::SetAttribute(element, attribute, "javascript:window.print()");
        return;
    case TbxCommand::OpenCatalog: {
        // The catalog file is taken relative to the current catalog's directory. Both it and every
        // exported catalog are canonicalised with realpath, so different spellings of one path
        // still match.
        std::string target = DirectoryOfPath(site_.catalog->Path()) + link.catalogFile;
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
            for (const CatalogSite& other : sites_) {
                char* path = ::realpath(other.catalog->Path().c_str(), nullptr);
                const bool same = path != nullptr && target == path;
                std::free(path);
                if (same) {
                    HtmlPage::SetAttribute(element, attribute,
                                           "../../" + other.folder + "/index.html");
                    return;
                }
            }
        }
        // Reached as well when realpath cannot resolve the target.
        MakeInert(element, attribute,
                  "The catalog this link opens was not exported with this one.");
        return;
    }
    // Any other command has no static equivalent.
    default:
        MakeInert(element, attribute, kNeedsViewer);
        return;
    }
}

void PageWriter::Rewrite(HtmlPage& page, size_t view) {
    page.ForEachAddress(
        [&](xmlNodePtr element, const std::string& attribute, const std::string& value) {
            RewriteAddress(element, attribute, value, view);
        });
}

bool PageWriter::Write(size_t object, size_t view,
                       const std::vector<std::shared_ptr<XslTemplate>>& sheets) {
    // Must be set before Rewrite, since View links point at currentPage_ in another view folder.
    currentPage_ = site_.pageNames[object];
    ObjectRendering rendering;
    bool failed = false;
    try {
        rendering = RenderObject(site_.objects->Levels(object), sheets,
                                 [&](xmlNodePtr element, const XslTemplate& stylesheet) {
                                     return stylesheet.Transform(element, params_);
                                 });
    } catch (const std::exception& e) {
        // A rendering error becomes a failure page in place of the object and counts as a failed
        // page. renderedLevel 0 also keeps the showObject script out.
        rendering.html =
            ViewFailurePage(site_.catalog->Path(), site_.views[view]->Name(), e.what());
        rendering.renderedLevel = 0;
        failed = true;
    }
    // Substitution comes before Rewrite so that RewriteAddress sees the "../support/" and
    // "../files/" forms.
    HtmlPage page(ExportSubstitute(rendering.html));
    Rewrite(page, view);
    std::string nav = Navigation(object);
    // After load, the page asks its own script, if it defines showObject, to show the rendered
    // object's path.
    if (rendering.renderedLevel != 0 && !rendering.objectPath.empty())
        nav += "<script>window.addEventListener('load', function () { if (window.showObject) "
               "showObject('" +
               ScriptStringBody(rendering.objectPath) + "'); });</script>";
    // The bar is inserted after Rewrite, so its links never pass through RewriteAddress.
    page.InsertAtBodyStart(nav);
    files_.Write(site_.folder + "/" + site_.viewFolders[view] + "/" + currentPage_, page.Html());
    return !failed;
}

// Sends the browser on at once through a zero-delay refresh, with a link for a browser that does
// not follow it.
std::string RedirectPage(const std::string& title, const std::string& target) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + EscapeMarkup(title) +
           "</title><meta http-equiv=\"refresh\" content=\"0; url=" + target +
           "\"></head><body><p><a href=\"" + target + "\">" + EscapeMarkup(title) +
           "</a></p></body></html>\n";
}

// Lists the objects one link leads to, with the same labels as the navigation bar, each linking to
// its page in the folder holding the choice page.
std::string ChoicePage(const CatalogSite& site, const PageWriter& writer,
                       const std::vector<size_t>& objects) {
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Choose an "
                       "object</title></head><body style=\"font-family:sans-serif\"><p>" +
                       std::to_string(objects.size()) + " objects of " + EscapeMarkup(site.title) +
                       " match this link:</p><ul>";
    for (size_t object : objects)
        html += "<li><a href=\"" + site.pageNames[object] + "\">" +
                EscapeMarkup(writer.Label(object)) + "</a></li>";
    return html + "</ul></body></html>\n";
}

// The search page: the schema's attributes and columns over every record, in a script the
// page reads from the disk as well as from a server.
void WriteSearch(const CatalogSite& site, const SiteFiles& files) {
    const CExplorerPricelist& catalog = *site.catalog;
    const XmlDocument& schema = catalog.SearchXML();
    std::vector<std::string> attributes;
    std::string rows;
    std::vector<xmlNodePtr> columns;
    // Without a search schema or data file, the index is written with no attributes, columns or
    // rows.
    if (!schema.Empty() && !catalog.DataFile().Empty()) {
        columns = schema.SelectNodes("/SEARCH/DISPLAY/*");
        // Entries of the same label (any case) are one choice, as in the search window.
        std::map<std::string, size_t> labels;
        for (xmlNodePtr entry : schema.SelectNodes("/SEARCH/QUERY/*")) {
            const std::string label = AttributeText(entry, "LABEL");
            // Folding makes "Name" and "NAME" share one attribute index; the first spelling is the
            // one shown.
            auto known = labels.emplace(FoldKey(label), attributes.size());
            if (known.second)
                attributes.push_back(label);
            const size_t attribute = known.first->second;
            std::vector<xmlNodePtr> candidates;
            try {
                // Candidates are found anywhere in the document after the global parameters are
                // substituted into the NODE pattern.
                candidates =
                    catalog.Query("//" + catalog.ApplyGlobalParams(AttributeText(entry, "NODE")));
            } catch (const std::exception&) {
                continue; // the check reports it
            }
            const std::string path = AttributeText(entry, "PATH");
            for (xmlNodePtr candidate : candidates) {
                xmlNodePtr record = candidate;
                if (!path.empty()) {
                    try {
                        // PATH selects the record from the candidate; a failing PATH skips the
                        // candidate like an empty result.
                        record = catalog.DataFile().SelectSingleNode(path, candidate);
                    } catch (const std::exception&) {
                        record = nullptr;
                    }
                }
                if (record == nullptr || record->type != XML_ELEMENT_NODE)
                    continue;
                // A record that belongs to no object has no page to link to, so it gives no row.
                const std::optional<size_t> object = site.objects->OwnerOf(record);
                if (!object)
                    continue;
                // A row holds the attribute index (a), the text compared (t), the page path in the
                // first view (p) and one display value per column (c).
                std::string row =
                    "{\"a\":" + std::to_string(attribute) +
                    ",\"t\":" + JsonString(NodeText(candidate)) + ",\"p\":" +
                    JsonString(site.viewFolders.front() + "/" + site.pageNames[*object]) +
                    ",\"c\":[";
                for (size_t column = 0; column < columns.size(); ++column)
                    row += (column == 0 ? "" : ",") +
                           JsonString(DisplayValue(catalog, record, columns[column]));
                rows += (rows.empty() ? "" : ",\n") + row + "]}";
            }
        }
    }
    std::string index = "window.ZAVIZEDU_SEARCH = {\"attributes\":[";
    for (size_t at = 0; at < attributes.size(); ++at)
        index += (at == 0 ? "" : ",") + JsonString(attributes[at]);
    index += "],\"columns\":[";
    for (size_t at = 0; at < columns.size(); ++at)
        index += (at == 0 ? "" : ",") + JsonString(AttributeText(columns[at], "LABEL"));
    index += "],\"rows\":[\n" + rows + "]};\n";
    files.Write(site.folder + "/search-index.js", index);
    // The page's script compares the lower-cased text by the chosen comparison and shows each page
    // at most once. The first column links to the page, and a fragment such as
    // #attribute=0&text=screw runs a search when the page opens.
    files.Write(
        site.folder + "/search.html",
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Search " +
            EscapeMarkup(site.title) +
            "</title></head><body style=\"font-family:sans-serif\">"
            "<p><a href=\"index.html\">" +
            EscapeMarkup(site.title) +
            "</a></p><form id=\"f\">"
            "<label>Attribute: <select id=\"attribute\"></select></label> "
            "<label>Comparison: <select id=\"comparison\"><option>Starts With</option>"
            "<option>Contains</option><option>Equals</option></select></label> "
            "<label>Find text: <input id=\"text\"></label> "
            "<button type=\"submit\">Find Now</button></form>"
            "<p id=\"status\"></p><table id=\"results\" border=\"1\" "
            "cellspacing=\"0\" cellpadding=\"3\"></table>"
            "<script src=\"search-index.js\"></script><script>\n"
            "(function () {\n"
            "  var index = window.ZAVIZEDU_SEARCH, form = document.getElementById('f');\n"
            "  var attribute = document.getElementById('attribute');\n"
            "  index.attributes.forEach(function (label, at) {\n"
            "    var option = document.createElement('option');\n"
            "    option.value = at; option.textContent = label; attribute.appendChild(option);\n"
            "  });\n"
            "  form.addEventListener('submit', function (event) {\n"
            "    event.preventDefault();\n"
            "    var text = document.getElementById('text').value.toLowerCase();\n"
            "    var how = document.getElementById('comparison').value;\n"
            "    var table = document.getElementById('results'), seen = {}, found = 0;\n"
            "    table.textContent = '';\n"
            "    var head = table.insertRow();\n"
            "    index.columns.forEach(function (label) {\n"
            "      var cell = document.createElement('th'); cell.textContent = label; "
            "head.appendChild(cell);\n"
            "    });\n"
            "    index.rows.forEach(function (row) {\n"
            "      if (String(row.a) !== attribute.value || seen[row.p]) return;\n"
            "      var value = row.t.toLowerCase();\n"
            "      var match = how === 'Equals' ? value === text : how === 'Contains' ?\n"
            "        value.indexOf(text) >= 0 : value.indexOf(text) === 0;\n"
            "      if (!match) return;\n"
            "      seen[row.p] = true; found++;\n"
            "      var line = table.insertRow();\n"
            "      row.c.forEach(function (value, at) {\n"
            "        var cell = line.insertCell();\n"
            "        if (at === 0) { var a = document.createElement('a'); a.href = row.p;\n"
            "          a.textContent = value || '(no text)'; cell.appendChild(a); }\n"
            "        else cell.textContent = value;\n"
            "      });\n"
            "    });\n"
            "    document.getElementById('status').textContent = found + ' found';\n"
            "  });\n"
            "  // search.html#attribute=0&comparison=Contains&text=screw runs that search: a "
            "search can be linked to.\n"
            "  var asked = {};\n"
            "  location.hash.replace(/^#/, '').split('&').forEach(function (part) {\n"
            "    var pair = part.split('=');\n"
            "    if (pair.length === 2) asked[pair[0]] = decodeURIComponent(pair[1]);\n"
            "  });\n"
            "  if (asked.text !== undefined) {\n"
            "    if (asked.attribute !== undefined) attribute.value = asked.attribute;\n"
            "    if (asked.comparison !== undefined)\n"
            "      document.getElementById('comparison').value = asked.comparison;\n"
            "    document.getElementById('text').value = asked.text;\n"
            "    form.dispatchEvent(new Event('submit', {cancelable: true}));\n"
            "  }\n"
            "})();\n</script></body></html>\n");
}

// Fills in a site's names, views, objects, page names, support and tree image names, and resolved
// folder. It runs for every catalog before any page is written, because OpenCatalog links need
// every site's folder.
void PrepareSite(CatalogSite& site, const ExportOptions& options, size_t position) {
    const CExplorerPricelist& catalog = *site.catalog;
    site.title = FileNameOfPath(catalog.Path());
    site.folder = FolderName(position, site.title);
    // With no views asked for, only the opening view is exported, or failing that the first usable
    // view.
    if (options.views.empty() && !options.allViews) {
        if (const CView* opening = catalog.OpeningView())
            site.views.push_back(opening);
        else
            site.views = ViewsToUse(catalog, {}, false);
        if (site.views.size() > 1)
            site.views.resize(1);
    } else {
        site.views = ViewsToUse(catalog, options.views, options.allViews);
    }
    if (site.views.empty())
        throw std::invalid_argument("the catalog " + catalog.Path() + " has no view to export");
    // View folders are numbered from 1 in the order of views, such as "1-main".
    for (size_t at = 0; at < site.views.size(); ++at)
        site.viewFolders.push_back(FolderName(at + 1, site.views[at]->Name()));
    site.objects = std::make_unique<CatalogObjects>(catalog);
    site.pageNames = PageNames(*site.objects);
    size_t named = 0;
    // Stylesheet supports and supports without both paths are not exported. named counts across
    // support files and tree images, so generated names like "file3" never clash between the two.
    for (const auto& [key, support] : catalog.Supports()) {
        if (support.XSL() || support.FullPath().empty() || support.OriginalPath().empty())
            continue;
        const std::string exported = ExportedName(support.OriginalPath(), ++named);
        // A second support with the same original path keeps the first exported name, and its file
        // is not added again.
        if (site.supportNames.emplace(support.OriginalPath(), exported).second)
            site.supportFiles.emplace(exported, support.FullPath());
    }
    for (const std::string& image : catalog.TreeImages())
        site.treeImages.emplace(image, "tree/" + ExportedName(image, ++named));
    // The first readable folder, canonicalised when realpath succeeds, is the root that
    // "../files/" addresses are looked up in.
    std::string folder = catalog.ReadableFolders().front();
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    site.catalogFolder = folder;
}

} // namespace

// Exports the catalogs into folder and returns how many pages were written and how many of them
// failed to render. An exception from any page stops the export after that catalog's threads
// finish.
ExportReport ExportSite(const std::vector<const CExplorerPricelist*>& catalogs,
                        const std::string& folder, const ExportOptions& options) {
    ExportReport report;
    const SiteFiles files(folder);
    // All sites are prepared before any are written, since each PageWriter reads every site for
    // OpenCatalog links.
    std::vector<CatalogSite> sites(catalogs.size());
    for (size_t at = 0; at < catalogs.size(); ++at) {
        sites[at].catalog = catalogs[at];
        PrepareSite(sites[at], options, at + 1);
    }
    const unsigned workers = WorkerCount(options.jobs);
    for (size_t at = 0; at < sites.size(); ++at) {
        CatalogSite& site = sites[at];
        const CExplorerPricelist& catalog = *site.catalog;
        PrepareForThreads(catalog, site.views);
        const std::vector<ThreadStylesheets> sheets =
            StylesheetsForThreads(catalog, site.views, workers);
        // The outline is built before the writers exist, since Label and Navigation read it.
        site.outline = BuildOutline(catalog, *site.objects, sheets, true);

        Collected collected;
        std::vector<std::unique_ptr<PageWriter>> writers;
        // One writer per worker, all sharing collected; ForEachIndex passes the worker number to
        // pick the writer and its stylesheets.
        for (unsigned worker = 0; worker < workers; ++worker)
            writers.push_back(std::make_unique<PageWriter>(sites, at, files, collected));
        const size_t objects = site.objects->Count();
        const size_t total = objects * site.views.size();
        std::atomic<size_t> failed{0};
        std::mutex errorMutex;
        std::string error;
        ForEachIndex(
            total, workers,
            [&](unsigned worker, size_t index) {
                // Indices run view by view: with 10 objects and 2 views, index 13 is object 3 in
                // view 1.
                const size_t view = index / objects;
                try {
                    if (!writers[worker]->Write(index % objects, view, sheets[worker].View(view)))
                        ++failed;
                } catch (const std::exception& e) {
                    std::lock_guard<std::mutex> lock(errorMutex);
                    // Only the first error message is kept; it is thrown once all pages have run.
                    if (error.empty())
                        error = e.what();
                }
            },
            options.progress
                ? std::function<void(size_t)>([&](size_t done) { options.progress(done, total); })
                : std::function<void(size_t)>());
        if (!error.empty())
            throw std::runtime_error(error);
        report.pages += total;
        report.failedPages += failed;

        // Choice pages are written after all threads are done, using the first writer only for its
        // labels.
        for (const auto& [name, choice] : collected.choices)
            files.Write(site.folder + "/" + name, ChoicePage(site, *writers.front(), choice));
        for (const auto& [exported, source] : site.supportFiles)
            files.Copy(site.folder + "/support/" + exported, source);
        for (const auto& [image, exported] : site.treeImages)
            files.Copy(site.folder + "/support/" + exported, catalog.SupportFilePath(image));
        // A key starting with "\n" was a support file found by the resolver; it goes below
        // support/ without the prefix.
        for (const auto& [name, source] : collected.files) {
            if (name.front() == '\n')
                files.Copy(site.folder + "/support/" + name.substr(1), source);
            else
                files.Copy(site.folder + "/files/" + name, source);
        }
        WriteSearch(site, files);
        // The catalog's index redirects to the first object's page in the first view.
        files.Write(site.folder + "/index.html",
                    RedirectPage(site.title, site.viewFolders.front() + "/" + site.pageNames[0]));
        // The catalog's document is no longer needed by this export's threads.
    }
    std::string index = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Catalogs"
                        "</title>";
    // With a single catalog the top index redirects straight into it, while still listing it.
    if (sites.size() == 1)
        index += "<meta http-equiv=\"refresh\" content=\"0; url=" + sites.front().folder +
                 "/index.html\">";
    index += "</head><body style=\"font-family:sans-serif\"><ul>";
    for (const CatalogSite& site : sites)
        index += "<li><a href=\"" + site.folder + "/index.html\">" + EscapeMarkup(site.title) +
                 "</a></li>";
    files.Write("index.html", index + "</ul></body></html>\n");
    return report;
}

} // namespace zv
