/*
 * Builds the fixture's test catalog and a fake screen that turns each call the main window makes
 * into a text record. The catalog holds outline data, tree stylesheets that copy the data's
 * attributes, two views, and support files. RecordingScreen gives back the answers a test set in
 * advance (openAnswer, saveAnswer, questionAnswer, pickChoices) and runs duringDialog while a
 * dialog is "up", so a test can fire events inside it. WindowTest resets the window and discards
 * the effects of that reset, then offers helpers that build catalogs and look up tree nodes by
 * key.
 */
#include "support/WindowFixture.h"

#include "view/PageText.h"

namespace zv::test {
namespace {

// Wraps template text in an XSLT 1.0 stylesheet element.
std::string Stylesheet(const std::string& body) {
    return "<xsl:stylesheet version=\"1.0\" "
           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" +
           body + "</xsl:stylesheet>";
}

// Outline entries copy the data's attributes; CHILD says whether objects or content follow.
const char* const kHasChildren =
    "<xsl:attribute name=\"CHILD\"><xsl:value-of "
    "select=\"number(count(*[@OBJECTID]|W/*[@OBJECTID]|CONTENT) &gt; 0)\"/></xsl:attribute>";

// For the matched element, emits one T holding a copy of that element with all its attributes plus
// CHILD.
const std::string kRootTree = Stylesheet(std::string("<xsl:template match=\"*\"><T><xsl:copy>"
                                                     "<xsl:copy-of select=\"@*\"/>") +
                                         kHasChildren + "</xsl:copy></T></xsl:template>");

// Lists an element's children: direct children with OBJECTID, those one level down inside a W
// wrapper, and CONTENT entries, each copied with its attributes and CHILD.
const std::string kChildTree =
    Stylesheet(std::string("<xsl:template match=\"*\"><T><xsl:for-each "
                           "select=\"*[@OBJECTID]|W/*[@OBJECTID]|CONTENT\"><xsl:copy>"
                           "<xsl:copy-of select=\"@*\"/>") +
               kHasChildren + "</xsl:copy></xsl:for-each></T></xsl:template>");

// Renders only RENDER-marked elements, printing the label and the four parameters so tests see
// which values reached the sheet; SAXTEXT defaults to 'none', giving for example
// "<p>Forty-one|p=|q=1|sax=none|g=</p>".
const std::string kMainSheet = Stylesheet(
    "<xsl:output method=\"html\"/><xsl:param name=\"p\"/><xsl:param name=\"queryId\"/>"
    "<xsl:param name=\"SAXTEXT\" select=\"'none'\"/><xsl:param name=\"g_x\"/>"
    "<xsl:template match=\"*[@RENDER]\"><p><xsl:value-of select=\"concat(@LABEL,'|p=',$p,"
    "'|q=',$queryId,'|sax=',$SAXTEXT,'|g=',$g_x)\"/></p></xsl:template>"
    "<xsl:template match=\"*\"/>");

// Matches only SECOND-marked elements, which the outline does not have, so as the Main view's
// second sheet it adds nothing to the page.
const std::string kSecondSheet =
    Stylesheet("<xsl:output method=\"html\"/><xsl:template match=\"*[@SECOND]\"><b>second</b>"
               "</xsl:template><xsl:template match=\"*\"/>");

// The Other view's sheet renders any element as "other" followed by its label, so for R it gives
// "<i>other Root</i>".
const std::string kOtherSheet =
    Stylesheet("<xsl:output method=\"html\"/><xsl:template match=\"*\"><i>other "
               "<xsl:value-of select=\"@LABEL\"/></i></xsl:template>");

// Lists the labels of an element's direct OBJECTID children; it is reached through the CONTENT
// entry that names list.xsl.
const std::string kListSheet =
    Stylesheet("<xsl:output method=\"html\"/><xsl:template match=\"*\"><ul><xsl:for-each "
               "select=\"*[@OBJECTID]\"><li><xsl:value-of select=\"@LABEL\"/></li></xsl:for-each>"
               "</ul></xsl:template>");

} // namespace

// 40 names an image that no block holds, 42 sits inside a W wrapper under 12, and 13 carries one
// static and one styled CONTENT entry.
const char* const WindowTest::kOutline =
    "<R OBJECTID=\"7\" LABEL=\"Root\" IMG=\"a.gif\" RENDER=\"1\">"
    "<G OBJECTID=\"12\" LABEL=\"Twelve\" IMG=\"A.gif\" ALT_IMG=\"b.gif\">"
    "<I OBJECTID=\"40\" LABEL=\"Forty\" IMG=\"missing.gif\"/>"
    "<I OBJECTID=\"41\" LABEL=\"Forty-one\" RENDER=\"1\"/>"
    "<W><I OBJECTID=\"42\" LABEL=\"Forty-two\" RENDER=\"1\"/></W>"
    "</G>"
    "<G OBJECTID=\"13\" LABEL=\"Thirteen\" RENDER=\"1\">"
    "<CONTENT SRC=\"page.htm\" STATIC=\"1\" LABEL=\"Static page\"/>"
    "<CONTENT SRC=\"list.xsl\" NODE=\"//G[@OBJECTID=12]\" LABEL=\"Styled\"/>"
    "</G>"
    "</R>";

MessageAnswer RecordingScreen::ShowMessage(const std::string& text, MessageButtons buttons,
                                           MessageIcon icon, const std::string& title) {
    // The icon's integer value indexes this table, so only the first four icon values have a name
    // here.
    const char* names[] = {"information", "exclamation", "critical", "question"};
    Record("message|" + title + "|" + names[static_cast<int>(icon)] + "|" + text);
    // duringDialog runs before the answer comes back, so the window is seen while the dialog is
    // still open.
    if (duringDialog)
        duringDialog();
    // A box with only Ok always answers Ok; any other set of buttons gets questionAnswer.
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : questionAnswer;
}

std::optional<std::string> RecordingScreen::AskOpenPath(const FileDialogRequest& request) {
    Record("open dialog|" + request.title + "|" + request.filter);
    if (duringDialog)
        duringDialog();
    return openAnswer;
}

std::optional<std::string> RecordingScreen::AskSavePath(const FileDialogRequest& request) {
    Record("save dialog|" + request.title + "|" + request.filter + "|" + request.fileName);
    if (duringDialog)
        duringDialog();
    return saveAnswer;
}

void RecordingScreen::ShowPickList(const std::vector<PickEntry>& entries,
                                   const std::function<void(size_t)>& choose) {
    std::string list = "picklist";
    for (const PickEntry& entry : entries)
        list += "|" + entry.key + "=" + entry.text + "@" + entry.tag;
    Record(list);
    // Each queued choice is clicked in turn before ShowPickList returns; with no choices queued,
    // the list is only recorded.
    for (size_t choice : pickChoices)
        choose(choice);
}

void RecordingScreen::Write(const std::string& html, CExplorerPricelist*) {
    // page keeps the last HTML written or address navigated, which MetaElements scans for META
    // tags.
    page = html;
    Record("write|" + html);
}

void RecordingScreen::Navigate(const std::string& url, CExplorerPricelist*) {
    page = url;
    Record("navigate|" + url);
}

std::vector<std::string> RecordingScreen::MetaElements() const {
    return MetaTags(page);
}

std::vector<std::string> RecordingScreen::Take() {
    std::vector<std::string> taken;
    // Swapping leaves effects_ empty, so the next Take sees only later effects.
    taken.swap(effects_);
    return taken;
}

std::vector<std::string> RecordingScreen::Starting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& effect : effects_) {
        // A prefix match: compare reads only prefix.size() characters, and an empty prefix matches
        // every effect.
        if (effect.compare(0, prefix.size(), prefix) == 0)
            found.push_back(effect);
    }
    return found;
}

