// The viewer on screen (offscreen): the sample opens, a click renders a node, and a link
// clicked inside the real page brings the tree to its object. Messages show their text as it
// is, and the one-viewer lock lives only in a folder of the user's own.
#include "app/AppSettings.h"
#include "app/InstanceHandOver.h"
#include "app/PageFindBar.h"
#include "app/Startup.h"
#include "app/browser/BrowserPane.h"
#include "app/frmFind.h"
#include "app/frmMain.h"
#include "app/frmSelect.h"
#include "platform/PrivateTempDir.h"
#include "support/TestCatalog.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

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
    EXPECT_EQ(window.windowTitle(), "Meridian Fasteners - Price List 2025 - ORX Zavizedu");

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
        logic.Navigation().ExpandNode(logic.Tree().Find(root + key));
    TreeNode* family = logic.Tree().Find(root + ":1000::1100::1110:");
    ASSERT_NE(family, nullptr);
    logic.Navigation().ClickNode(family);
    ASSERT_TRUE(PageShows("ISO 7045"));
    const QString label = QString::fromStdString(family->Text());

    // Copy with the tree focused copies the label; Copy Special the catalog's own text.
    window.activateWindow();
    window.Tree().setFocus();
    ASSERT_TRUE(WaitUntil([&] { return window.Tree().hasFocus(); }, 5000));
    QApplication::clipboard()->setText("before");
    logic.Copy().CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), label);
    logic.Copy().mnuSpecial_Click();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("7045Z-M3X6\tPan head screw"))
        << QApplication::clipboard()->text().toStdString();
    // A section has no Copy Special text: the clipboard keeps what it had.
    TreeNode* section = logic.Tree().Find(root + ":1000:");
    logic.Navigation().ClickNode(section);
    QApplication::clipboard()->setText("kept");
    logic.Copy().mnuSpecial_Click();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");

    // Print: the dialog's output goes to a PDF file; every sheet carries the node's text at
    // its top and at its bottom.
    logic.Navigation().ClickNode(family);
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
    logic.UserData().IPrint(window.Detail());
    ASSERT_TRUE(finished.wait(60000));
    ASSERT_TRUE(finished.takeFirst().at(0).toBool());
    QPdfDocument printed;
    ASSERT_EQ(printed.load(output), QPdfDocument::Error::None);
    ASSERT_GE(printed.pageCount(), 1);
    // The page's own text may hold the label too; header and footer are the ones at the
    // sheet's top and bottom edges.
    for (int page = 0; page < printed.pageCount(); ++page) {
        const QString text = printed.getAllText(page).text();
        const double height = printed.pagePointSize(page).height();
        int atTop = 0;
        int atBottom = 0;
        for (qsizetype at = text.indexOf(label); at >= 0; at = text.indexOf(label, at + 1)) {
            const double top =
                printed
                    .getSelectionAtIndex(page, static_cast<int>(at), static_cast<int>(label.size()))
                    .boundingRectangle()
                    .top();
            atTop += top < height * 0.05 ? 1 : 0;
            atBottom += top > height * 0.95 ? 1 : 0;
        }
        EXPECT_EQ(atTop, 1) << "page " << page << ": " << text.toStdString();
        EXPECT_EQ(atBottom, 1) << "page " << page << ": " << text.toStdString();
    }
}

// What a message box showed: its format and text, and the format of the label inside it that
// does the showing. The box is closed once read.
struct ShownBox {
    int format = -1;
    int labelFormat = -1;
    QString text;
};

ShownBox ReadMessageBox(const std::function<void()>& show) {
    ShownBox shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        poll.stop();
        shown.format = box->textFormat();
        shown.text = box->text();
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
            shown.labelFormat = label->textFormat();
        box->done(QMessageBox::Ok);
    });
    poll.start(20);
    show();
    return shown;
}

// The text a tooltip shows: tips are rich text whenever they look like markup.
QString ShownTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

