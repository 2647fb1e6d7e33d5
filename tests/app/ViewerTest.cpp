// The viewer on screen (offscreen): the sample opens, a click renders a node, and a link
// clicked inside the real page brings the tree to its object.
#include "app/AppSettings.h"
#include "app/browser/BrowserPane.h"
#include "app/frmMain.h"
#include "platform/PrivateTempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace zv {
namespace {

// Waits in the event loop (which wakes for the browser's messages at once, unlike a sleeping
// poll) until `condition` holds; false after `milliseconds`.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || clock.elapsed() > milliseconds)
            loop.quit();
    });
    poll.start();
    if (!condition())
        loop.exec();
    return condition();
}

// Runs a script in the detail pane's page and waits for its result.
QVariant Evaluate(BrowserPane& pane, const QString& code) {
    QVariant result;
    bool done = false;
    pane.page()->runJavaScript(code, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!WaitUntil([&] { return done; }, 10000))
        return {};
    return result;
}

class ViewerTest : public ::testing::Test {
  protected:
    ViewerTest() : window(settings, temp.Path()) { window.show(); }

    std::string Selected() {
        TreeNode* node = window.Logic().Tree().Selected();
        return node == nullptr ? "" : node->Key();
    }
    // Waits until the pane has loaded a page whose body holds `text`.
    bool PageShows(const QString& text) {
        return WaitUntil(
            [&] {
                return !window.Detail().Loading() &&
                       Evaluate(window.Detail(), "document.body ? document.body.innerText : ''")
                           .toString()
                           .contains(text);
            },
            15000);
    }

    PrivateTempDir temp;
    AppSettings settings;
    frmMain window;
};

TEST_F(ViewerTest, SampleOpensAndLinksInItsPagesMoveTheTree) {
    window.Logic().AddFile(SAMPLE_CATALOG, true);
    const std::string root = window.Logic().Catalogs().Item(1).Key();
    ASSERT_TRUE(PageShows("Meridian Fasteners"));
    EXPECT_EQ(window.windowTitle(), "ORX Zavizedu");

    // A click in the tree: the view selects the node, the page follows.
    QTreeView& tree = window.Tree();
    tree.expand(tree.model()->index(0, 0));
    QModelIndex section;
    for (int row = 0; row < tree.model()->rowCount(tree.model()->index(0, 0)); ++row) {
        QModelIndex index = tree.model()->index(row, 0, tree.model()->index(0, 0));
        if (index.data().toString() == "Bolts, nuts and washers")
            section = index;
    }
    ASSERT_TRUE(section.isValid());
    tree.setCurrentIndex(section);
    EXPECT_EQ(Selected(), root + ":2000:");
    ASSERT_TRUE(PageShows("Nylon insert lock nuts"));
    // The page's stylesheet came from the catalog's support directory.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Evaluate(window.Detail(), "document.styleSheets.length > 0 && "
                                             "document.styleSheets[0].cssRules.length > 0")
                .toBool();
        },
        10000));

    // A link inside the page, clicked by the page itself.
    Evaluate(window.Detail(), "document.querySelector('a[href=\"TBX://NAVIGATE=2210\"]').click()");
    EXPECT_TRUE(WaitUntil([&] { return Selected() == root + ":2000::2200::2210:"; }, 10000))
        << Selected();
    EXPECT_TRUE(PageShows("ISO 4032"));
    // Only the path to the object is open.
    EXPECT_TRUE(window.Logic().Tree().Find(root + ":2000::2200:")->Expanded());
    EXPECT_EQ(window.Logic().Tree().Find(root + ":2000::2100:")->FirstChild()->Tag(), "DUMMY");

    // The tree pane hides through a link and shows again through the menu's logic.
    Evaluate(window.Detail(), "document.querySelector('a[href=\"TBX://TREE=0\"]').click()");
    EXPECT_TRUE(WaitUntil([&] { return !tree.isVisible(); }, 10000));
    window.Logic().mntree_Click();
    EXPECT_TRUE(tree.isVisible());
}

TEST_F(ViewerTest, EmptyStateShowsTheDefaultPageAndDisablesCatalogCommands) {
    window.Logic().Reset();
    EXPECT_EQ(window.Logic().Tree().FirstRoot()->Text(), "No Catalog loaded");
    EXPECT_TRUE(PageShows("ORX Zavizedu"));
    EXPECT_FALSE(window.Logic().ButtonStates().remove);
}

