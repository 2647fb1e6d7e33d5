/*
 * Checks that TBX addresses triggered in a page reach the program through the pane's
 * tbxLinkFollowed signal without leaving the page, while other links still navigate. Each test
 * first writes its own small page into a shared pane with WriteAndWait, because the panes outlive
 * single tests. It then triggers links by script through Follow or Eval and compares the addresses
 * received. Signal spies count loads and addresses to prove that nothing extra happened.
 */
#include "BrowserFixture.h"

#include "catalog/CExplorerPricelist.h"
#include "platform/Files.h"

#include <QSignalSpy>

namespace zv::test {
namespace {

// Each link takes a different route: an encoded space and a trailing slash, blanks around the
// address, a click the page cancels, a new-window target, a click on a child element, and an
// image-map area.
const char* const kLinksPage =
    "<html><body>"
    "<a id=\"plain\" href=\"TBX://NAVIGATE=Big Parts%20x/\">plain</a>"
    "<a id=\"spaced\" href=\"  tbx://View=Other  \">spaced</a>"
    "<a id=\"cancelled\" href=\"TBX://CANCELLED\" onclick=\"return false\">cancelled</a>"
    "<a id=\"blank\" target=\"_blank\" href=\"TBX://SAVEAS=NOTES\">blank</a>"
    "<a href=\"TBX://NAVIGATE=//ITEM[@LABEL='Nut']\"><span id=\"inner\">inner</span></a>"
    "<img usemap=\"#m\" src=\"\"><map name=\"m\"><area id=\"area\" shape=\"rect\" "
    "coords=\"0,0,10,10\" href=\"TBX://TREE=1\"></map>"
    "</body></html>";

TEST_F(BrowserTest, TbxAddressesArriveAsThePageWroteThem) {
    ASSERT_TRUE(WriteAndWait(Detail(), kLinksPage, &Catalog()));
    const QUrl page = Detail().page()->url();
    // Made after the page has loaded, so any pageLoaded from here on means a click left the page.
    QSignalSpy loaded(&Detail(), &BrowserPane::pageLoaded);
    struct Case {
        QString script;
        QString expected;
    };
    const Case cases[] = {
        {"document.getElementById('plain').click()", "TBX://NAVIGATE=Big Parts%20x/"},
        // Blanks around an address are not part of it.
        {"document.getElementById('spaced').click()", "tbx://View=Other"},
        {"document.getElementById('inner').click()", "TBX://NAVIGATE=//ITEM[@LABEL='Nut']"},
        {"document.getElementById('blank').click()", "TBX://SAVEAS=NOTES"},
        {"document.getElementById('area').click()", "TBX://TREE=1"},
        {"window.navigate('TbX://OPEN')", "TbX://OPEN"},
        {"window.open('TBX://PRINT')", "TBX://PRINT"},
        // The address engine folds the scheme of a location change; the rest stays.
        {"location.href = 'TBX://VIEW=Main Two%20x'", "tbx://VIEW=Main Two%20x"},
        {"location.assign('TBX://NAVIGATE=2')", "tbx://NAVIGATE=2"},
        // A click the page cancels sends nothing: the next address is the next one sent.
        {"document.getElementById('cancelled').click(); document.getElementById('plain').click()",
         "TBX://NAVIGATE=Big Parts%20x/"},
    };
    // Comparing whole lists makes a missing address and an extra one fail alike; for example, if
    // the cancelled link leaked, its case would yield two addresses.
    for (const Case& c : cases)
        EXPECT_EQ(Follow(Detail(), c.script), QStringList{c.expected}) << c.script.toStdString();
    // None of them left the page.
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_EQ(Detail().page()->url(), page);
}

TEST_F(BrowserTest, LinksInFramesArriveToo) {
    // Old catalogs put their pages in frames; a frame's page is a file beside the catalog.
    const std::string frame = CatalogFolder() + "frame.htm";
    // Written into the catalog folder, so the iframe loads it by plain path from beside the
    // catalog.
    WriteNewFile(frame, "<a id=\"own\" href=\"TBX://NAVIGATE=Frame%20A\">own</a>"
                        "<a id=\"top\" target=\"_top\" href=\"TBX://VIEW=Top B\">top</a>");
    ASSERT_TRUE(
        WriteAndWait(Detail(), "<iframe id=\"f\" src=\"" + frame + "\"></iframe>", &Catalog()));
    const QString inFrame =
        QStringLiteral("document.getElementById('f').contentDocument.getElementById('%1').click()");
    EXPECT_EQ(Follow(Detail(), inFrame.arg("own")), QStringList{"TBX://NAVIGATE=Frame%20A"});
    // The _top target still produces the address exactly as written in the frame.
    EXPECT_EQ(Follow(Detail(), inFrame.arg("top")), QStringList{"TBX://VIEW=Top B"});
}

TEST_F(BrowserTest, OtherLinksNavigate) {
    const std::string html = "<a id=\"go\" href=\"" + SupportPath("page.htm") + "\">go</a>";
    ASSERT_TRUE(WriteAndWait(Detail(), html, &Catalog()));
    QSignalSpy followed(&Detail(), &BrowserPane::tbxLinkFollowed);
    // The click happens inside WaitLoaded's start, while Eval waits, so the load may arrive before
    // WaitLoaded checks its spy; that is why WaitLoaded looks at the spy before waiting.
    ASSERT_TRUE(
        WaitLoaded(Detail(), [] { Eval(Detail(), "document.getElementById('go').click()"); }));
    // The text comes from the page.htm support block, which proves the new page really replaced
    // the old one.
    EXPECT_EQ(Eval(Detail(), "document.getElementById('text').textContent").toString(),
              "static page");
    EXPECT_EQ(followed.count(), 0);
}

TEST_F(BrowserTest, PageStaysWhenATbxAddressIsGivenToNavigateOrRefreshedTo) {
    QSignalSpy followed(&Detail(), &BrowserPane::tbxLinkFollowed);
    // A refresh to a TBX address is handed over like a link.
    ASSERT_TRUE(WriteAndWait(Detail(),
                             "<html><head><meta http-equiv=\"refresh\" "
                             "content=\"0; url=TBX://NAVIGATE=3\"></head>"
                             "<body><p id=\"here\">here</p></body></html>",
                             &Catalog()));
    // The refresh may already have sent its address during the load; otherwise the test waits up
    // to 5 seconds.
    ASSERT_TRUE(!followed.isEmpty() || followed.wait(5000));
    // The lowercase scheme shows the refresh is treated like a location change, as in the
    // location.href case.
    EXPECT_EQ(followed.takeFirst().at(0).toString(), "tbx://NAVIGATE=3");
    const QUrl page = Detail().page()->url();
    // A TBX address given to Navigate starts no load and, as checked below, sends no address
    // either.
    Detail().Navigate("TBX://NAVIGATE=1", nullptr);
    EXPECT_FALSE(Detail().Loading());
    EXPECT_EQ(Detail().page()->url(), page);
    EXPECT_EQ(Eval(Detail(), "document.getElementById('here').textContent").toString(), "here");
    // The refresh's address was taken above, so any entry here would have come from Navigate.
    EXPECT_TRUE(followed.isEmpty());
}

TEST_F(BrowserTest, EachPaneHandsOverItsOwnPagesAddresses) {
    const std::string html = "<a id=\"go\" href=\"TBX://OPEN\">open</a>";
    ASSERT_TRUE(WriteAndWait(Detail(), html, &Catalog()));
    ASSERT_TRUE(WriteAndWait(UserPane(), html, &Catalog()));
    // Both panes show the same page for the same catalog, so only which pane sends the address
    // tells them apart.
    QSignalSpy detail(&Detail(), &BrowserPane::tbxLinkFollowed);
    EXPECT_EQ(Follow(UserPane(), "document.getElementById('go').click()"),
              QStringList{"TBX://OPEN"});
    EXPECT_EQ(detail.count(), 0);
}

} // namespace
} // namespace zv::test
