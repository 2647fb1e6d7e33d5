// Catalog pages written for the old embedded browser: XML documents and requests made through
// ActiveXObject, document.all, attachEvent and the old event members. Web pages get none of it.
#include "BrowserFixture.h"

#include "catalog/CExplorerPricelist.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace zv::test {
namespace {

// In windows-1252, so that reading it shows whether the file's own encoding was honoured.
const char* const kItems = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                           "<ITEMS><ITEM N=\"1\">Bolt</ITEM><ITEM N=\"2\">Caf\xe9</ITEM></ITEMS>";
// Includes its neighbour by a relative address.
const char* const kListXsl =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:include href=\"row.xsl\"/>"
    "<xsl:template match=\"/\"><ul><xsl:apply-templates select=\"//ITEM\"/></ul></xsl:template>"
    "</xsl:stylesheet>";
const char* const kRowXsl =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"ITEM\"><li><xsl:value-of select=\".\"/></li></xsl:template>"
    "</xsl:stylesheet>";

// Page scripts record their findings with put(name, value) and set `done` when the last
// (perhaps asynchronous) one is in; errors the page did not catch are recorded too.
const char* const kPrelude =
    "<script>var results = {}, done = false;"
    "function put(name, value) { results[name] = String(value); }"
    "window.onerror = function (message) { put('uncaught error', message); };</script>";

// What the panes log about requests they refused, while it exists.
class RefusedLog {
  public:
    // Starts each log empty, since the lines live in static storage shared by every instance, and
    // then turns on info messages for the refused category. Only then does it install the
    // recording handler, keeping the one it replaces.
    RefusedLog() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("zavizedu.browser.refused.info=true"));
        // Record never calls previous_, so while a log exists every message is dropped unless it
        // is recorded.
        previous_ = qInstallMessageHandler(&Record);
    }
    // Puts back the handler saved at construction and resets the filter rules to an empty set,
    // whatever rules were set before.
    ~RefusedLog() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    // Each object restores previous_ when destroyed, so a copy would restore it a second time.
    RefusedLog(const RefusedLog&) = delete;
    RefusedLog& operator=(const RefusedLog&) = delete;

    // Static, so it can be read without the object. The mutex is needed because the message
    // handler can be called from whatever thread logs.
    static QString Text() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_.join('\n');
    }

  private:
    // Keeps only messages whose category is exactly the refused one; messages with no category or
    // another category are lost.
    static void Record(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (context.category != nullptr &&
            std::strcmp(context.category, "zavizedu.browser.refused") == 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_ << text;
        }
    }

    // Static because a QtMessageHandler is a plain function pointer with no object to reach, so
    // only one log can collect at a time.
    static inline std::mutex mutex_;
    static inline QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};

// Builds one catalog for the whole suite, opens it once and shares it with every test. Each test
// writes its page into the Detail pane as a page of that catalog.
class OldPageModelTest : public BrowserTest {
  protected:
    static void SetUpTestSuite() {
        BrowserTest::SetUpTestSuite();
        files_ = std::make_unique<TestCatalogs>();
        // The SUPPORT list maps each support file name to a block ID. The blocks pushed below give
        // IDs 3 to 6 their contents, so items.xml reads as kItems, list.xsl as kListXsl, and so
        // on.
        const std::string control = SimpleControl(
            "<SUPPORT><FILE SRC=\"items.xml\" ID=\"3\"/><FILE SRC=\"list.xsl\" ID=\"4\"/>"
            "<FILE SRC=\"row.xsl\" ID=\"5\"/><FILE SRC=\"notes.txt\" ID=\"6\"/></SUPPORT>");
        std::vector<Block> blocks = SimpleBlocks("<CATALOG OBJECTID=\"1\"/>");
        blocks.push_back({3, kItems, false});
        blocks.push_back({4, kListXsl, false});
        blocks.push_back({5, kRowXsl, false});
        blocks.push_back({6, "plain text", false});
        // ASSERT_TRUE in a void function returns from set-up on failure, leaving the catalog
        // unopened; the stream adds the catalog's own load error.
        ASSERT_TRUE(files_->Load(files_->Build("old.tbe", control, blocks), catalog_))
            << catalog_->LoadError();
        SetOpen(*catalog_, true);
    }

    // catalog_ may be empty if set-up stopped early, so it is closed only if present. Objects are
    // released in the reverse of their creation order before the base suite tears down.
    static void TearDownTestSuite() {
        if (catalog_)
            SetOpen(*catalog_, false);
        catalog_.reset();
        files_.reset();
        BrowserTest::TearDownTestSuite();
    }

