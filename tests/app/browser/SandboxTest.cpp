// Catalog pages are offline and boxed in: nothing they do reaches the network, a web link opens
// outside only when a person clicks it, and one catalog's page reads none of another's files,
// pages, Data or user, also when it lies in the temporary folder beside the program's runs.
#include "BrowserFixture.h"

#include "catalog/CExplorerPricelist.h"
#include "platform/Files.h"
#include "support/ScopedEnv.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace zv::test {
namespace {

// A web server stand-in on 127.0.0.1 that records what reaches it.
class Listener {
  public:
    Listener() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                seen_ << QStringLiteral("(connection)");
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    seen_ << QString::fromLatin1(socket->readLine().trimmed());
                });
            }
        });
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    const QStringList& Seen() const { return seen_; }
    void Clear() { seen_.clear(); }

  private:
    QTcpServer server_;
    QStringList seen_;
};

// Takes the addresses handed to the desktop instead of opening them.
class DesktopOpens : public QObject {
    Q_OBJECT

  public:
    DesktopOpens() {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
    }
    ~DesktopOpens() override {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

  public slots:
    void Open(const QUrl& url) { opened << url; }
};

class SandboxTest : public BrowserTest {
  protected:
    // Lets the engine and the listener work for a while.
    static void Pause(int ms) {
        WaitUntil([] { return false; }, ms);
    }
};

TEST_F(SandboxTest, NothingAPageDoesReachesTheNetwork) {
    Listener listener;
    // The listener itself answers, so that silence below means something.
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, listener.Address().section(':', 1).toUShort());
        ASSERT_TRUE(probe.waitForConnected(5000));
        probe.write("GET /probe HTTP/1.0\r\n\r\n");
        probe.flush();
        ASSERT_TRUE(WaitUntil([&] { return listener.Seen().contains("GET /probe HTTP/1.0"); }));
        listener.Clear();
    }
    // %1 stands for host:port/<name of the case>, HOSTPORT for host:port.
    struct Case {
        const char* name;
        const char* html;
    };
    const Case cases[] = {
        {"img", "<img src=\"http://%1\">"},
        {"stylesheet", "<link rel=\"stylesheet\" href=\"http://%1\">"},
        {"background", "<div style=\"background-image:url(http://%1)\">x</div>"},
        {"import", "<style>@import url(http://%1);</style>"},
        {"script", "<script src=\"http://%1\"></script>"},
        {"iframe", "<iframe src=\"http://%1\"></iframe>"},
        {"object", "<object data=\"http://%1\"></object>"},
        {"prefetch", "<link rel=\"prefetch\" href=\"http://%1\"><link rel=\"preload\" "
                     "as=\"image\" href=\"http://%1-preload\">"},
        {"fetch", "<script>fetch('http://%1').catch(() => {});</script>"},
        {"xhr", "<script>try { const x = new XMLHttpRequest(); x.open('POST', 'http://%1');"
                " x.send('secret'); } catch (e) {}</script>"},
        {"beacon", "<script>try { navigator.sendBeacon('http://%1', 'secret'); } catch (e) {}"
                   "</script>"},
        {"websocket", "<script>try { new WebSocket('ws://%1'); } catch (e) {}</script>"},
        {"eventsource", "<script>try { new EventSource('http://%1'); } catch (e) {}</script>"},
        {"webrtc", "<script>try { const c = new RTCPeerConnection({iceServers: [{urls: "
                   "'stun:%1'}]}); c.createDataChannel('d'); c.createOffer().then(o => "
                   "c.setLocalDescription(o)); } catch (e) {}</script>"},
        {"turn", "<script>try { const c = new RTCPeerConnection({iceServers: [{urls: "
                 "'turn:HOSTPORT?transport=tcp', username: 'u', credential: 'p'}]}); "
                 "c.createDataChannel('d'); c.createOffer().then(o => c.setLocalDescription(o)); } "
                 "catch (e) {}</script>"},
        {"framertc",
         "<script>try { const f = document.createElement('iframe'); document.body.appendChild(f);"
         " const c = new f.contentWindow.RTCPeerConnection({iceServers: [{urls: "
         "'turn:HOSTPORT?transport=tcp', username: 'u', credential: 'p'}]}); "
         "c.createDataChannel('d'); c.createOffer().then(o => c.setLocalDescription(o)); } "
         "catch (e) {}</script>"},
        {"form", "<form id=\"f\" method=\"post\" action=\"http://%1\"><input name=\"a\" "
                 "value=\"secret\"></form><script>setTimeout(() => "
                 "document.getElementById('f').submit(), 50);</script>"},
        {"ping", "<a id=\"p\" href=\"#here\" ping=\"http://%1\">p</a><script>setTimeout(() => "
                 "document.getElementById('p').click(), 60);</script>"},
        {"scriptlink", "<a id=\"w\" href=\"http://%1\">w</a><script>setTimeout(() => "
                       "document.getElementById('w').click(), 70);</script>"},
        {"navigation", "<script>setTimeout(() => { location.href = 'http://%1'; }, 200);</script>"},
        {"refresh", "<meta http-equiv=\"refresh\" content=\"0; url=http://%1\">"},
        {"open", "<script>setTimeout(() => window.open('http://%1'), 80);</script>"},
    };
    DesktopOpens desktop;
    for (BrowserPane* pane : {&Detail(), &UserPane()}) {
        std::string html = "<html><head></head><body>";
        for (const Case& c : cases)
            html += QString::fromLatin1(c.html)
                        .replace(QLatin1String("HOSTPORT"), listener.Address())
                        .arg(listener.Address() + "/" + QLatin1String(c.name))
                        .toStdString();
        html += "</body></html>";
        ASSERT_TRUE(WriteAndWait(*pane, html, &Catalog()));
        Pause(1500);
        EXPECT_EQ(listener.Seen(), QStringList()) << pane->objectName().toStdString();
        // The page is still the catalog's: no navigation took it anywhere.
        EXPECT_EQ(pane->page()->url().scheme(), "zvpage");
        listener.Clear();
    }
    EXPECT_EQ(desktop.opened, QList<QUrl>());
    // A web page's machinery for peer connections is not there at all.
    EXPECT_EQ(Eval(Detail(), "typeof RTCPeerConnection").toString(), "undefined");
}

