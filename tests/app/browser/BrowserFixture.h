#pragma once

#include "app/browser/BrowserPane.h"
#include "platform/PrivateTempDir.h"
#include "support/TestCatalog.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <ostream>

QT_BEGIN_NAMESPACE
// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QUrl& url, std::ostream* out) {
    *out << url.toString().toStdString();
}
QT_END_NAMESPACE

namespace zv::test {

// One catalog with support files (logo.png 7 x 5 pixels, style.css, page.htm), a picture
// beside the catalog file (beside.png, 3 x 2), a file in a folder of its own elsewhere, and two
// panes sharing the program's profile. Built once for the suite: the engine is slow to start.
class BrowserTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // The pane that shows catalog pages, and the one of the user-data window.
    static BrowserPane& Detail() { return *shared_->detail; }
    static BrowserPane& UserPane() { return *shared_->user; }
    static CExplorerPricelist& Catalog() { return *shared_->catalog; }
    // A file outside every folder the catalog's pages may read.
    static const std::string& OutsideFile() { return shared_->outsideFile; }
    static const std::string& CatalogFolder() { return shared_->catalogFolder; }
    static std::string SupportPath(const std::string& name);
    // Opens or closes the catalog as far as the panes' resolver is concerned.
    static void SetOpen(CExplorerPricelist& catalog, bool open);

    // Writes a page and waits for it to load; answers whether it loaded.
    static bool WriteAndWait(BrowserPane& pane, const std::string& html,
                             CExplorerPricelist* catalog);
    static bool WaitLoaded(BrowserPane& pane, const std::function<void()>& start);
    // The value of a script expression in the pane's current page.
    static QVariant Eval(BrowserPane& pane, const QString& script);
    // Runs a script that should make the page follow TBX addresses; answers those that
    // arrived (none after a timeout).
    static QStringList Follow(BrowserPane& pane, const QString& script);
    // Runs the event loop until `done` answers true; false after the timeout. (The engine
    // works through the event loop: a loop that sleeps between checks slows it down a lot.)
    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 15000);
    // Waits until the page's title (as the engine has it) reads `title`.
    static bool WaitTitle(BrowserPane& pane, const QString& title);

  private:
    struct Shared {
        TestCatalogs files;
        PrivateTempDir elsewhere;
        std::unique_ptr<CExplorerPricelist> catalog;
        std::map<std::string, CExplorerPricelist*> open;
        std::string outsideFile;
        std::string catalogFolder;
        std::unique_ptr<BrowserPane> detail;
        std::unique_ptr<BrowserPane> user;
    };
    static std::unique_ptr<Shared> shared_;
};

// Bytes of a PNG picture of this size.
std::string PngBytes(int width, int height);

} // namespace zv::test
