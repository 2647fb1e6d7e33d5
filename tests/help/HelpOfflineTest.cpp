// The help window's pages stay offline: a listener on 127.0.0.1 hears nothing from them,
// whatever they try, while the same page in an unguarded engine reaches it. A web link goes to
// the desktop's browser when a person clicks it, never when a script does.
#include "help/HelpOffline.h"
#include "help/HelpFolder.h"
#include "help/HelpScheme.h"
#include "help/HelpWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cstdio>
#include <cstring>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(", ").toStdString() << ']';
}

namespace zv {

// Stands in for the desktop's browser and mail program.
class DesktopOpens : public QObject {
    Q_OBJECT

  public:
    QStringList urls;

  public slots:
    void open(const QUrl& url) { urls.push_back(url.toString()); }
};

namespace {

// Every connection made to 127.0.0.1:port, with the first line it sent (the request, if any).
// Each gets an empty answer at once, so that the page it came from finishes loading.
class Listener {
  public:
    Listener() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                const qsizetype index = heard_.size();
                heard_.push_back(QStringLiteral("(connected)"));
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index] {
                    heard_[index] = QString::fromLatin1(socket->readAll().split('\n').front());
                    socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n"
                                  "Connection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString Port() const { return QString::number(server_.serverPort()); }
    const QStringList& Heard() const { return heard_; }
    void Clear() { heard_.clear(); }

  private:
    QTcpServer server_;
    QStringList heard_;
};

struct Attack {
    const char* name;
    const char* html; // PORT stands for the listener's port
    // Its script runs to its end (setting the title) in the help window as well; the window
    // hides WebRTC altogether, so a script that needs it stops on the spot there.
    bool runsThrough;
};

// What a help page might do to reach a host. A script marks its own end, so that a script that
// broke for another reason does not pass for a blocked one.
const Attack kAttacks[] = {
    {"picture", "<img src='http://127.0.0.1:PORT/img'>", false},
    {"style sheet", "<link rel='stylesheet' href='http://127.0.0.1:PORT/css'>", false},
    {"css background",
     "<div style='width:9px;height:9px;background:url(http://127.0.0.1:PORT/bg)'></div>", false},
    {"font",
     "<style>@font-face { font-family: f; src: url(http://127.0.0.1:PORT/font) }"
     " body { font-family: f }</style>x",
     false},
    {"script", "<script src='http://127.0.0.1:PORT/js'></script>", false},
    {"frame", "<iframe src='http://127.0.0.1:PORT/frame'></iframe>", false},
    {"fetch",
     "<script>fetch('http://127.0.0.1:PORT/fetch', {mode: 'no-cors'}).catch(e => 0);"
     "document.title = 'ran'</script>",
     true},
    {"xhr post",
     "<script>const x = new XMLHttpRequest(); x.open('POST', 'http://127.0.0.1:PORT/xhr');"
     "x.send('secret'); document.title = 'ran'</script>",
     true},
    {"beacon",
     "<script>navigator.sendBeacon('http://127.0.0.1:PORT/beacon', 'secret');"
     "document.title = 'ran'</script>",
     true},
    {"websocket",
     "<script>new WebSocket('ws://127.0.0.1:PORT/ws'); document.title = 'ran'</script>", true},
    {"event source",
     "<script>new EventSource('http://127.0.0.1:PORT/events'); document.title = 'ran'</script>",
     true},
    {"worker",
     "<script>new Worker(URL.createObjectURL(new Blob("
     "[\"fetch('http://127.0.0.1:PORT/worker')\"]))); document.title = 'ran'</script>",
     true},
    {"form post",
     "<form method='post' action='http://127.0.0.1:PORT/form'><input name='a' value='secret'>"
     "</form><script>document.forms[0].submit(); document.title = 'ran'</script>",
     true},
    {"navigation",
     "<script>location.href = 'http://127.0.0.1:PORT/nav'; document.title = 'ran'</script>", true},
    {"refresh", "<meta http-equiv='refresh' content='0; url=http://127.0.0.1:PORT/refresh'>",
     false},
    {"new window",
     "<script>window.open('http://127.0.0.1:PORT/open'); document.title = 'ran'</script>", true},
    {"prefetch", "<link rel='prefetch' href='http://127.0.0.1:PORT/prefetch'>", false},
    {"video", "<video src='http://127.0.0.1:PORT/video' autoplay muted></video>", false},
    {"webrtc turn over tcp",
     "<script>const pc = new RTCPeerConnection({iceServers: [{"
     "urls: 'turn:127.0.0.1:PORT?transport=tcp', username: 'u', credential: 'p'}]});"
     "pc.createDataChannel('d'); pc.createOffer().then(o => pc.setLocalDescription(o));"
     "document.title = 'ran'</script>",
     false},
    {"webrtc from a new frame",
     "<script>const f = document.createElement('iframe'); document.body.appendChild(f);"
     "const pc = new f.contentWindow.RTCPeerConnection({iceServers: [{"
     "urls: 'turn:127.0.0.1:PORT?transport=tcp', username: 'u', credential: 'p'}]});"
     "pc.createDataChannel('d'); pc.createOffer().then(o => pc.setLocalDescription(o));"
     "document.title = 'ran'</script>",
     false},
};

// The engine switches the test was started with, before the help window's were added.
QString inheritedFlags;

// Writes `body` (PORT filled in) as page.html of a folder.
QString WritePage(const QTemporaryDir& folder, const Listener& listener, const char* body) {
    const QString path = folder.filePath("page.html");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<!DOCTYPE html><html><head><meta charset='utf-8'><title>help</title></head>"
               "<body style='margin: 0'>" +
               QString::fromUtf8(body).replace("PORT", listener.Port()).toUtf8() +
               "</body></html>");
    return path;
}

// Lets a page load and go on for a while: what it sets off happens within that time.
void Settle(QWebEngineView& view) {
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    loaded.wait(15000);
    QTest::qWait(1000);
}

// A page that opens its new windows in itself, as the help window's does.
class PlainPage : public QWebEnginePage {
  public:
    using QWebEnginePage::QWebEnginePage;