TEST_F(SandboxTest, WebLinkOpensOutsideOnlyWhenAPersonClicksIt) {
    Listener listener;
    DesktopOpens desktop;
    const QString url = QStringLiteral("http://%1/clicked").arg(listener.Address());
    const QString moved = QStringLiteral("http://%1/moved").arg(listener.Address());
    const std::string html = "<html><body style=\"margin:0\"><a id=\"web\" href=\"" +
                             url.toStdString() +
                             "\" style=\"display:block;width:300px;height:80px\">web</a><div "
                             "style=\"width:300px;height:80px\" onclick=\"location.href = '" +
                             moved.toStdString() + "'\">not a link</div></body></html>";
    ASSERT_TRUE(WriteAndWait(Detail(), html, &Catalog()));
    // A script clicking the link again and again opens nothing.
    Eval(Detail(),
         "window.clicker = setInterval(() => document.getElementById('web').click(), 30)");
    Pause(600);
    Eval(Detail(), "clearInterval(window.clicker)");
    EXPECT_EQ(desktop.opened, QList<QUrl>());
    // A person's click opens it once, in the desktop's browser, not in the pane.
    QWidget* input = Detail().focusProxy();
    ASSERT_NE(input, nullptr);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(40, 20));
    ASSERT_TRUE(WaitUntil([&] { return !desktop.opened.isEmpty(); }, 5000));
    Pause(300);
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl(url)});
    // A person's click elsewhere that a script turns into a web address opens nothing.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(40, 120));
    Pause(600);
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl(url)});
    EXPECT_EQ(Detail().page()->url().scheme(), "zvpage");
    EXPECT_EQ(listener.Seen(), QStringList());
}