    // Writes the page (after the prelude, with the placeholders replaced) as a page of this
    // suite's catalog and answers what it recorded once it is done.
    static QVariantMap Run(std::string html) {
        const std::pair<std::string, std::string> placeholders[] = {
            {"ITEMS_PATH", catalog_->SupportFilePath("items.xml")},
            {"LIST_PATH", catalog_->SupportFilePath("list.xsl")},
            {"NOTES_PATH", catalog_->SupportFilePath("notes.txt")},
            {"OUTSIDE_PATH", OutsideFile()},
        };
        for (const auto& [name, value] : placeholders) {
            // Replaces every occurrence, not just the first; the next search starts where the
            // replacement began.
            for (size_t at = html.find(name); at != std::string::npos; at = html.find(name, at))
                html.replace(at, name.size(), value);
        }
        // The prelude goes first so put, done and the onerror hook exist before any page script
        // runs.
        EXPECT_TRUE(WriteAndWait(Detail(), kPrelude + html, catalog_.get()));
        // A page that never sets done fails here, but its partial results are still returned and
        // checked.
        EXPECT_TRUE(WaitUntil([] { return Eval(Detail(), "done").toBool(); }, 10000));
        // put stores every value through String(), so each map value converts back to a QString.
        return Eval(Detail(), "results").toMap();
    }

    using Expected = std::vector<std::pair<const char*, QString>>;

    // Checks each expected name, then the count. A stray result, including 'uncaught error', fails
    // the count, and the message lists the names found and that error's text.
    static void ExpectResults(const QVariantMap& results, const Expected& expected) {
        for (const auto& [name, value] : expected)
            EXPECT_EQ(results.value(name).toString(), value) << name;
        // QVariantMap::size is signed, hence the cast before comparing with the vector's size.
        EXPECT_EQ(static_cast<size_t>(results.size()), expected.size())
            << QStringList(results.keys()).join(", ").toStdString() << " "
            << results.value("uncaught error").toString().toStdString();
    }

  private:
    static inline std::unique_ptr<TestCatalogs> files_;
    static inline std::unique_ptr<CExplorerPricelist> catalog_;
};