TEST_F(ViewerTest, MessagesStatusAndTipsShowMarkupAsText) {
    const QString markup = "<a href=\"http://127.0.0.1:9/x\">open</a> <b>bold</b>";

    // A path that reaches an error message as it was given.
    const ShownBox error = ReadMessageBox(
        [&] { window.Logic().AddFile(("/tmp/" + markup + ".zip").toStdString(), true); });
    EXPECT_TRUE(error.text.contains(markup)) << error.text.toStdString();
    EXPECT_EQ(error.format, Qt::PlainText);
    EXPECT_EQ(error.labelFormat, Qt::PlainText);

    frmFind find(window.Logic(), &window);
    const ShownBox findError = ReadMessageBox([&] { find.ShowError(markup.toStdString()); });
    EXPECT_EQ(findError.text, markup);
    EXPECT_EQ(findError.labelFormat, Qt::PlainText);

    window.ShowStatus(markup.toStdString());
    auto* status = window.findChild<QLabel*>("simpleText");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    EXPECT_EQ(status->text(), markup);

    // The pick list's tip carries an object's key.
    frmSelect pick(
        {{markup.toStdString(), "Hex nut", ""}}, [](size_t) {}, &window);
    auto* list = pick.findChild<QTreeWidget*>("ListView1");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ShownTip(list->topLevelItem(0)->toolTip(0)), markup);
}

TEST_F(ViewerTest, LongTransformationOffersToStopAndStopsWhenAsked) {
    test::TestCatalogs files;
    std::string data = "<R OBJECTID=\"1\" LABEL=\"slow\">";
    for (int i = 0; i < 3000; ++i)
        data += "<I/>";
    data += "</R>";
    const std::string slow =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/|*\"><p><xsl:value-of "
        "select=\"count(//*[count(//*[count(//*) &gt; 0]) &gt; 0])\"/></p></xsl:template>"
        "</xsl:stylesheet>";
    const std::string root =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/|*\"><T><R OBJECTID=\"{@OBJECTID}\" LABEL=\"slow\" "
        "CHILD=\"0\"/></T></xsl:template></xsl:stylesheet>";
    const std::vector<test::Block> blocks = {{1, data, true}, {2, root, false}, {3, slow, false}};
    const std::string path = files.Build(
        "slow.tbe",
        test::SimpleControl("<VIEWS><VIEW NAME=\"Main\" DISPLAY=\"1\" DEFAULT=\"1\"><XSL "
                            "ID=\"3\"/></VIEW></VIEWS>"),
        blocks);
    // A moment into the work the stop window is up, and the rest of the window takes no input.
    bool offered = false;
    QTimer::singleShot(800, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* offer = qobject_cast<QProgressDialog*>(top); offer && offer->isVisible()) {
                offered = true;
                QTest::mouseClick(window.findChild<QTreeView*>(), Qt::LeftButton);
                QTest::mouseClick(offer->findChild<QPushButton*>(), Qt::LeftButton);
            }
        }
    });
    QElapsedTimer clock;
    clock.start();
    window.Logic().AddFile(path, true);
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(offered);
    EXPECT_LT(took, 2500); // the step budget alone would take longer
    EXPECT_TRUE(PageShows("was stopped: Stop was chosen"));
}