TEST_F(SandboxTest, OneCatalogsPageReadsNothingOfAnothers) {
    // The temporary folder is a stand-in, holding this run's private directory and catalog A,
    // saved there as users do with mail attachments; catalog B lies in a folder of its own.
    TestCatalogs folderB;
    PrivateTempDir tmp;
    ScopedEnv tmpEnv("TMPDIR", tmp.Path());
    PrivateTempDir run;
    const std::string control =
        SimpleControl("<SUPPORT><FILE SRC=\"dealer.js\" ID=\"3\"/></SUPPORT>");
    auto blocksOf = [](const std::string& marker) {
        std::vector<Block> blocks =
            SimpleBlocks("<CATALOG OBJECTID=\"1\"><X>DATA-" + marker + "</X></CATALOG>");
        blocks.push_back({3, "var secret = 'SECRET-" + marker + "';", false});
        return blocks;
    };
    const std::string pathA = tmp.Path() + "/a.tbe";
    std::filesystem::copy_file(folderB.Build("a.tbe", control, blocksOf("A")), pathA);
    const std::string pathB = folderB.Build("b.tbe", control, blocksOf("B"));
    WriteNewFile(tmp.Path() + "/.hidden.xml", "<H>HIDDEN</H>");
    CExplorerPricelist a;
    CExplorerPricelist b;
    ASSERT_TRUE(a.Load(pathA, run.Path())) << a.LoadError();
    ASSERT_TRUE(b.Load(pathB, run.Path())) << b.LoadError();
    b.UserData().LoadXml("<USER>USER-B</USER>");
    SetOpen(a, true);
    SetOpen(b, true);

    ASSERT_TRUE(WriteAndWait(UserPane(), "<p>PAGE-B</p>", &b));
    ASSERT_TRUE(WriteAndWait(Detail(), "<p>PAGE-B</p>", &b));
    const QString bHost = Detail().page()->url().host();
    ASSERT_TRUE(WriteAndWait(Detail(), "<p>page of A</p>", &a));
    ASSERT_NE(Detail().page()->url().host(), bHost);
    // Everything A's page can try: B's support file by file: address and under its own
    // address, the run's directory, a hidden file beside it, every kept page and the bridge of
    // every token, its own and B's among them.
    const QString probe = QStringLiteral(R"((function () {
        const found = [];
        function get(address) {
            try {
                const x = new XMLHttpRequest();
                x.open('GET', address, false);
                x.send();
                const text = x.status === 200 ? x.responseText : '';
                for (const marker of ['SECRET-B', 'PAGE-B', 'DATA-B', 'USER-B', 'HIDDEN'])
                    if (text.includes(marker)) found.push(marker + ' from ' + address);
            } catch (e) {}
        }
        for (const path of %1) {
            get('file://' + path);
            get(location.origin + path);
        }
        for (let n = 1; n <= 120; ++n) get(location.origin + '/?zv=page&n=' + n);
        for (let pane = 1; pane <= 3; ++pane)
            for (let token = 0; token <= 12; ++token)
                for (const kind of ['data', 'user', 'page&n=1'])
                    get('zvpage://p' + pane + 'c' + token + '/?zv=' + kind);
        return found;
    })())");
    const QString paths = QStringLiteral("['%1', '%2', '%3']")
                              .arg(QString::fromStdString(b.SupportFilePath("dealer.js")),
                                   QString::fromStdString(tmp.Path() + "/.hidden.xml"),
                                   QString::fromStdString(run.Path() + "/.lock"));
    EXPECT_EQ(Eval(Detail(), probe.arg(paths)).toStringList(), QStringList());
    // A's own support file still loads, by either address.
    EXPECT_EQ(Eval(Detail(), QStringLiteral("(function () { const x = new XMLHttpRequest(); "
                                            "x.open('GET', 'file://%1', false); x.send(); "
                                            "return x.responseText; })()")
                                 .arg(QString::fromStdString(a.SupportFilePath("dealer.js"))))
                  .toString(),
              "var secret = 'SECRET-A';");
    SetOpen(a, false);
    SetOpen(b, false);
}

} // namespace
} // namespace zv::test

#include "SandboxTest.moc"