// Covers synchronous and asynchronous loads, loadXML, xsl:include resolved beside the stylesheet,
// the three output methods, and refused loads from outside the catalog and from the web.
TEST_F(OldPageModelTest, XmlDocumentsLoadParseAndTransform) {
    const QVariantMap results = Run(R"js(<script>
        var items = new ActiveXObject('Microsoft.XMLDOM');
        put('async by default', items.async);
        items.async = false;
        items.preserveWhiteSpace = true;
        put('sync load', items.load('ITEMS_PATH') + ' ' + items.readyState + ' ' +
            items.parseError.errorCode);
        put('items', items.selectNodes('//ITEM').length + ' ' +
            items.selectSingleNode('//ITEM[@N=2]').text);

        // A stylesheet from a file, with what it includes found beside it.
        var list = new ActiveXObject('MSXML2.DOMDocument.3.0');
        list.async = false;
        list.load('LIST_PATH');
        put('transformNode', items.transformNode(list));
        var out = new ActiveXObject('Msxml2.FreeThreadedDOMDocument.6.0');
        items.transformNodeToObject(list, out);
        put('transformNodeToObject', out.selectNodes('/ul/li').length + ' ' + out.xml);

        var doc = new ActiveXObject('Msxml2.DOMDocument');
        put('loadXML', doc.loadXML('<R><I>a</I><I>b &amp; c</I></R>') + ' ' +
            doc.selectNodes('/R/I').length + ' ' + doc.documentElement.nodeName);
        function sheet(output, body) {
            var s = new ActiveXObject('Msxml2.DOMDocument.4.0');
            s.loadXML('<xsl:stylesheet version="1.0" ' +
                'xmlns:xsl="http://www.w3.org/1999/XSL/Transform">' + output +
                '<xsl:template match="/">' + body + '</xsl:template></xsl:stylesheet>');
            return s;
        }
        put('html output', doc.transformNode(sheet('<xsl:output method="html"/>',
            '<p><xsl:value-of select="R/I[2]"/><br/></p>')));
        // The engine's html writer adds a line break here and there.
        put('html page output', doc.transformNode(sheet('',
            '<html><head><title>t</title></head><body><xsl:value-of select="R/I"/></body></html>'))
            .replace(/\n/g, ''));
        put('text output', doc.transformNode(sheet('<xsl:output method="text"/>',
            '<xsl:for-each select="R/I"><xsl:value-of select="."/>;</xsl:for-each>')));
        put('several roots',
            doc.transformNode(sheet('', '<x/><y><xsl:value-of select="R/I"/></y>')));

        var bad = new ActiveXObject('Microsoft.XMLDOM');
        bad.async = false;
        put('not well-formed', bad.loadXML('<a>\n<b></a>') + ' ' + bad.parseError.errorCode + ' ' +
            bad.parseError.line + ' ' + (bad.parseError.reason.length > 0) + ' ' +
            bad.documentElement);
        put('outside the catalog', bad.load('OUTSIDE_PATH') + ' ' + bad.parseError.errorCode + ' ' +
            bad.documentElement);
        put('web address', bad.load('http://127.0.0.1:9/web.xml') + ' ' + bad.parseError.errorCode +
            ' ' + bad.readyState);

        // Asynchronous, by a file: address.
        var later = new ActiveXObject('Msxml2.DOMDocument.6.0');
        var states = [];
        later.onreadystatechange = function () {
            states.push(later.readyState);
            if (later.readyState == 4) {
                put('async states', states.join(','));
                put('async items', later.selectNodes('//ITEM').length);
                done = true;
            }
        };
        put('async load', later.load('file://ITEMS_PATH') + ' ' + later.readyState + ' ' +
            later.documentElement);
        </script>)js");
    // "sync load" is load's result, readyState, then errorCode. "items" ends in Café, so the
    // file's windows-1252 byte was decoded as declared. "async load" returns true with readyState
    // 1 and no document yet; states 1 to 4 arrive later, and the last one sets done.
    ExpectResults(results,
                  {
                      {"async by default", "true"},
                      {"sync load", "true 4 0"},
                      {"items", "2 Caf\u00e9"},
                      {"transformNode", "<ul><li>Bolt</li><li>Caf\u00e9</li></ul>"},
                      {"transformNodeToObject", "2 <ul><li>Bolt</li><li>Caf\u00e9</li></ul>"},
                      {"loadXML", "true 2 R"},
                      {"html output", "<p>b &amp; c<br></p>"},
                      {"html page output",
                       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                       "charset=UTF-8\"><title>t</title></head><body>a</body></html>"},
                      {"text output", "a;b & c;"},
                      {"several roots", "<x/><y>a</y>"},
                      {"not well-formed", "false 1 2 true null"},
                      {"outside the catalog", "false -2146697210 null"},
                      {"web address", "false -2147024891 4"},
                      {"async load", "true 1 null"},
                      {"async states", "1,2,3,4"},
                      {"async items", "2"},
                  });
}

// Requests made through the request progIds may read catalog files but not foreign addresses. The
// page's own XMLHttpRequest is refused too and logged.
TEST_F(OldPageModelTest, XmlHttpReadsOnlyThePagesOwnOrigin) {
    // Created before the page runs so refusals logged during Run are captured.
    RefusedLog refused;
    const QVariantMap results = Run(R"js(<script>
        var x = new ActiveXObject('Msxml2.XMLHTTP.3.0');
        x.open('GET', 'ITEMS_PATH', false);
        x.setRequestHeader('X-Old', '1');
        x.send();
        put('sync', x.status + ' ' + x.readyState + ' ' + x.getResponseHeader('Content-Type') +
            ' ' +
            x.responseXML.selectNodes('//ITEM').length + ' ' +
            (x.responseText.indexOf('Caf\u00e9') > 0));

        var text = new ActiveXObject('Microsoft.XMLHTTP');
        text.open('GET', 'NOTES_PATH', false);
        text.send();
        put('not xml', text.status + ' ' + text.responseText + ' ' +
            text.responseXML.documentElement + ' ' + (text.responseXML.parseError.errorCode != 0));

        var outside = new ActiveXObject('Microsoft.XMLHTTP');
        outside.open('GET', 'OUTSIDE_PATH', false);
        outside.send();
        put('outside the catalog', outside.status + ' ' + outside.readyState + ' ' +
            outside.responseText.length);

        ['http://127.0.0.1:9/web-request', 'zvpage://p1c999/?zv=data', 'data:text/xml,<a/>']
            .forEach(function (address) {
                var other = new ActiveXObject('Msxml2.XMLHTTP');
                try {
                    other.open('GET', address, false);
                    other.send();
                    put(address, 'sent ' + other.status);
                } catch (e) {
                    put(address, e.message + ' ' + e.number);
                }
            });
        // The page's own request, which the pane refuses and logs.
        try {
            var own = new XMLHttpRequest();
            own.open('GET', 'http://127.0.0.1:9/own-request', false);
            own.send();
        } catch (e) {}

        var a = new ActiveXObject('Msxml2.XMLHTTP');
        a.onreadystatechange = function () {
            if (a.readyState == 4) {
                put('async', a.status + ' ' + a.responseXML.selectSingleNode('//ITEM').text);
                done = true;
            }
        };
        a.open('GET', 'ITEMS_PATH');
        a.send(null);
        </script>)js");
    // A file outside the catalog raises nothing but reports status 0 with empty text. The three
    // foreign addresses throw at open or send, which is where the denied message and number come
    // from.
    ExpectResults(results, {
                               {"sync", "200 4 text/xml 2 true"},
                               {"not xml", "200 plain text null true"},
                               {"outside the catalog", "0 4 0"},
                               {"http://127.0.0.1:9/web-request", "Access is denied. -2147024891"},
                               {"zvpage://p1c999/?zv=data", "Access is denied. -2147024891"},
                               {"data:text/xml,<a/>", "Access is denied. -2147024891"},
                               {"async", "200 Bolt"},
                           });
    // A request that was made would have been refused, and logged like the page's own.
    const QString log = RefusedLog::Text();
    // The page's own XMLHttpRequest reached the pane and was logged as refused.
    EXPECT_TRUE(log.contains("own-request")) << log.toStdString();
    // The requests that threw were stopped before reaching the pane, so none of them appears in
    // the log.
    EXPECT_FALSE(log.contains("web-request")) << log.toStdString();
}

