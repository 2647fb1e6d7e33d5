// The panes beside the help window's page (contents, index, search), going back and forward,
// and the viewer's request to come to the front; in the test's own process, offscreen.
#include "help/HelpPanes.h"
#include "help/HelpSearch.h"
#include "help/HelpWindow.h"
#include "help/RaiseRequests.h"
#include "help/Sitemap.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWebEngineView>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace zv {
namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Text in the Windows code page (for these letters the same as Latin-1), as older help files
// are written without saying so.
QByteArray Ansi(const char* text) {
    return QString::fromUtf8(text).toLatin1();
}

TEST(HelpSearch, FoldsCaseAccentsAndGermanLetters) {
    const std::pair<const char*, const char*> cases[] = {
        {"Dübel", "dubel"},           {"DÜBEL", "dubel"},  {"Straße", "strasse"},
        {"STRASSE", "strasse"},       {"Œuvre", "oeuvre"}, {"Ærø", "aero"},
        {"Café crème", "cafe creme"}, {"ﬁle", "file"},     {"Łódź", "lodz"},
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(FoldForSearch(QString::fromUtf8(text)), QString::fromUtf8(folded)) << text;
    EXPECT_EQ(SearchWords(FoldForSearch("M8x40, Dübel-Set (10 Stück)")),
              QStringList({"m8x40", "dubel", "set", "10", "stuck"}));
}

TEST(HelpSearch, PagesWithAllWordsRankedByHits) {
    SearchIndex index;
    ASSERT_TRUE(index.Add("/a.htm", "Wood", "Holzschrauben und Dübel. Dübel, Dübel!"));
    ASSERT_TRUE(index.Add("/b.htm", "Dowels", "Der Dübel"));
    ASSERT_TRUE(index.Add("/c.htm", "Nuts", "Muttern"));
    ASSERT_TRUE(index.Add("/d.htm", "Screws", "Schrauben, Schrauben, Schrauben, Schrauben"));
    auto paths = [&](const char* question) {
        std::vector<std::string> found;
        for (const SearchHit& hit : index.Find(QString::fromUtf8(question), 10))
            found.push_back(hit.path);
        return found;
    };
    using Paths = std::vector<std::string>;
    EXPECT_EQ(paths("dübel"), (Paths{"/a.htm", "/b.htm"}));
    EXPECT_EQ(paths("DUBEL"), (Paths{"/a.htm", "/b.htm"}));
    // Inside longer words too; more hits first.
    EXPECT_EQ(paths("schrauben"), (Paths{"/d.htm", "/a.htm"}));
    EXPECT_EQ(paths("schraube Dübel"), Paths{"/a.htm"});
    EXPECT_EQ(paths("dübel mutter"), Paths{});
    EXPECT_EQ(paths("  ,; "), Paths{});
    EXPECT_EQ(index.Find("schrauben", 1).size(), 1u);
}

TEST(HelpSearch, PageTextLeavesOutMarkupScriptsAndStyles) {
    const QByteArray html =
        Ansi("<html><head><title>Größen</title><style>p { color: red }</style>"
             "<script>var geheim = 1;</script></head><body><table><tr><td>eins</td>"
             "<td>zwei</td></tr></table><p>D<b>ü</b>bel &amp; Co<script>geheim()</script></p>"
             "</body></html>");
    const PageText page = ReadPageText(html.toStdString(), "windows-1252", 1000);
    EXPECT_EQ(page.title, QString::fromUtf8("Größen"));
    EXPECT_EQ(page.text.simplified(), QString::fromUtf8("eins zwei Dübel & Co"));
    // The text is cut after the bound.
    EXPECT_LE(ReadPageText("<p>" + std::string(5000, 'a') + "</p>", "UTF-8", 100).text.size(), 100);
}

#ifdef CHMCMD
// Packs files of `folder` into folder/help.chm with chmcmd.
QString Pack(const QTemporaryDir& folder, const QByteArray& options, const QByteArray& files) {
    Write(folder.filePath("help.hhp"),
          "[OPTIONS]\nCompiled file=help.chm\n" + options + "\n[FILES]\n" + files);
    QProcess chmcmd;
    chmcmd.setWorkingDirectory(folder.path());
    chmcmd.setStandardOutputFile(QProcess::nullDevice());
    chmcmd.start(QStringLiteral(CHMCMD), {"--verbosity", "0", "help.hhp"});
    EXPECT_TRUE(chmcmd.waitForFinished(120000));
    EXPECT_EQ(chmcmd.exitCode(), 0);
    return folder.filePath("help.chm");
}

QByteArray Entry(const QByteArray& name, const QByteArray& local) {
    return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + name +
           "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>\n";
}

template <typename Widget> Widget& Find(HelpWindow& window, const char* name) {
    auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
}

bool Shows(HelpWindow& window, const char* path) {
    return QTest::qWaitFor([&] { return window.View().url().path() == QLatin1String(path); },
                           20000);
}

QStringList Rows(const QAbstractItemModel& model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.push_back(model.index(row, 0).data().toString());
    return rows;
}

void Click(QAbstractItemView& view, const QRect& rect) {
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
}

QStringList Search(HelpWindow& window, const char* question) {
    auto& line = Find<QLineEdit>(window, "searchQuery");
    auto& results = Find<QListWidget>(window, "searchResults");
    auto& state = Find<QLabel>(window, "searchState");
    line.setText(QString::fromUtf8(question));
    state.clear();
    QTest::keyClick(&line, Qt::Key_Return);
    // The answer comes from the search thread.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return state.text().contains("found") || state.text().contains("No page"); }, 20000))
        << question;
    QStringList titles;
    for (int row = 0; row < results.count(); ++row)
        titles.push_back(results.item(row)->text());
    return titles;
}

TEST(HelpPanes, ContentsIndexAndSearchLeadToPagesAndKeysGoBack) {
    QTemporaryDir folder;
    Write(folder.filePath("index.html"),
          "<html><head><title>Start</title></head><body><p>Welcome</p></body></html>");
    Write(folder.filePath("screws.html"),
          "<html><head><title>Screws</title></head><body><p>Holzschrauben and machine "
          "screws.</p></body></html>");
    Write(folder.filePath("parts/dowels.html"),
          "<html><head><meta charset=\"utf-8\"><title>Dübel</title></head><body><p>Der Dübel hält "
          "in Beton.</p><script>var dübelgeheim = 1;</script></body></html>");
    // A page in the Windows code page that says nothing of it.
    Write(folder.filePath("sizes.htm"), Ansi("<html><head><title>Größen</title></head><body>"
                                             "<p id=table>Die Größe zählt.</p></body></html>"));
    Write(folder.filePath("toc.hhc"),
          "<HTML><BODY><UL>\n" + Entry("Start", "index.html") +
              Entry("Fasteners &lt;b&gt;bold&lt;/b&gt;", "screws.html") + "<UL>" +
              Entry(Ansi("Dübel"), "parts\\dowels.html") +
              Entry(Ansi("Größen"), "sizes.htm#table") + "</UL>" +
              Entry("Web", "https://example.com/") + "</UL></BODY></HTML>");
    Write(folder.filePath("idx.hhk"),
          "<HTML><BODY><UL>\n" + Entry("Anchors", "parts/dowels.html") +
              Entry("Dowels", "parts/dowels.html") + Entry(Ansi("Größe"), "sizes.htm") +
              Entry("Screws", "screws.html") + "<UL>" + Entry("wood", "screws.html") +
              "</UL></UL></BODY></HTML>");
    const QString file = Pack(folder,
                              "Contents file=toc.hhc\nIndex file=idx.hhk\nDefault "
                              "topic=index.html\nLanguage=0x407 German\n",
                              "index.html\nscrews.html\nparts/dowels.html\nsizes.htm\n");

    HelpWindow window(file);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(Shows(window, "/index.html"));

    // The contents as a tree of plain names; the shown page's entry is selected.
    auto& tree = Find<QTreeWidget>(window, "contents");
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    QTreeWidgetItem* fasteners = tree.topLevelItem(1);
    EXPECT_EQ(fasteners->text(0), QStringLiteral("Fasteners <b>bold</b>"));
    EXPECT_EQ(tree.topLevelItem(2)->text(0), QStringLiteral("Web"));
    ASSERT_EQ(fasteners->childCount(), 2);
    EXPECT_EQ(fasteners->child(0)->text(0), QString::fromUtf8("Dübel"));
    EXPECT_EQ(fasteners->child(1)->text(0), QString::fromUtf8("Größen"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.currentItem() == tree.topLevelItem(0); }, 5000));

    // A click shows the entry's page.
    tree.expandItem(fasteners);
    Click(tree, tree.visualItemRect(fasteners->child(0)));
    ASSERT_TRUE(Shows(window, "/parts/dowels.html"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.View().title() == "Dübel"; }, 10000));
    // An entry that leads out of the file leads nowhere.
    Click(tree, tree.visualItemRect(tree.topLevelItem(2)));
    QTest::qWait(300);
    EXPECT_EQ(window.View().url().path(), QStringLiteral("/parts/dowels.html"));

    // The index filter keeps the entries with the words typed, accents aside; Enter shows the
    // first, and the contents follow the page.
    window.Panes().setCurrentIndex(1);
    auto& filter = Find<QLineEdit>(window, "indexFilter");
    const QAbstractItemModel& index = *Find<QListView>(window, "index").model();
    EXPECT_EQ(Rows(index).size(), 5);
    filter.setText("dow");
    EXPECT_EQ(Rows(index), QStringList({"Dowels"}));
    filter.setText("SCREWS");
    EXPECT_EQ(Rows(index), QStringList({"Screws"}));
    filter.setText("grosse");
    EXPECT_EQ(Rows(index), QStringList({QString::fromUtf8("Größe")}));
    QTest::keyClick(&filter, Qt::Key_Return);
    ASSERT_TRUE(Shows(window, "/sizes.htm"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree.currentItem() == fasteners->child(1); }, 5000));

    // Search finds pages by their words, whatever the case and accents, not by their scripts.
    window.Panes().setCurrentIndex(2);
    EXPECT_EQ(Search(window, "dübel"), QStringList({QString::fromUtf8("Dübel")}));
    EXPECT_EQ(Search(window, "DUBEL hält"), QStringList({QString::fromUtf8("Dübel")}));
    EXPECT_EQ(Search(window, "GRÖSSE"), QStringList({QString::fromUtf8("Größen")}));
    EXPECT_EQ(Search(window, "schraube"), QStringList({"Screws"}));
    EXPECT_EQ(Search(window, "dübelgeheim"), QStringList());
    EXPECT_EQ(Search(window, "Holzschrauben Dübel"), QStringList());
    EXPECT_EQ(Search(window, "screws"), QStringList({"Screws"}));
    auto& results = Find<QListWidget>(window, "searchResults");
    Click(results, results.visualItemRect(results.item(0)));
    ASSERT_TRUE(Shows(window, "/screws.html"));

    // Back and forward: Alt+Left and Alt+Right wherever the focus is, and the mouse's buttons.
    QWidget* page =
        window.View().focusProxy() != nullptr ? window.View().focusProxy() : &window.View();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&Find<QLineEdit>(window, "searchQuery"), Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(Shows(window, "/sizes.htm"));
    QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(Shows(window, "/parts/dowels.html"));
    QTest::keyClick(page, Qt::Key_Right, Qt::AltModifier);
    ASSERT_TRUE(Shows(window, "/sizes.htm"));
    QTest::mouseClick(page, Qt::BackButton);
    ASSERT_TRUE(Shows(window, "/parts/dowels.html"));
    QTest::mouseClick(&tree, Qt::ForwardButton);
    ASSERT_TRUE(Shows(window, "/sizes.htm"));
}