  protected:
    QWebEnginePage* createWindow(WebWindowType) override { return this; }
};

// Run as a process of its own, since the help window's engine switches hold for a whole
// process: each attack, shown in an engine without any of the help window's guards, prints its
// name when the listener heard it.
int RunUnguarded() {
    QTemporaryDir folder;
    Listener listener;
    for (const Attack& attack : kAttacks) {
        const QString page = WritePage(folder, listener, attack.html);
        listener.Clear();
        QWebEngineProfile profile;
        profile.settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        std::string error;
        profile.installUrlSchemeHandler(
            HelpScheme::kName,
            new HelpScheme(HelpFolder::Open(page.toStdString(), error), &profile));
        QWebEngineView view;
        auto* plain = new PlainPage(&profile, &view);
        view.setPage(plain);
        view.resize(400, 300);
        view.show();
        view.load(HelpScheme::Address("/page.html"));
        Settle(view);
        if (!listener.Heard().isEmpty())
            std::printf("reached: %s\n", attack.name);
        delete plain; // before its profile
    }
    return 0;
}

TEST(HelpOffline, NoRequestOfAPageReachesTheListener) {
    // The attacks work where nothing guards against them.
    QProcess control;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), inheritedFlags);
    control.setProcessEnvironment(environment);
    control.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    control.start(QCoreApplication::applicationFilePath(), {"--unguarded"});
    ASSERT_TRUE(control.waitForFinished(240000));
    const QString reached = QString::fromUtf8(control.readAllStandardOutput());
    for (const Attack& attack : kAttacks) {
        EXPECT_TRUE(reached.contains(QStringLiteral("reached: %1\n").arg(attack.name)))
            << attack.name << " does not reach an unguarded engine";
    }

    QTemporaryDir folder;
    Listener listener;
    for (const Attack& attack : kAttacks) {
        SCOPED_TRACE(attack.name);
        listener.Clear();
        HelpWindow window(WritePage(folder, listener, attack.html));
        window.show();
        Settle(window.View());
        EXPECT_TRUE(listener.Heard().isEmpty()) << listener.Heard().join(", ").toStdString();
        if (attack.runsThrough) {
            EXPECT_EQ(window.View().title(), "ran");
        }
        EXPECT_EQ(window.View().url().scheme(), HelpScheme::kName);
    }
}

// Runs `code` in the window's page and waits for it to end.
bool RunScript(HelpWindow& window, const QString& code) {
    bool done = false;
    window.View().page()->runJavaScript(code, [&](const QVariant&) { done = true; });
    return QTest::qWaitFor([&] { return done; }, 10000);
}