WindowTest::WindowTest() {
    // Whatever the reset recorded is dropped, so each test starts with no effects.
    window.Reset();
    screen.Take();
}

std::string WindowTest::Catalog(const std::string& name, const std::string& data,
                                const std::string& extraControl, std::vector<Block> extra) {
    // Block 1 is compressed data; the TOC maps root tree 2, child tree 3, and both images to block
    // 4; Main (default) uses sheets 5 and 6, Other uses 7; support files are 8 and 9; extraControl
    // comes last inside DATAFILE.
    std::string control =
        "<DATAFILE><DATA><R ID=\"1\" COMPRESSED=\"1\"/></DATA>"
        "<TOC><XSL ID=\"2\" ROOT=\"1\"/><XSL ID=\"3\"/><IMG SRC=\"a.gif\" ID=\"4\"/>"
        "<IMG SRC=\"b.gif\" ID=\"4\"/></TOC>"
        "<VIEWS><VIEW NAME=\"Main\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL ID=\"5\"/><XSL ID=\"6\"/>"
        "</VIEW><VIEW NAME=\"Other\" DISPLAY=\"1\" DEFAULT=\"0\"><XSL ID=\"7\"/></VIEW></VIEWS>"
        "<SUPPORT><FILE SRC=\"page.htm\" ID=\"8\"/><XSL SRC=\"list.xsl\" ID=\"9\"/></SUPPORT>" +
        extraControl + "</DATAFILE>";
    std::vector<Block> blocks = {{1, data, true},         {2, kRootTree, false},
                                 {3, kChildTree, false},  {4, "GIF89a", false},
                                 {5, kMainSheet, false},  {6, kSecondSheet, false},
                                 {7, kOtherSheet, false}, {8, "<html>static</html>", false},
                                 {9, kListSheet, false}};
    // Extra blocks follow the nine standard ones, so callers give them other ids, such as 20.
    blocks.insert(blocks.end(), extra.begin(), extra.end());
    return files.Build(name, control, blocks);
}

std::string WindowTest::DefaultCatalog(const std::string& name) {
    return Catalog(name, kOutline);
}

TreeNode* WindowTest::Node(const std::string& key) {
    // A missing key fails the test but lets it go on, and the caller gets nullptr.
    TreeNode* node = window.Tree().Find(key);
    EXPECT_NE(node, nullptr) << key;
    return node;
}

std::vector<std::string> WindowTest::ChildKeys(const std::string& key) {
    std::vector<std::string> keys;
    // For a missing node the list is empty.
    if (TreeNode* node = Node(key)) {
        for (size_t row = 0; row < node->ChildCount(); ++row)
            keys.push_back(node->Child(row)->Key());
    }
    return keys;
}

CExplorerPricelist& WindowTest::OnlyCatalog() {
    // Item(1) is the first catalog in the window's list; fixture tests keep exactly one open.
    return window.Catalogs().Item(1);
}

} // namespace zv::test