TEST_F(ViewerTest, CopyCopySpecialAndPrintCarryTheSelectedNode) {
    window.Logic().AddFile(SAMPLE_CATALOG, true);
    const std::string root = window.Logic().Catalogs().Item(1).Key();
    ASSERT_TRUE(PageShows("Meridian Fasteners"));
    MainWindow& logic = window.Logic();
    for (const char* key : {"", ":1000:", ":1000::1100:"})
        logic.ExpandNode(logic.Tree().Find(root + key));
    TreeNode* family = logic.Tree().Find(root + ":1000::1100::1110:");
    ASSERT_NE(family, nullptr);
    logic.Tree().Select(family);
    logic.NodeClick(family);
    ASSERT_TRUE(PageShows("ISO 7045"));
    const QString label = QString::fromStdString(family->Text());

    // Copy with the tree focused copies the label; Copy Special the catalog's own text.
    window.activateWindow();
    window.Tree().setFocus();
    ASSERT_TRUE(WaitUntil([&] { return window.Tree().hasFocus(); }, 5000));
    QApplication::clipboard()->setText("before");
    logic.CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), label);
    logic.mnuSpecial_Click();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("7045Z-M3X6\tPan head screw"))
        << QApplication::clipboard()->text().toStdString();
    // A section has no Copy Special text: the clipboard keeps what it had.
    TreeNode* section = logic.Tree().Find(root + ":1000:");
    logic.Tree().Select(section);
    logic.NodeClick(section);
    QApplication::clipboard()->setText("kept");
    logic.mnuSpecial_Click();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");

    // Print: the dialog's output goes to a PDF file; every sheet carries the node's text at
    // its top and at its bottom.
    logic.Tree().Select(family);
    logic.NodeClick(family);
    ASSERT_TRUE(PageShows("ISO 7045"));
    PrivateTempDir folder;
    const QString output = QString::fromStdString(folder.Path() + "/printed.pdf");
    QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(output);
        dialog->done(QDialog::Accepted);
    });
    QSignalSpy finished(&window.Detail(), &BrowserPane::printFinished);
    logic.IPrint(window.Detail());
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_TRUE(finished.takeFirst().at(0).toBool());
    QPdfDocument printed;
    ASSERT_EQ(printed.load(output), QPdfDocument::Error::None);
    ASSERT_GE(printed.pageCount(), 1);
    for (int page = 0; page < printed.pageCount(); ++page) {
        const QString text = printed.getAllText(page).text();
        EXPECT_EQ(text.count(label), 2) << "page " << page << ": " << text.toStdString();
    }
}

TEST(ViewerSettingsTest, StoredWindowSettingsAreReadAndWrittenByTheirRules) {
    PrivateTempDir temp;
    AppSettings settings;
    settings.Save("Startup", "Split", "150");
    settings.Save("Startup", "ToolbarVis", "0");
    settings.Save("Startup", "MainWidth", "7500");
    settings.Save("Startup", "MainHeight", "six");
    {
        frmMain window(settings, temp.Path());
        EXPECT_EQ(window.SplitPos(), 2200); // a split below 200 opens at 2200 twips
        window.ShowStored();
        EXPECT_FALSE(window.findChild<QToolBar*>("Toolbar1")->isVisible());
        window.resize(800, 600);
        window.showMaximized();
        QTest::qWait(50);
        window.close();
    }
    // Maximised: the state is stored, the normal geometry is left as it was.
    EXPECT_EQ(settings.Get("Startup", "MWindowState", "").toString(), "2");
    EXPECT_EQ(settings.Get("Startup", "MainWidth", "").toString(), "7500");
    EXPECT_EQ(settings.Get("Startup", "ToolbarVis", "").toString(), "0");
    EXPECT_EQ(settings.Get("Startup", "StatusVis", "").toString(), "-1");

    settings.Save("Startup", "Split", "wide");
    EXPECT_THROW(frmMain(settings, temp.Path()), std::runtime_error);
    settings.Save("Startup", "Split", "3000");
    settings.Save("Startup", "StatusVis", "maybe");
    EXPECT_THROW(frmMain(settings, temp.Path()), std::runtime_error);
    settings.Save("Startup", "StatusVis", "1");
}

} // namespace
} // namespace zv

int main(int argc, char** argv) {
    zv::BrowserPane::RegisterSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Settings go to a folder of the test's own, never the user's.
    QTemporaryDir settingsDir;
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                       settingsDir.path() + "/sys");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
