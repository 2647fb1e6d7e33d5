/*
 * Builds, once per test suite, a catalog file with three support blocks, a picture beside it, a
 * file in a separate temporary folder, and two browser panes whose resolver looks catalogs up by
 * key in a shared map. The helpers then drive a pane through the Qt event loop. WaitLoaded and
 * WriteAndWait catch the pageLoaded signal, Eval runs a script and waits for its callback, Follow
 * collects tbxLinkFollowed addresses, and WaitTitle polls the page title. Every helper reads the
 * static shared_ state, so SetUpTestSuite must have run first.
 */
#include "BrowserFixture.h"

#include "catalog/CExplorerPricelist.h"
#include "platform/Files.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QSignalSpy>
#include <QTimer>

#include <memory>
#include <optional>

namespace zv::test {

// Static, so the catalog and panes outlive single tests; only TearDownTestSuite releases them.
std::unique_ptr<BrowserTest::Shared> BrowserTest::shared_;

namespace {

// Timeout in milliseconds for a single awaited signal, equal to WaitUntil's default.
constexpr int kWaitMs = 15000;

const char* const kData =
    "<CATALOG OBJECTID=\"1\"><X>hello</X><ITEM OBJECTID=\"2\" LABEL=\"Bolt\"/>"
    "<ITEM OBJECTID=\"3\" LABEL=\"Nut\"/></CATALOG>";

const char* const kStaticPage =
    "<html><head><meta name=\"kind\" content=\"static\"><title>Static</title></head>"
    "<body><img id=\"rel\" src=\"logo.png\"><p id=\"text\">static page</p></body></html>";

} // namespace

// Encodes through a QBuffer over the byte array, so the picture goes straight into memory and
// never to disk.
std::string PngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

void BrowserTest::SetUpTestSuite() {
    // A second call reuses what exists rather than starting the engine again.
    if (shared_)
        return;
    shared_ = std::make_unique<Shared>();
    Shared& s = *shared_;
    // Each FILE's ID (3, 4, 5) matches the block number appended below, which ties a support file
    // name to its bytes.
    const std::string control =
        SimpleControl("<SUPPORT><FILE SRC=\"logo.png\" ID=\"3\"/><FILE SRC=\"style.css\" ID=\"4\"/>"
                      "<FILE SRC=\"page.htm\" ID=\"5\"/></SUPPORT>");
    std::vector<Block> blocks = SimpleBlocks(kData);
    blocks.push_back({3, PngBytes(7, 5), false});
    blocks.push_back({4, ".mark { color: rgb(1, 2, 3); }", false});
    blocks.push_back({5, kStaticPage, false});
    const std::string path = s.files.Build("parts.tbe", control, blocks);
    // On failure the load error is printed and the assertion returns from SetUpTestSuite at this
    // point.
    ASSERT_TRUE(s.files.Load(path, s.catalog)) << s.catalog->LoadError();
    s.files.Write("beside.png", PngBytes(3, 2));
    // Ends in a slash so tests can append a file name directly, as in CatalogFolder() +
    // "frame.htm".
    s.catalogFolder = s.files.Dir() + "/";
    s.outsideFile = s.elsewhere.Path() + "/secret.txt";
    WriteNewFile(s.outsideFile, "secret");
    // The catalog starts out open, so the resolver finds it until SetOpen closes it.
    s.open[s.catalog->Key()] = s.catalog.get();

    // Captures the map by reference, so later SetOpen calls change what both panes resolve; an
    // unknown key gives nullptr.
    auto resolver = [&open = s.open](const std::string& key) -> CExplorerPricelist* {
        auto found = open.find(key);
        return found == open.end() ? nullptr : found->second;
    };
    s.detail = std::make_unique<BrowserPane>(QStringLiteral("detail"), resolver);
    s.user = std::make_unique<BrowserPane>(QStringLiteral("user"), resolver);
    s.detail->resize(800, 600);
    s.detail->show();
}

void BrowserTest::TearDownTestSuite() {
    // Panes go before the application object does.
    shared_.reset();
}

std::string BrowserTest::SupportPath(const std::string& name) {
    return Catalog().SupportFilePath(name);
}

// Keyed by Key(), so opening twice overwrites one entry, and closing an absent key leaves the map
// unchanged.
void BrowserTest::SetOpen(CExplorerPricelist& catalog, bool open) {
    if (open)
        shared_->open[catalog.Key()] = &catalog;
    else
        shared_->open.erase(catalog.Key());
}

bool BrowserTest::WaitLoaded(BrowserPane& pane, const std::function<void()>& start) {
    QSignalSpy loaded(&pane, &BrowserPane::pageLoaded);
    start();
    // The spy may already hold the signal if start() itself finished the load, so the method waits
    // only when it is empty.
    if (loaded.isEmpty() && !loaded.wait(kWaitMs))
        return false;
    // The first argument of the first pageLoaded is the success flag; later emissions are left in
    // the spy.
    return loaded.takeFirst().at(0).toBool();
}

bool BrowserTest::WriteAndWait(BrowserPane& pane, const std::string& html,
                               CExplorerPricelist* catalog) {
    return WaitLoaded(pane, [&] { pane.Write(html, catalog); });
}

bool BrowserTest::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    // Polls every 5 ms from inside the running loop, so engine events keep being served between
    // checks.
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start(5);
    loop.exec();
    // The final check decides the result, so a condition met just as the timeout fires still
    // counts as true.
    return done();
}

QVariant BrowserTest::Eval(BrowserPane& pane, const QString& script) {
    // Shared with the callback, which may come after a timeout.
    auto result = std::make_shared<std::optional<QVariant>>();
    pane.page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    // On timeout this expectation fails, naming the script, and an invalid QVariant is returned.
    EXPECT_TRUE(WaitUntil([&] { return result->has_value(); })) << script.toStdString();
    return result->value_or(QVariant());
}

QStringList BrowserTest::Follow(BrowserPane& pane, const QString& script) {
    // The spy exists before the script runs, so addresses sent while Eval waits are caught.
    QSignalSpy followed(&pane, &BrowserPane::tbxLinkFollowed);
    Eval(pane, script);
    // The addresses come from the event loop, usually while the script's answer is awaited.
    if (followed.isEmpty())
        followed.wait(kWaitMs);
    QStringList addresses;
    // Collects every address, not just the first, so a caller can tell whether exactly one
    // arrived.
    for (const QList<QVariant>& arguments : followed)
        addresses << arguments.at(0).toString();
    return addresses;
}

bool BrowserTest::WaitTitle(BrowserPane& pane, const QString& title) {
    return WaitUntil([&] { return pane.page()->title() == title; });
}

} // namespace zv::test