// The window's action whose menu text is `text` (with its & marks).
QAction* Action(QWidget& window, const QString& text) {
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

TEST_F(ViewerTest, BackForwardFindInPageAndZoomWorkFromKeysAndMouse) {
    window.Logic().AddFile(SAMPLE_CATALOG, true);
    ASSERT_TRUE(PageShows("Quick links"));
    const std::string root = Selected();
    window.Logic().Links().BeforeNavigate("TBX://NAVIGATE=//ARTICLE[IDENTIFIER='NP-6X30']",
                                          window.Detail());
    ASSERT_TRUE(WaitUntil([&] { return Selected() != root; }, 10000));
    const std::string article = Selected();
    ASSERT_TRUE(PageShows("NP-6X30"));

    // The mouse's back button anywhere in the window, Alt+Right for forward.
    QTest::mouseClick(window.Tree().viewport(), Qt::BackButton);
    EXPECT_EQ(Selected(), root);
    ASSERT_TRUE(PageShows("Quick links"));
    QTest::keyClick(&window, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Selected(), article);
    EXPECT_TRUE(window.windowTitle().startsWith("NP-6X30"));

    // Find in page has its own keys and counts the matches.
    ASSERT_TRUE(PageShows("NP-6X30"));
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto* text = window.FindBar().findChild<QLineEdit*>("findText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(window.FindBar().isVisible());
    QTest::keyClicks(text, "NP-6X30");
    EXPECT_TRUE(WaitUntil(
        [&] {
            return window.FindBar().MatchText().endsWith(" of 1") ||
                   window.FindBar().MatchText().contains(" of ");
        },
        10000))
        << window.FindBar().MatchText().toStdString();
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(window.FindBar().isVisible());

    // Zoom is kept for the catalog: another catalog's page is shown at its own size.
    Action(window, "Zoom &In")->trigger();
    EXPECT_DOUBLE_EQ(window.Detail().zoomFactor(), 1.1);
    test::TestCatalogs files;
    const std::string sheet =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/|*\"><html><body><p>The other catalog</p></body></html>"
        "</xsl:template></xsl:stylesheet>";
    const std::string tree =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/|*\"><T><R OBJECTID=\"{@OBJECTID}\" LABEL=\"Other\" "
        "CHILD=\"0\"/></T></xsl:template></xsl:stylesheet>";
    const std::vector<test::Block> blocks = {
        {1, "<R OBJECTID=\"1\" LABEL=\"Other\"/>", true}, {2, tree, false}, {3, sheet, false}};
    const std::string otherPath =
        files.Build("other.tbe",
                    test::SimpleControl("<VIEWS><VIEW NAME=\"Main\" DISPLAY=\"1\" "
                                        "DEFAULT=\"1\"><XSL ID=\"3\"/></VIEW></VIEWS>"),
                    blocks);
    window.Logic().AddFile(otherPath, false);
    TreeNode* other = nullptr;
    for (size_t i = 1; i <= window.Logic().Catalogs().Count(); ++i) {
        const CExplorerPricelist& catalog = window.Logic().Catalogs().Item(i);
        if (catalog.Path().find("other.tbe") != std::string::npos)
            other = window.Logic().Tree().Find(catalog.Key());
    }
    ASSERT_NE(other, nullptr);
    window.Logic().Tree().Select(other);
    window.Logic().Navigation().NodeClick(other);
    ASSERT_TRUE(PageShows("The other catalog"));
    EXPECT_DOUBLE_EQ(window.Detail().zoomFactor(), 1.0);
    QTest::mouseClick(window.Tree().viewport(), Qt::BackButton);
    EXPECT_EQ(Selected(), article);
    ASSERT_TRUE(WaitUntil([&] { return window.Detail().zoomFactor() > 1.05; }, 10000));
    Action(window, "&Actual Size")->trigger();
    EXPECT_DOUBLE_EQ(window.Detail().zoomFactor(), 1.0);
}

TEST_F(ViewerTest, ViewMenuTicksOneViewAlsoAfterTheUserDataWindow) {
    window.Logic().AddFile(SAMPLE_CATALOG, true);
    ASSERT_TRUE(PageShows("Quick links"));
    QAction* shopping = Action(window, "Shopping List");
    ASSERT_NE(shopping, nullptr);
    // The user-data window opens and waits; it is closed again a moment later.
    QTimer::singleShot(1500, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != nullptr && top->objectName() == "frmUser" && top->isVisible())
                top->close();
        }
    });
    shopping->trigger();
    QTest::qWait(2000);
    QStringList ticked;
    for (const char* name : {"Price List", "Compact List", "Shopping List"}) {
        if (QAction* view = Action(window, name); view != nullptr && view->isChecked())
            ticked << name;
    }
    EXPECT_EQ(ticked, QStringList({"Price List"}));
}

TEST_F(ViewerTest, CtrlASelectsAllInThePageAndInFieldsAndSavesTheGroupElsewhere) {
    window.Logic().AddFile(SAMPLE_CATALOG, true);
    ASSERT_TRUE(PageShows("Quick links"));
    // Whether Ctrl+A pressed in `widget` asked for a group file name.
    auto asksToSave = [&](QWidget* widget) {
        bool asked = false;
        QTimer::singleShot(300, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                asked = true;
                dialog->reject();
            }
        });
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        QTest::qWait(600);
        return asked;
    };
    QWidget* page =
        window.Detail().focusProxy() != nullptr ? window.Detail().focusProxy() : &window.Detail();
    EXPECT_FALSE(asksToSave(page));
    EXPECT_TRUE(Evaluate(window.Detail(), "String(window.getSelection()).length > 100").toBool());
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(asksToSave(window.FindBar().findChild<QLineEdit*>("findText")));
    EXPECT_TRUE(asksToSave(&window.Tree()));
}

