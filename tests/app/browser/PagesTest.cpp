/*
 * Checks the browser panes against pages written from strings and support files navigated to
 * directly. Each test drives the fixture's Detail pane, and one also drives its UserPane, through
 * Write or Navigate with the fixture's catalog, waits for pageLoaded, and then inspects the page
 * with Eval. Covers large pages, support files and files beside the catalog, refused reads outside
 * the catalog folders or the page's origin, and titles and meta elements before and after load.
 * Also covers scripts run mid-load, the default page and plain addresses. Two tests print timings
 * rather than asserting them.
 */
#include "BrowserFixture.h"

#include "catalog/CExplorerPricelist.h"
#include "view/PageText.h"

#include <QSignalSpy>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>

namespace zv::test {
namespace {

TEST_F(BrowserTest, WrittenPageOverTwoMegabytesLoads) {
    std::string html = "<html><body>";
    // Appends numbered rows until the page is at least 2,600,000 bytes, so the exact row count
    // follows from the row text's length.
    for (int row = 0; html.size() < 2'600'000; ++row)
        html += "<p>row " + std::to_string(row) + " of a long price list page</p>\n";
    html += "<div id=\"end\">end</div></body></html>";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WriteAndWait(Detail(), html, &Catalog()));
    const auto took = std::chrono::steady_clock::now() - start;
    // The end marker is last in the page, so finding it shows the whole page was parsed.
    EXPECT_EQ(Eval(Detail(), "document.getElementById('end').textContent").toString(), "end");
    // Shown again once loaded.
    EXPECT_EQ(Eval(Detail(), "document.visibilityState").toString(), "visible");
    EXPECT_GT(Eval(Detail(), "document.body.innerHTML.length").toInt(), 2'000'000);
    // The time is only printed, never asserted.
    std::cout << "[ figure   ] " << html.size() << " byte page written and loaded in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
}

TEST_F(BrowserTest, SupportFilesAndFilesBesideTheCatalogLoad) {
    // The page as a stylesheet writes it, before the viewer's text substitution.
    const std::string html =
        "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>"
        "<img id=\"logo\" src=\"LOGO.PNG\"><img id=\"beside\" src=\"DATAFILEDIRbeside.png\">"
        "<p class=\"mark\" id=\"mark\">marked</p></body></html>";
    // SubstitutePage applies the viewer's text substitution, which the DATAFILEDIR prefix relies
    // on, before the page is written.
    ASSERT_TRUE(WriteAndWait(Detail(), SubstitutePage(Catalog(), html), &Catalog()));
    EXPECT_EQ(Eval(Detail(), "document.getElementById('logo').naturalWidth").toInt(), 7);
    EXPECT_EQ(Eval(Detail(), "document.getElementById('beside').naturalHeight").toInt(), 2);
    EXPECT_EQ(Eval(Detail(), "getComputedStyle(document.getElementById('mark')).color").toString(),
              "rgb(1, 2, 3)");
}

TEST_F(BrowserTest, PagesReadNothingOutsideTheCatalogFolders) {
    const std::string link = Catalog().SupportDir() + "/link.txt";
    std::error_code ignored;
    // Errors are ignored; the link must be unreadable whether or not it was made.
    std::filesystem::create_symlink(OutsideFile(), link, ignored);
    const std::string outsideName = std::filesystem::path(OutsideFile()).parent_path().filename();
    // Climbs out of the support folder by name: .../TMPn-/../../../<elsewhere>/secret.txt
    const std::string climbing =
        Catalog().SupportDir() + "/../../../" + outsideName + "/secret.txt";
    // The same file under the address of the other pane's page: another origin.
    ASSERT_TRUE(WriteAndWait(UserPane(), "<p>user</p>", &Catalog()));
    // The user pane's host with the detail pane's support path names the same file under a
    // different origin.
    const std::string otherOrigin =
        "zvpage://" + UserPane().page()->url().host().toStdString() + SupportPath("style.css");
    ASSERT_TRUE(WriteAndWait(Detail(), "<html><body>probe</body></html>", &Catalog()));
    // The otherOrigin case only tests a foreign origin if the two hosts differ.
    ASSERT_NE(UserPane().page()->url().host(), Detail().page()->url().host());
    struct Case {
        std::string address;
        bool readable;
    };
    const Case cases[] = {
        {SupportPath("style.css"), true},
        {"file://" + SupportPath("style.css"), true},
        {CatalogFolder() + "beside.png", true},
        {"/etc/passwd", false},
        {"file:///etc/passwd", false},
        {OutsideFile(), false},
        {"file://" + OutsideFile(), false},
        {link, false},
        {climbing, false},
        {otherOrigin, false},
        {"zvpage://" + UserPane().page()->url().host().toStdString() + "/?zv=data", false},
        {UserPane().page()->url().toString().toStdString(), false},
    };
    for (const Case& c : cases) {
        // The script answers true only for status 200; a thrown error or any other status counts
        // as unreadable.
        const QString script =
            QStringLiteral("(function () { const x = new XMLHttpRequest(); try { "
                           "x.open('GET', %1, false); x.send(); return x.status === 200; } "
                           "catch (e) { return false; } })()")
                .arg(QStringLiteral("'%1'").arg(QString::fromStdString(c.address)));
        EXPECT_EQ(Eval(Detail(), script).toBool(), c.readable) << c.address;
        // fetch() answers later; the page notes what it got. (Qt 6.4 offers fetch() on no
        // scheme of the program's own, so only the refusals are worth asking.)
        if (c.readable)
            continue;
        // __got is cleared first so a previous case's answer cannot satisfy the wait. Both a
        // non-ok response and a rejection become 'refused'.
        Eval(Detail(), QStringLiteral("window.__got = undefined; fetch('%1').then(r => r.ok ? "
                                      "r.text() : 'refused').then(t => { window.__got = t; }, "
                                      "() => { window.__got = 'refused'; });")
                           .arg(QString::fromStdString(c.address)));
        ASSERT_TRUE(WaitUntil([] { return Eval(Detail(), "window.__got !== undefined").toBool(); }))
            << c.address;
        EXPECT_EQ(Eval(Detail(), "window.__got").toString(), "refused") << c.address;
    }
    // Nor as a page of its own, through a link.
    ASSERT_TRUE(
        WriteAndWait(Detail(), "<a id=\"go\" href=\"file:///etc/passwd\">go</a>", &Catalog()));
    // Clicking the file link must not produce a loaded page.
    EXPECT_FALSE(
        WaitLoaded(Detail(), [] { Eval(Detail(), "document.getElementById('go').click()"); }));
    EXPECT_FALSE(Eval(Detail(), "document.body.textContent.includes('root:')").toBool());
}

TEST_F(BrowserTest, NavigatedSupportFileLoadsWhatItRefersToRelatively) {
    // A support file opened by navigation resolves its relative image against its own folder.
    ASSERT_TRUE(WaitLoaded(Detail(), [] { Detail().Navigate(SupportPath("page.htm"), &Catalog()); }));
    EXPECT_EQ(Eval(Detail(), "document.getElementById('rel').naturalWidth").toInt(), 7);
    // Title and meta elements are read from the page once it has loaded.
    EXPECT_TRUE(WaitUntil([] { return Detail().Title() == "Static"; }, 5000));
    EXPECT_EQ(Detail().MetaElements(),
              std::vector<std::string>{"<meta name=\"kind\" content=\"static\">"});
}

TEST_F(BrowserTest, WrittenPageKeepsItsMetaElementsAndTitleAsWritten) {
    const std::string meta = "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"600\">";
    // The spy is made before Write so the load signal cannot be missed.
    QSignalSpy loaded(&Detail(), &BrowserPane::pageLoaded);
    Detail().Write("<html><head><title>Pumps</title>" + meta + "</head><body>x</body></html>",
                   &Catalog());
    // Known at once, before the page has loaded.
    EXPECT_EQ(Detail().MetaElements(), std::vector<std::string>{meta});
    EXPECT_EQ(Detail().Title(), "Pumps");
    ASSERT_TRUE(loaded.wait(15000));
    EXPECT_EQ(Detail().MetaElements(), std::vector<std::string>{meta});
    EXPECT_EQ(Detail().Title(), "Pumps");
}

TEST_F(BrowserTest, ScriptRunWhileAPageLoadsRunsOnThatPage) {
    ASSERT_TRUE(WriteAndWait(Detail(), "<html><head><title>old</title></head></html>", &Catalog()));
    QSignalSpy loaded(&Detail(), &BrowserPane::pageLoaded);
    Detail().Write("<html><head><title>new</title></head><body><div id=\"marker\"></div>"
                   "<script>function showObject(id) { document.title = 'shown ' + id + ' ' + "
                   "document.getElementById('marker').id; }</script></body></html>",
                   &Catalog());
    // Write returns before the page loads, so the script below is issued while loading.
    EXPECT_TRUE(Detail().Loading());
    // The guard keeps the call from failing if it runs where showObject is undefined. The title
    // check below shows it ran on the new page once the page had loaded.
    Detail().RunScript("if (window.showObject) showObject('12:40');");
    ASSERT_TRUE(loaded.wait(15000));
    EXPECT_FALSE(Detail().Loading());
    EXPECT_TRUE(WaitTitle(Detail(), "shown 12:40 marker"));
}

TEST_F(BrowserTest, DefaultPageShowsLogoTitleAndMakersSite) {
    ASSERT_TRUE(WaitLoaded(Detail(), [] { Detail().NavigateDefault(); }));
    EXPECT_TRUE(WaitUntil([] { return Detail().Title() == "ORX Zavizedu"; }, 5000));
    EXPECT_GT(Eval(Detail(), "document.querySelector('img').naturalWidth").toInt(), 100);
    EXPECT_EQ(Eval(Detail(), "document.querySelector('a').href").toString(),
              "https://tabulon.example/");
    EXPECT_EQ(Eval(Detail(), "getComputedStyle(document.body).backgroundColor").toString(),
              "rgb(255, 255, 255)");
}

TEST_F(BrowserTest, AddressThatIsNoFileNavigatesAsUsual) {
    // A null catalog and an address that is no file take the ordinary navigation path.
    ASSERT_TRUE(WaitLoaded(Detail(), [] { Detail().Navigate("about:blank", nullptr); }));
    EXPECT_EQ(Detail().page()->url().toString(), "about:blank");
    EXPECT_FALSE(Detail().Loading());
}

// Not part of the suite: run with --gtest_also_run_disabled_tests for the figure.
TEST_F(BrowserTest, DISABLED_TimeFromWriteToLoaded) {
    // The stylesheet and image are named by their support paths.
    std::string html = "<html><head><title>t</title><link rel=\"stylesheet\" href=\"" +
                       SupportPath("style.css") + "\"></head><body><img src=\"" +
                       SupportPath("logo.png") + "\"><table>";
    for (int row = 0; row < 300; ++row)
        html += "<tr><td>" + std::to_string(row) + "</td><td>Bolt M8 x 40</td><td>12.50</td></tr>";
    html += "</table><script>var n = Data.selectNodes('//ITEM').length;</script></body></html>";
    std::vector<long> times;
    // Twenty-one runs give an odd count, so after sorting times[10] is the true median.
    for (int run = 0; run < 21; ++run) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(WriteAndWait(Detail(), html, &Catalog()));
        times.push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count()));
    }
    std::sort(times.begin(), times.end());
    std::cout << "[ figure   ] " << html.size() << " byte page: Write to pageLoaded median "
              << times[times.size() / 2] << " us, min " << times.front() << " us, max "
              << times.back() << " us over " << times.size() << " runs\n";
}

} // namespace
} // namespace zv::test