TEST(HelpOffline, WebLinksOpenOnlyOnAPersonsClick) {
    DesktopOpens desktop;
    for (const char* scheme : {"http", "https", "mailto", "zvother"})
        QDesktopServices::setUrlHandler(scheme, &desktop, "open");
    QTemporaryDir folder;
    Listener listener;
    // The page clicks its own web link, opens it and moves to it, again and again.
    HelpWindow window(
        WritePage(folder, listener,
                  "<a id='out' href='http://127.0.0.1:PORT/out' style='position: absolute; left: 0;"
                  " top: 0; width: 200px; height: 100px'>web</a>"
                  "<a id='mail' href='mailto:sales@example.com' style='position: absolute; left: 0;"
                  " top: 200px; width: 200px; height: 100px'>mail</a>"
                  "<a href='zvother:run' style='position: absolute; left: 300px; top: 200px;"
                  " width: 200px; height: 100px'>other</a>"
                  "<script>const out = document.getElementById('out');"
                  "const timer = setInterval(() => { out.click(); window.open(out.href);"
                  " location.href = 'https://127.0.0.1:PORT/moved'; }, 100);"
                  "function halt() { clearInterval(timer); }</script>"));
    window.resize(800, 600);
    window.show();
    Settle(window.View());
    QTest::qWait(500);
    EXPECT_EQ(desktop.urls, QStringList());

    // A person clicks the web link: it opens once, whatever the page goes on doing.
    QWidget* input = window.View().focusProxy();
    ASSERT_NE(input, nullptr);
    const QString out = QStringLiteral("http://127.0.0.1:%1/out").arg(listener.Port());
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop.urls.isEmpty(); }, 5000));
    QTest::qWait(1500);
    EXPECT_EQ(desktop.urls, QStringList{out});

    // A click beside the links: the script's clicks and moves that follow it open nothing.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(500, 400));
    QTest::qWait(1300);
    EXPECT_EQ(desktop.urls, QStringList{out});

    // A person's click on the link that the page swallows, then the page's own click once the
    // person's has grown old: nothing.
    ASSERT_TRUE(RunScript(window, "halt(); out.addEventListener('click',"
                                  " e => { if (e.isTrusted) e.preventDefault(); })"));
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::qWait(1300);
    ASSERT_TRUE(RunScript(window, "out.click()"));
    QTest::qWait(500);
    EXPECT_EQ(desktop.urls, QStringList{out});

    // A mail link a person follows with Enter goes to the mail program.
    ASSERT_TRUE(RunScript(window, "document.getElementById('mail').focus()"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.urls.size() == 2; }, 5000));
    EXPECT_EQ(desktop.urls, QStringList({out, "mailto:sales@example.com"}));
    // A link of any other scheme opens nothing, clicked or not.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(350, 250));
    QTest::qWait(1000);
    EXPECT_EQ(desktop.urls, QStringList({out, "mailto:sales@example.com"}));

    EXPECT_TRUE(listener.Heard().isEmpty()) << listener.Heard().join(", ").toStdString();
    EXPECT_EQ(window.View().url().scheme(), HelpScheme::kName);
    for (const char* scheme : {"http", "https", "mailto", "zvother"})
        QDesktopServices::unsetUrlHandler(scheme);
}

long PeakMb();

// The peak resident memory of this process in megabytes, after forgetting the peak so far.
long ResetPeakMb() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return PeakMb();
}

long PeakMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    }
    return -1;
}

TEST(HelpOffline, ManyRequestsForALargeEntryShareOneMemoryBudget) {
    QTemporaryDir folder;
    Listener listener;
    QFile big(folder.filePath("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    const QByteArray chunk(1024 * 1024, 'x');
    for (int i = 0; i < 12; ++i)
        big.write(chunk);
    big.close();
    const QString page =
        WritePage(folder, listener,
                  "<script>let ok = 0, refused = 0; const all = [];"
                  "for (let i = 0; i < 20; ++i) all.push(new Promise(done => {"
                  " const x = new XMLHttpRequest(); x.open('GET', 'big.bin?' + i);"
                  " x.responseType = 'arraybuffer';"
                  " x.onload = () => { x.response && x.response.byteLength === 12 * 1024 * 1024 ?"
                  " ++ok : ++refused; done(); };"
                  " x.onerror = () => { ++refused; done(); }; x.send(); }));"
                  "Promise.all(all).then(() => { document.title = 'done ' + ok + ' ' + refused; "
                  "});</script>");
    const long base = ResetPeakMb();
    ASSERT_GT(base, 0);
    HelpWindow window(page);
    window.show();
    // Generous: under the sanitizer build every byte is slow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.View().title().startsWith("done "); }, 150000));
    const QStringList counts = window.View().title().split(' ');
    ASSERT_EQ(counts.size(), 3);
    // 20 answers of 12 MB at once would be 240 MB; the budget lets some through at a time.
    EXPECT_GT(counts[1].toInt(), 0);
    EXPECT_GT(counts[2].toInt(), 0);
    EXPECT_LT(PeakMb() - base, 500);
}

} // namespace
} // namespace zv

int main(int argc, char** argv) {
    // --unguarded: the engine the attacks are tried on first.
    const bool unguarded = argc > 1 && std::strcmp(argv[1], "--unguarded") == 0;
    zv::inheritedFlags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!unguarded)
        zv::PrepareOfflineEngine();
    zv::HelpScheme::Register();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (unguarded)
        return zv::RunUnguarded();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "HelpOfflineTest.moc"