TEST(HelpPanes, HostileContentsAndIndexStayBoundedAndPlain) {
    QTemporaryDir folder;
    Write(folder.filePath("p.htm"), "<html><head><title>P</title></head><body>p</body></html>");
    // Markup in names, nesting thousands deep, and more entries than are kept; found as the
    // file's first .hhc since the project names none.
    QByteArray contents = "<UL>" + Entry("<img src=x onerror=alert(1)><b>bold</b>", "p.htm") +
                          Entry("&lt;script&gt;alert(2)&lt;/script&gt;", "p.htm");
    for (int i = 0; i < 20000; ++i)
        contents += "<UL>";
    for (int i = 0; i < 60; ++i)
        contents += "<UL>" + Entry("down", "p.htm");
    for (size_t i = 0; i < kMostSitemapEntries; ++i)
        contents += "<li><object type=text/sitemap><param name=Name value=n" +
                    QByteArray::number(static_cast<qulonglong>(i)) + "></object>";
    ASSERT_LE(static_cast<size_t>(contents.size()), kLargestSitemap);
    Write(folder.filePath("hostile.hhc"), contents);
    Write(folder.filePath("huge.hhk"), QByteArray(static_cast<int>(kLargestSitemap) + 1, ' '));
    const QString file = Pack(folder, "Default topic=p.htm\n", "p.htm\nhostile.hhc\nhuge.hhk\n");

    QElapsedTimer timer;
    timer.start();
    HelpWindow window(file);
    std::printf("[ measure  ] hostile contents read and shown in %lld ms\n",
                static_cast<long long>(timer.elapsed()));
    window.show();
    ASSERT_TRUE(Shows(window, "/p.htm"));

    auto& tree = Find<QTreeWidget>(window, "contents");
    EXPECT_EQ(tree.topLevelItem(0)->text(0),
              QStringLiteral("<img src=x onerror=alert(1)><b>bold</b>"));
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("<script>alert(2)</script>"));
    size_t items = 0;
    int deepest = 0;
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        ++items;
        int depth = 0;
        for (QTreeWidgetItem* above = (*it)->parent(); above != nullptr; above = above->parent())
            ++depth;
        deepest = std::max(deepest, depth);
    }
    // Every entry kept, and one line saying that more were left out.
    EXPECT_EQ(items, kMostSitemapEntries + 1);
    EXPECT_EQ(deepest, kDeepestSitemapEntry);
    const QTreeWidgetItem* note = tree.topLevelItem(tree.topLevelItemCount() - 1);
    EXPECT_TRUE(note->text(0).startsWith("Only the first")) << note->text(0).toStdString();
    EXPECT_EQ(note->flags(), Qt::NoItemFlags);

    // The index too large to read says so.
    window.Panes().setCurrentIndex(1);
    const QStringList index = Rows(*Find<QListView>(window, "index").model());
    ASSERT_EQ(index.size(), 1);
    EXPECT_TRUE(index[0].contains("too large"));

    // The window still answers: a click on an entry shows its page.
    QSignalSpy loaded(&window.View(), &QWebEngineView::loadFinished);
    Click(tree, tree.visualItemRect(tree.topLevelItem(1)));
    EXPECT_TRUE(loaded.wait(20000));
    EXPECT_EQ(window.View().url().path(), QStringLiteral("/p.htm"));
}
// Some files list fewer entries than they hold (chmcmd's, past a hundred or so, lose the first
// part of the list): the pages the contents name are searched all the same.
TEST(HelpSearch, PagesNamedByTheContentsAreSearchedToo) {
    QTemporaryDir folder;
    QByteArray files;
    for (int i = 0; i < 300; ++i) {
        const QByteArray name = "page" + QByteArray::number(i).rightJustified(3, '0') + ".html";
        Write(folder.filePath(QString::fromLatin1(name)),
              "<html><head><title>Page " + QByteArray::number(i) + "</title></head><body>" +
                  (i % 100 == 0 ? "Erstseite" : "Folgeseite") + "</body></html>");
        files += name + '\n';
    }
    const QString file = Pack(folder, "Default topic=page000.html\n", files);
    HelpSearch search(file, {"/page000.html", "/page100.html", "/page200.html", "/missing.html"});
    std::vector<std::string> found;
    size_t searched = 0;
    QObject::connect(&search, &HelpSearch::Found,
                     [&](const QString&, const std::vector<SearchHit>& hits, size_t pages, bool) {
                         for (const SearchHit& hit : hits)
                             found.push_back(hit.path);
                         searched = pages;
                     });
    search.Find("erstseite");
    ASSERT_TRUE(QTest::qWaitFor([&] { return searched > 0; }, 30000));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"/page000.html", "/page100.html", "/page200.html"}));
}
#endif