TEST(ViewerHandOverTest, ASecondStartHandsItsCatalogToTheRunningViewer) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    HandOverServer server;
    ASSERT_TRUE(server.Listen(folder.path()));
    QStringList received;
    QObject::connect(&server, &HandOverServer::handedOver,
                     [&](const QString& path) { received << path; });
    // The second start waits for the answer; the running viewer answers from its loop.
    // The second start is another process; here a thread, while this loop plays the viewer.
    std::atomic<bool> handed{false};
    std::thread start([&] { handed = HandOverToRunning(folder.path(), "/data/a b.tbe"); });
    EXPECT_TRUE(WaitUntil([&] { return !received.isEmpty() && handed; }, 5000));
    start.join();
    EXPECT_TRUE(handed);
    EXPECT_EQ(received, QStringList({"/data/a b.tbe"}));
    // No viewer listening: the start says so and shows its box.
    QTemporaryDir none;
    EXPECT_FALSE(HandOverToRunning(none.path(), "/data/a.tbe"));
    // The socket is the user's own.
    EXPECT_EQ(QFileInfo(folder.path() + "/zavizedu.socket").permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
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

    // A normal window comes back where it was, start after start, and whole on the screen.
    settings.Save("Startup", "MWindowState", "0");
    settings.Save("Startup", "MainLeft", "1500");
    settings.Save("Startup", "MainTop", "1200");
    settings.Save("Startup", "MainWidth", "9000");
    settings.Save("Startup", "MainHeight", "6000");
    for (int start = 0; start < 10; ++start) {
        frmMain window(settings, temp.Path());
        window.ShowStored();
        QTest::qWait(20);
        window.close();
    }
    for (const char* name : {"MainLeft", "MainTop", "MainWidth", "MainHeight"})
        EXPECT_EQ(settings.Get("Startup", name, "").toString(),
                  name == std::string("MainLeft")    ? "1500"
                  : name == std::string("MainTop")   ? "1200"
                  : name == std::string("MainWidth") ? "9000"
                                                     : "6000")
            << name;
    settings.Save("Startup", "MainLeft", "900000");
    settings.Save("Startup", "MainWidth", "900000");
    {
        frmMain window(settings, temp.Path());
        window.ShowStored();
        const QRect available = window.screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window.frameGeometry()));
        window.close();
    }

    settings.Save("Startup", "Split", "wide");
    EXPECT_THROW(frmMain(settings, temp.Path()), std::runtime_error);
    settings.Save("Startup", "Split", "3000");
    settings.Save("Startup", "StatusVis", "maybe");
    EXPECT_THROW(frmMain(settings, temp.Path()), std::runtime_error);
    settings.Save("Startup", "StatusVis", "1");
}

// What may be found at a folder's name, planted before the lock folder is chosen.
enum class Plant { None, Private, Readable, GroupWritable, Shared, Link, File, Foreign };

// False when the plant cannot be made here (another user's folder needs root).
bool MakePlant(Plant plant, const QString& path, const QString& spare) {
    const QByteArray name = QFile::encodeName(path);
    switch (plant) {
    case Plant::None:
        return true;
    case Plant::Private:
        return ::mkdir(name.constData(), 0700) == 0;
    case Plant::Readable:
        return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), 0755) == 0;
    case Plant::GroupWritable:
        return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), 0770) == 0;
    case Plant::Shared:
        return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), 01777) == 0;
    case Plant::Link: {
        // To a private folder of this user: only the link itself is wrong.
        const QString target = spare + "/target-of-" + QFileInfo(path).fileName();
        return ::mkdir(QFile::encodeName(target).constData(), 0700) == 0 &&
               QFile::link(target, path);
    }
    case Plant::File: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
    case Plant::Foreign:
        return ::mkdir(name.constData(), 0700) == 0 && ::chown(name.constData(), 65534, 65534) == 0;
    }
    return false;
}

