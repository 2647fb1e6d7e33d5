/*
 * Tests the script objects a catalog page sees. Data and user are XML documents that answer
 * selectSingleNode, selectNodes, text and xml. Changes to user flow back to the catalog's
 * UserData, tbxOpen receives a parsed document, and a page loses its data once its catalog closes.
 * Each test writes HTML into a pane with WriteAndWait against the fixture's Catalog and reads
 * results back with Eval. Tests that change UserData reset it at the end, so later tests start
 * from a known user document.
 */
#include "BrowserFixture.h"

#include "catalog/CExplorerPricelist.h"

#include <QSignalSpy>

namespace zv::test {
namespace {

TEST_F(BrowserTest, PageScriptsReadDataThroughTheOldXmlObjectModel) {
    // The script collects every result in the global out, which the test reads back as JSON once
    // the page has loaded.
    const char* const page = R"(<html><body><a id="a" href="#x">anchor text</a><script>
        var out = [];
        out.push(Data.selectSingleNode('//X').text);
        var items = Data.selectNodes('//ITEM');
        out.push(items.length, items.item(1).getAttribute('LABEL'), items[0].getAttribute('LABEL'),
                 items.item(5));
        out.push(items.nextNode().getAttribute('LABEL'), items.nextNode().getAttribute('LABEL'),
                 items.nextNode());
        var x = Data.selectSingleNode('//X');
        out.push(x.xml, Data.selectSingleNode('//NONE'), x.selectSingleNode('..').nodeName);
        x.text = 'a < b';
        out.push(x.xml, x.selectSingleNode('text()').text);
        // HTML keeps its own members.
        out.push(document.getElementById('a').text, typeof document.body.selectNodes,
                 typeof document.createElement('div').text);
        var doc = document.implementation.createDocument(null, null, null);
        out.push(doc.loadXML('<R><N a="1"> t </N></R>'), doc.selectSingleNode('/R/N/@a').text,
                 doc.documentElement.text, doc.parseError.errorCode);
        out.push(doc.loadXML('<broken'), doc.documentElement, doc.parseError.errorCode !== 0);
        </script></body></html>)";
    ASSERT_TRUE(WriteAndWait(Detail(), page, &Catalog()));
    // Reading the expected values: item(5) is null as out of range; nextNode walks Bolt, Nut, then
    // null; ".." reaches CATALOG. Setting text to "a < b" escapes it in xml but reads back raw;
    // HTML elements keep their own text and gain no selectNodes. loadXML trims " t " to "t" and
    // reports errorCode 0; a broken document returns false with a null root and a non-zero
    // errorCode.
    EXPECT_EQ(Eval(Detail(), "JSON.stringify(out)").toString(),
              R"(["hello",2,"Nut","Bolt",null,"Bolt","Nut",null,"<X>hello</X>",null,"CATALOG",)"
              R"("<X>a &lt; b</X>","a < b","anchor text","undefined","undefined",true,"1","t",0,)"
              R"(false,null,true])");
}

TEST_F(BrowserTest, ChangesToUserReachTheCatalog) {
    // Starting with one OLD child lets the later check see that NOTES was appended after it.
    Catalog().UserData().LoadXml("<USER><OLD/></USER>");
    // The onclick runs before the link's TBX command, so the user change is made first.
    const std::string html =
        "<a id=\"save\" href=\"TBX://SAVEAS=NOTES\" onclick=\"var n = user.createElement('NOTES'); "
        "n.text = 'abc'; user.documentElement.appendChild(n);\">save</a>";
    ASSERT_TRUE(WriteAndWait(Detail(), html, &Catalog()));
    EXPECT_EQ(Eval(Detail(), "user.selectNodes('/USER/OLD').length").toInt(), 1);

    // Before the command of the following link is handled.
    std::string atCommand;
    // The handler snapshots UserData when tbxLinkFollowed fires, which shows the change had
    // arrived before the command.
    auto connection = QObject::connect(&Detail(), &BrowserPane::tbxLinkFollowed,
                                       [&] { atCommand = Catalog().UserData().Xml(); });
    EXPECT_EQ(Follow(Detail(), "document.getElementById('save').click()").size(), 1);
    // Disconnecting keeps the later click from overwriting the snapshot.
    QObject::disconnect(connection);
    EXPECT_NE(atCommand.find("<OLD/><NOTES>abc</NOTES>"), std::string::npos) << atCommand;

    // Soon after any change, without a command.
    Eval(Detail(), "user.documentElement.setAttribute('seen', 'yes')");
    // With no command to carry it, the change must arrive on its own, so the test polls for up to
    // five seconds.
    EXPECT_TRUE(WaitUntil(
        [] { return Catalog().UserData().Xml().find("seen=\"yes\"") != std::string::npos; }, 5000));

    // User data too long for one request header arrives whole.
    Eval(Detail(), "user.documentElement.appendChild(user.createElement('BIG')).text = "
                   "'\\u00e9'.repeat(300000)");
    ASSERT_EQ(Follow(Detail(), "document.getElementById('save').click()").size(), 1);
    xmlNodePtr big = Catalog().UserData().SelectSingleNode("/USER/BIG");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(NodeText(big).size(), 600000u); // two UTF-8 bytes each
    Catalog().UserData().LoadXml("<USER></USER>");
}

TEST_F(BrowserTest, TbxOpenGetsADocumentOfTheText) {
    const std::string html =
        "<script>function tbxOpen(doc) { document.title = doc.documentElement === null ? "
        "'empty' : doc.documentElement.nodeName + '|' + doc.selectSingleNode('//N').text; }"
        "</script>";
    struct Case {
        std::string xml;
        QString title;
    };
    const Case cases[] = {
        {"<R>\n<N a=\"1\">it's \"quoted\" \\ \xc3\xbc</N></R>", "R|it's \"quoted\" \\ \xc3\xbc"},
        {"", "empty"},
    };
    for (const Case& c : cases) {
        // Called while the page is still loading, as after a link's command.
        QSignalSpy loaded(&Detail(), &BrowserPane::pageLoaded);
        // Write is not awaited, so tbxOpen is called before the page finishes loading. The spy was
        // made before Write so that pageLoaded cannot be missed.
        Detail().Write(html, &Catalog());
        Detail().CallTbxOpen(c.xml);
        ASSERT_TRUE(loaded.wait(15000));
        EXPECT_TRUE(WaitTitle(Detail(), c.title)) << Detail().page()->title().toStdString();
    }
}

TEST_F(BrowserTest, PageOfAClosedCatalogHasNoDataAndNoFiles) {
    // The catalog closes while its page is shown.
    const bool loaded = WriteAndWait(Detail(), "<p>closed</p>", &Catalog());
    SetOpen(Catalog(), false);
    const QString script =
        QStringLiteral("(function () { const x = new XMLHttpRequest(); try { x.open('GET', '%1', "
                       "false); x.send(); } catch (e) {} return [Data, user, x.status]; })()")
            .arg(QString::fromStdString(SupportPath("style.css")));
    const QVariantList result = Eval(Detail(), script).toList();
    SetOpen(Catalog(), true);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(result.size(), 3);
    // With the catalog closed, Data and user are null and the support file does not load.
    EXPECT_TRUE(result[0].isNull());
    EXPECT_TRUE(result[1].isNull());
    EXPECT_NE(result[2].toInt(), 200);
}

TEST_F(BrowserTest, BothPanesServeTheirPagesDataAndUser) {
    Catalog().UserData().LoadXml("<USER><N>mine</N></USER>");
    const std::string html = "<script>var got = Data.selectSingleNode('//X').text + ' ' + "
                             "user.selectSingleNode('//N').text;"
                             "</script>";
    ASSERT_TRUE(WriteAndWait(UserPane(), html, &Catalog()));
    ASSERT_TRUE(WriteAndWait(Detail(), html, &Catalog()));
    // Each pane reads both Data and user, so "hello mine" shows that both are served in both
    // panes.
    EXPECT_EQ(Eval(UserPane(), "got").toString(), "hello mine");
    EXPECT_EQ(Eval(Detail(), "got").toString(), "hello mine");
    Catalog().UserData().LoadXml("<USER></USER>");
}

} // namespace
} // namespace zv::test