// Progids are matched without regard to case, since the all-lowercase and all-uppercase ones still
// make objects. Any name outside the document and request families, including a suffixed one or an
// empty string, throws the same automation error.
TEST_F(OldPageModelTest, ActiveXObjectMakesNothingButXmlDocumentsAndRequests) {
    // made tells a document by nodeType 9, the DOM's document node type, and a request by its open
    // method.
    const QVariantMap results = Run(R"js(<script>
        function made(progId) {
            try {
                var object = new ActiveXObject(progId);
                return object.nodeType === 9 ? 'document' :
                    typeof object.open === 'function' ? 'request' : 'something';
            } catch (e) {
                return e.message + ' ' + e.number;
            }
        }
        ['microsoft.xmldom', 'MSXML2.DOMDOCUMENT.6.0', 'Msxml2.FreeThreadedDOMDocument',
         'MICROSOFT.XMLHTTP', 'msxml2.xmlhttp.4.0',
         'Scripting.FileSystemObject', 'WScript.Shell', 'ADODB.Stream', 'Shell.Application',
         'Msxml2.ServerXMLHTTP.6.0', 'Microsoft.XMLDOM.x', ''].forEach(function (progId) {
            put(progId, made(progId));
        });
        done = true;
        </script>)js");
    const QString refused = QStringLiteral("Automation server can't create object -2146827859");
    ExpectResults(results, {
                               {"microsoft.xmldom", "document"},
                               {"MSXML2.DOMDOCUMENT.6.0", "document"},
                               {"Msxml2.FreeThreadedDOMDocument", "document"},
                               {"MICROSOFT.XMLHTTP", "request"},
                               {"msxml2.xmlhttp.4.0", "request"},
                               {"Scripting.FileSystemObject", refused},
                               {"WScript.Shell", refused},
                               {"ADODB.Stream", refused},
                               {"Shell.Application", refused},
                               {"Msxml2.ServerXMLHTTP.6.0", refused},
                               {"Microsoft.XMLDOM.x", refused},
                               {"", refused},
                           });
}

// document.all resolves by id or name, gives a collection when several elements share a name, and
// offers item() and tags().
TEST_F(OldPageModelTest, DocumentAllFindsByIdNameAndTag) {
    const QVariantMap results = Run(R"js(
        <div id="box"><input name="qty" value="1"><input name="qty" value="2">
        <img id="photo" name="pic"></div><table><tr><td>1</td><td>2</td></tr></table>
        <script>
        put('by id', document.all.box.tagName + ' ' + document.all['photo'].name);
        put('by name', document.all.pic.id);
        put('shared name', document.all.qty.length + ' ' + document.all.qty[1].value);
        put('item', document.all.item('qty', 1).value + ' ' + document.all.item('box', 0).id +
            ' ' + document.all.item('box', 1) + ' ' + document.all.item('none', 0) + ' ' +
            document.all.item('qty').length);
        put('tags', document.all.tags('TD').length + ' ' + document.all.tags('td')[1].textContent +
            ' ' + document.all.tags('blink').length);
        put('length', document.all.length === document.getElementsByTagName('*').length);
        done = true;
        </script>)js");
    // item(name, index) picks the index-th match. 'box' has one match, so index 1 gives null, and
    // an unknown name also gives null. Without an index, 'qty' gives both inputs. tags() ignores
    // case, so 'TD' and 'td' each find the two cells.
    ExpectResults(results, {
                               {"by id", "DIV pic"},
                               {"by name", "photo"},
                               {"shared name", "2 2"},
                               {"item", "2 box null null 2"},
                               {"tags", "2 2 0"},
                               {"length", "true"},
                           });
}