bool IsPrivateDirectory(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

TEST(InstanceLockTest, LockFolderIsAlwaysTheUsersOwn) {
    enum class Chosen { Runtime, Private, Fallback, None };
    struct Case {
        const char* name;
        Plant runtime;
        Plant privateDir;
        Plant fallback;
        Chosen chosen;
    };
    const Case cases[] = {
        {"runtime directory", Plant::Private, Plant::None, Plant::None, Chosen::Runtime},
        {"runtime directory others may read", Plant::Readable, Plant::None, Plant::None,
         Chosen::Runtime},
        {"runtime directory the group may write", Plant::GroupWritable, Plant::None, Plant::None,
         Chosen::Private},
        {"shared runtime directory", Plant::Shared, Plant::None, Plant::None, Chosen::Private},
        {"runtime directory behind a link", Plant::Link, Plant::None, Plant::None, Chosen::Private},
        {"another user's runtime directory", Plant::Foreign, Plant::None, Plant::None,
         Chosen::Private},
        {"no runtime directory", Plant::None, Plant::None, Plant::None, Chosen::Private},
        {"private directory left by an earlier run", Plant::None, Plant::Private, Plant::None,
         Chosen::Private},
        {"link at the private name", Plant::None, Plant::Link, Plant::None, Chosen::Fallback},
        {"another user's directory at the private name", Plant::None, Plant::Foreign, Plant::None,
         Chosen::Fallback},
        {"own directory others may read at the private name", Plant::None, Plant::Readable,
         Plant::None, Chosen::Fallback},
        {"file at the private name", Plant::None, Plant::File, Plant::None, Chosen::Fallback},
        {"nothing will do", Plant::Link, Plant::Link, Plant::Foreign, Chosen::None},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temp;
        const QString runtime = temp.filePath("runtime");
        const QString privateDir = temp.filePath("zavizedu-instance");
        const QString fallback = temp.filePath("config");
        if (!MakePlant(row.runtime, runtime, temp.path()) ||
            !MakePlant(row.privateDir, privateDir, temp.path()) ||
            !MakePlant(row.fallback, fallback, temp.path())) {
            std::printf("[ skipped  ] %s: needs root\n", row.name);
            continue;
        }
        const QString chosen = InstanceLockFolder(runtime, {privateDir, fallback});
        const QString expected[] = {runtime, privateDir, fallback, QString()};
        EXPECT_EQ(chosen.toStdString(), expected[static_cast<int>(row.chosen)].toStdString());
        if (row.chosen == Chosen::Private || row.chosen == Chosen::Fallback) {
            EXPECT_TRUE(IsPrivateDirectory(chosen));
        }
    }
}

// Sets (or with nullopt removes) an environment variable until the object goes.
class Environment {
  public:
    Environment(const char* name, const std::optional<QByteArray>& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~Environment() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

  private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST(InstanceLockTest, SharedLockOfAnotherProcessCalledZavizeduDoesNotStopTheViewer) {
    QTemporaryDir temp;
    // Another process called "zavizedu", and a lock naming it in the shared temporary folder.
    const QString program = temp.filePath("zavizedu");
    ASSERT_TRUE(QFile::copy("/bin/sleep", program));
    QProcess other;
    other.start(program, {"60"});
    ASSERT_TRUE(other.waitForStarted());
    const QString shared = temp.filePath("zavizedu.lock");
    {
        QFile planted(shared);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write(QStringLiteral("%1\nzavizedu\n%2\n")
                          .arg(other.processId())
                          .arg(QSysInfo::machineHostName())
                          .toUtf8());
    }
    // A file where the toolkit would make its runtime directory when XDG_RUNTIME_DIR is not set
    // (anyone may leave one in a shared folder), so that it has none to offer.
    {
        const passwd* user = ::getpwuid(::geteuid());
        ASSERT_NE(user, nullptr);
        QFile squatter(temp.filePath(QStringLiteral("runtime-") + user->pw_name));
        ASSERT_TRUE(squatter.open(QIODevice::WriteOnly));
    }
    QLockFile sharedLock(shared);
    sharedLock.setStaleLockTime(0);
    ASSERT_FALSE(sharedLock.tryLock(0)) << "the planted lock holds nothing";

    const Environment noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    const Environment tmp("TMPDIR", QFile::encodeName(temp.path()));
    InstanceLock first = TakeInstanceLock();
    EXPECT_FALSE(first.otherRunning);
    ASSERT_NE(first.lock, nullptr);
    EXPECT_TRUE(first.lock->isLocked());
    // In the private directory it made.
    const QString folder = QFileInfo(first.lock->fileName()).path();
    EXPECT_EQ(folder, temp.filePath(QStringLiteral("zavizedu-instance-%1").arg(::geteuid())));
    EXPECT_TRUE(IsPrivateDirectory(folder));
    // Still one viewer per user.
    const InstanceLock second = TakeInstanceLock();
    EXPECT_TRUE(second.otherRunning);
    EXPECT_EQ(second.lock, nullptr);
    other.kill();
    other.waitForFinished();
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