// The viewer's "raise" on the pipe brings a minimized window back to the front; anything
// else on it, and any input that is not a pipe, is ignored.
TEST(HelpWindow, RaiseRequestsOnAPipeBringTheWindowForward) {
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    RaiseRequests requests(pipe[0]);
    QSignalSpy raised(&requests, &RaiseRequests::raise);
    const QByteArray noise = "hello\n" + QByteArray(200, 'x') + "raise\nrais\nraise now\n";
    ASSERT_EQ(::write(pipe[1], noise.data(), noise.size()), noise.size());
    QTest::qWait(200);
    EXPECT_EQ(raised.count(), 0);

    QTemporaryDir folder;
    HelpWindow window(folder.filePath("missing.chm")); // a message is enough to raise
    QObject::connect(&requests, &RaiseRequests::raise, &window, &HelpWindow::BringToFront);
    window.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMinimized(); }, 5000));
    ASSERT_EQ(::write(pipe[1], "raise\n", 6), 6);
    EXPECT_TRUE(raised.wait(5000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !window.isMinimized() && window.isActiveWindow(); }, 5000));
    // The viewer gone: the end of the pipe is read once, then nothing more is asked of it.
    ::close(pipe[1]);
    QTest::qWait(200);
    EXPECT_EQ(raised.count(), 1);
    ::close(pipe[0]);

    // Standard input from a file or a terminal is not taken for requests.
    QTemporaryDir other;
    Write(other.filePath("input"), "raise\n");
    QFile input(other.filePath("input"));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    RaiseRequests fromFile(input.handle());
    QSignalSpy fileRaised(&fromFile, &RaiseRequests::raise);
    QTest::qWait(200);
    EXPECT_EQ(fileRaised.count(), 0);
}

} // namespace
} // namespace zv