// Checks attachEvent and detachEvent, window.event with srcElement, returnValue, cancelBubble and
// keyCode, for both attached and inline handlers.
TEST_F(OldPageModelTest, AttachedAndInlineHandlersSeeTheOldEvent) {
    const QVariantMap results = Run(R"js(
        <div id="outer"><a id="link" href="#attached">link</a></div>
        <a id="inline" href="#inline"
           onclick="window.event.returnValue = false;
                    put('inline', window.event.srcElement.id)">x</a>
        <div id="stop" onclick="put('bubbled', true)"><span id="inner"
           onclick="window.event.cancelBubble = true">x</span></div>
        <script>
        var log = [];
        function onLink(event) {
            var e = window.event;
            log.push(e.type + ' ' + e.srcElement.id + ' ' + e.clientX + ',' + e.clientY + ' ' +
                (this === window) + ' ' + (event === e));
            e.returnValue = false;
            e.cancelBubble = true;
        }
        function onOuter() { log.push('outer ' + window.event.srcElement.id); }
        var link = document.all.link;
        put('attach', link.attachEvent('onclick', onLink) + ' ' +
            link.attachEvent('onclick', onLink) + ' ' + link.attachEvent('click', onLink) + ' ' +
            document.all.outer.attachEvent('onClick', onOuter));
        function click(element) {
            return element.dispatchEvent(new MouseEvent('click',
                {bubbles: true, cancelable: true, clientX: 5, clientY: 7}));
        }
        put('attached', click(link) + ' [' + location.hash + '] ' + log.join('|'));

        document.getElementById('inline').click();
        document.getElementById('inner').click();
        put('after inline', '[' + location.hash + ']');

        // Without its handler the same click bubbles and follows the link.
        link.detachEvent('onclick', onLink);
        log = [];
        put('detached', click(link) + ' [' + location.hash + '] ' + log.join('|'));

        document.attachEvent('onkeydown', function () {
            put('key', window.event.keyCode + ' ' + window.event.srcElement.id);
        });
        document.all.inner.dispatchEvent(
            new KeyboardEvent('keydown', {bubbles: true, keyCode: 13}));
        window.attachEvent('onload', function () {
            put('load', window.event.type);
            done = true;
        });
        </script>)js");
    // "attach" shows that attaching the same handler twice still answers true, 'click' without
    // 'on' is refused, and 'onClick' is accepted. The attached click returns false and leaves the
    // hash empty because returnValue was false. Outer is not logged because cancelBubble was set.
    // The handler's this is window, and its argument is window.event. No 'bubbled' result exists
    // because the inner span cancelled bubbling, and ExpectResults' count catches it if it did.
    // The load handler runs last and sets done.
    ExpectResults(results, {
                               {"attach", "true true false true"},
                               {"attached", "false [] click link 5,7 true true"},
                               {"inline", "inline"},
                               {"after inline", "[]"},
                               {"detached", "true [#attached] outer link"},
                               {"key", "13 inner"},
                               {"load", "load"},
                           });
}

// Runs in the same pane as the catalog tests, so it shows the old members are removed, not just
// never added.
TEST_F(OldPageModelTest, PagesNotFromACatalogGetNoneOfIt) {
    ASSERT_TRUE(WaitLoaded(Detail(), [] { Detail().NavigateDefault(); }));
    // Catalog pages have the zvpage scheme, so this proves the default page is not one.
    ASSERT_NE(Detail().page()->url().scheme(), "zvpage");
    EXPECT_EQ(Eval(Detail(), "[typeof ActiveXObject, typeof document.all.tags, "
                             "typeof document.attachEvent, typeof document.implementation"
                             ".createDocument(null, null, null).transformNode].join(' ')")
                  .toString(),
              "undefined undefined undefined undefined");
}

} // namespace
} // namespace zv::test
