// The search window's widgets over the sample catalog, on an offscreen screen.
#include "app/AppSettings.h"
#include "app/SysAnimate32.h"
#include "app/frmFind.h"
#include "settings/CRegAPI.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace zv::test {
namespace {

// Builds on WindowTest, whose window and OnlyCatalog() the tests use. Each test gets a new search
// window through OpenFind. The window is held in a QPointer, which becomes null when the window
// deletes itself, so a test can check that closing unloaded it.
class FindWindowTest : public WindowTest {
  protected:
    FindWindowTest() {
        // Each test starts without a stored place or query.
        CRegAPI().DeleteSetting(AppSettings::kApplication, frmFind::kSettingsSection);
        // The sample is opened after the stored settings are cleared and before any search window
        // exists, so it is catalog 1 in Catalogs(); the two-schema test adds a second catalog and
        // reads it as Item(2).
        window.AddFile(SAMPLE_CATALOG, true);
    }
    // A window that already unloaded itself leaves the QPointer null, and deleting a null pointer
    // does nothing, so nothing is deleted twice.
    ~FindWindowTest() override { delete find.data(); }

    // A new window over the catalogs open now, shown.
    frmFind& OpenFind() {
        // The earlier window goes first, so each call gives a window built from the catalogs and
        // stored settings as they are now; the place-and-query test relies on this to read back
        // what the previous window stored.
        delete find.data();
        find = new frmFind(window, nullptr);
        find->show();
        // Runs the events that show() queues before the caller reads any geometry or focus.
        QCoreApplication::processEvents();
        return *find;
    }
    void CloseFind() {
        find->close();
        // Deletion after close is deferred; sending the DeferredDelete events now carries it out
        // at once, so the QPointer check sees whether the window was actually deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(find.isNull()) << "closing unloads the window";
    }
    // Only fills the three fields; the search runs only when a test sends Return or Enter to one
    // of them.
    void EnterQuery(const QString& attribute, const QString& comparison, const QString& text) {
        find->cmbAttribute().setCurrentText(attribute);
        find->cmbComparison().setCurrentText(comparison);
        find->txtSearchText().setText(text);
    }
    // row must be below topLevelItemCount(), because topLevelItem returns null past the end. Row 0
    // is whatever sorts to the top.
    QString Text(int row, int column) { return find->ListView1().topLevelItem(row)->text(column); }
    // The header texts in column order: five for the sample, and seven once a second catalog's
    // schema adds Code and Price.
    QStringList Headers() {
        QStringList headers;
        for (int i = 0; i < find->ListView1().columnCount(); ++i)
            headers << find->ListView1().headerItem()->text(i);
        return headers;
    }

    QPointer<frmFind> find;
};

TEST_F(FindWindowTest, LoadsWithItsControlsAndLabelsFitAtAnyFontSize) {
    OpenFind();
    EXPECT_EQ(find->windowTitle(), "Find");
    EXPECT_EQ(find->cmdSearch().text(), "&Find Now");
    EXPECT_EQ(find->CmdStop().text(), "&Stop");
    EXPECT_EQ(find->cmbAttribute().count(), 5);
    EXPECT_EQ(find->cmbAttribute().currentText(), "Article number");
    EXPECT_EQ(find->cmbComparison().itemText(2), "Equals");
    EXPECT_EQ(find->ListView1().columnCount(), 5);
    EXPECT_EQ(find->ListView1().headerItem()->text(4), "Found in");
    EXPECT_FALSE(find->cmdSearch().isEnabled());
    EXPECT_FALSE(find->CmdStop().isEnabled());

    // At its smallest, with a small and a large font: every label shows its whole text left
    // of its field, the buttons right of the fields, the list below them all.
    QList<QLabel*> labels = find->findChildren<QLabel*>();
    // Only labels that have a buddy caption a field, and only those are checked against their
    // field's position.
    labels.removeIf([](QLabel* label) { return label->buddy() == nullptr; });
    QStringList captions;
    for (QLabel* label : labels)
        captions << label->text();
    EXPECT_EQ(captions, (QStringList{"&Attribute:", "&Comparison:", "Find &Text:"}));
    // The window is laid out once with a small font and once with a large one, and each time the
    // label and field sizes must follow that font.
    for (int points : {8, 26}) {
        QFont font = find->font();
        font.setPointSize(points);
        find->setFont(font);
        // activate() recomputes the minimum size for the new font, so resize(1, 1) is raised to
        // that minimum and the checks below see the window at its smallest.
        find->layout()->activate();
        find->resize(1, 1);
        QCoreApplication::processEvents();
        for (QLabel* label : labels) {
            const QWidget* field = label->buddy();
            EXPECT_GE(label->width(), label->sizeHint().width())
                << label->text().toStdString() << " at " << points << " points";
            EXPECT_LE(label->geometry().right(), field->geometry().left());
            EXPECT_LE(field->geometry().right(), find->cmdSearch().geometry().left());
            EXPECT_GE(field->height(), field->sizeHint().height());
        }
        const QRect stop = find->CmdStop().geometry();
        EXPECT_GE(find->cmdSearch().width(), find->cmdSearch().sizeHint().width());
        EXPECT_GE(find->Animation().y(), stop.bottom());
        EXPECT_GE(find->ListView1().y(), find->Animation().geometry().bottom());
        EXPECT_GE(find->ListView1().y(), find->txtSearchText().geometry().bottom());
        // geometry().bottom() is inclusive, hence the +1: the status bar must end on the window's
        // last pixel row.
        EXPECT_EQ(find->StatusBar1().geometry().bottom() + 1, find->height());
    }
}

TEST_F(FindWindowTest, FocusStartsInTheText) {
    OpenFind();
    find->activateWindow();
    // Activation on the offscreen platform is asynchronous, so the focus is read only after the
    // window has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(find));
    EXPECT_EQ(QApplication::focusWidget(), &find->txtSearchText());
}

TEST_F(FindWindowTest, EnterSearchesAndEscapeClosesFromEachControl) {
    enum Effect { Searches, Closes };
    struct Case {
        const char* control;
        std::function<QWidget*(frmFind&)> target;
        Qt::Key key;
        Effect effect;
    };
    const Case cases[] = {
        {"text", [](frmFind& f) { return &f.txtSearchText(); }, Qt::Key_Return, Searches},
        {"text", [](frmFind& f) { return &f.txtSearchText(); }, Qt::Key_Enter, Searches},
        {"attribute", [](frmFind& f) { return &f.cmbAttribute(); }, Qt::Key_Return, Searches},
        {"comparison", [](frmFind& f) { return &f.cmbComparison(); }, Qt::Key_Return, Searches},
        {"text", [](frmFind& f) { return &f.txtSearchText(); }, Qt::Key_Escape, Closes},
        {"attribute", [](frmFind& f) { return &f.cmbAttribute(); }, Qt::Key_Escape, Closes},
        {"list", [](frmFind& f) { return &f.ListView1(); }, Qt::Key_Escape, Closes},
        {"Find Now", [](frmFind& f) { return &f.cmdSearch(); }, Qt::Key_Escape, Closes},
    };
    // Each case opens a new window, because an Escape case unloads the one it used.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " key " + std::to_string(c.key));
        OpenFind();
        // This query finds three records in the sample, which is the count the Searches cases
        // check.
        EnterQuery("Where used", "Equals", "NP-10X50");
        QWidget* target = c.target(*find);
        target->setFocus();
        QTest::keyClick(target, c.key);
        // Flushes the pending deletes, so a key that closed the window leaves the QPointer null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.effect == Closes) {
            EXPECT_TRUE(find.isNull());
            continue;
        }
        ASSERT_FALSE(find.isNull());
        EXPECT_EQ(find->ListView1().topLevelItemCount(), 3);
        EXPECT_EQ(find->StatusBar1().currentMessage(), "3 records found");
    }

    // Nothing to find: Enter does nothing.
    OpenFind();
    // With empty text there is nothing to search, so Return must leave the status bar blank rather
    // than post a count.
    find->txtSearchText().clear();
    QTest::keyClick(&find->txtSearchText(), Qt::Key_Return);
    EXPECT_EQ(find->StatusBar1().currentMessage(), "");
}

TEST_F(FindWindowTest, ArrowsMoveThroughTheResultsAndEnterShowsOne) {
    OpenFind();
    EnterQuery("Where used", "Equals", "NP-10X50");
    QTest::keyClick(&find->txtSearchText(), Qt::Key_Return);
    QTreeWidget& list = find->ListView1();
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(Text(0, 4), "Nylon expansion plugs");

    // Down leaves the text for the first row; then the list's own arrows.
    const std::string before = window.Display().LastNodeKey();
    QTest::keyClick(&find->txtSearchText(), Qt::Key_Down);
    EXPECT_EQ(find->focusWidget(), &list);
    EXPECT_EQ(list.currentItem(), list.topLevelItem(0));
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentItem(), list.topLevelItem(2));
    EXPECT_EQ(window.Display().LastNodeKey(), before) << "moving shows nothing";
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Up);
    // Two Ups return to row 0. Its Enter shows that result's node, key 311004 under 3000, 3100 and
    // 3110, and passes the query along as found=NP-10X50.
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(window.Display().LastNodeKey(), OnlyCatalog().Key() + ":3000::3100::3110::311004:");
    EXPECT_EQ(window.Display().LastParams(), (ParamList{"found=NP-10X50"}));
    EXPECT_EQ(list.currentItem(), list.topLevelItem(0)) << "Enter in the list searches nothing";

    // A click on row 1 and Enter on row 1 lead to the same place.
    const QPoint second = list.visualItemRect(list.topLevelItem(1)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
    const std::string clicked = window.Display().LastNodeKey();
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Return);
    // Up shows row 0 first, so the display that follows comes from Enter on row 1 and not from the
    // earlier click.
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Return);
    // Row 1's node must differ from row 0's, or the comparison below would prove nothing.
    EXPECT_NE(clicked, OnlyCatalog().Key() + ":3000::3100::3110::311004:");
    EXPECT_EQ(window.Display().LastNodeKey(), clicked);

    // A double click when idle unloads the window.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(find.isNull());
}

TEST_F(FindWindowTest, SortingKeepsTheCurrentRow) {
    OpenFind();
    EnterQuery("Where used", "Equals", "NP-10X50");
    QTest::keyClick(&find->txtSearchText(), Qt::Key_Return);
    ASSERT_EQ(find->ListView1().topLevelItemCount(), 3);
    // Row 0 holds "Nylon expansion plugs" before the sort.
    find->ListView1().setCurrentItem(find->ListView1().topLevelItem(0));
    // Emitting the header signal sorts without having to find the header's geometry. The ascending
    // sort on Found in moves the current item to row 2, and the current row must follow it.
    emit find->ListView1().header()->sectionClicked(4);
    EXPECT_EQ(Text(0, 4), "Assortment cases");
    EXPECT_EQ(Text(2, 4), "Nylon expansion plugs");
    EXPECT_EQ(find->ListView1().currentItem(), find->ListView1().topLevelItem(2));
}

TEST_F(FindWindowTest, PlaceAndQueryComeBackInTheNextWindow) {
    OpenFind();
    // Digits with a leading zero, which the store would read back as a number.
    EnterQuery("Where used", "Equals", "007");
    // The window is moved and grown by uneven amounts, so the restored values cannot match the
    // defaults by chance.
    find->move(30, 40);
    find->resize(find->width() + 37, find->height() + 23);
    QCoreApplication::processEvents();
    const QRect placed(find->pos(), find->size());
    CloseFind();

    OpenFind();
    EXPECT_EQ(find->cmbAttribute().currentText(), "Where used");
    EXPECT_EQ(find->Logic().AttributeText(), "Where used");
    EXPECT_EQ(find->cmbComparison().currentText(), "Equals");
    EXPECT_EQ(find->Logic().Comparison(), "Equals");
    EXPECT_EQ(find->txtSearchText().text(), "007");
    EXPECT_EQ(find->txtSearchText().selectedText(), "007") << "typing replaces it";
    EXPECT_TRUE(find->cmdSearch().isEnabled());
    // The one-pixel tolerance allows for rounding when the place is stored and read back.
    EXPECT_NEAR(find->x(), placed.x(), 1);
    EXPECT_NEAR(find->y(), placed.y(), 1);
    EXPECT_NEAR(find->width(), placed.width(), 1);
    EXPECT_NEAR(find->height(), placed.height(), 1);

    // A place on no screen, a size below what the labels need and an attribute no catalog
    // offers are not taken.
    delete find.data(); // keeps what it shows; the values below come after
    CRegAPI store;
    // A Left of -200000 lies on no screen, so the window must open within reach, with x above
    // -1000.
    store.SaveSetting(AppSettings::kApplication, frmFind::kSettingsSection, "Left", -200000);
    // A width of 15 is below the window's minimum size hint and must not be used.
    store.SaveSetting(AppSettings::kApplication, frmFind::kSettingsSection, "Width", 15);
    // The sample offers no attribute "Colour", so the list falls back to its first entry, "Article
    // number".
    store.SaveSetting(AppSettings::kApplication, frmFind::kSettingsSection, "Attribute",
                      "\"Colour\"");
    OpenFind();
    EXPECT_GT(find->x(), -1000);
    EXPECT_GE(find->width(), find->minimumSizeHint().width());
    EXPECT_EQ(find->cmbAttribute().currentText(), "Article number");
    EXPECT_EQ(find->txtSearchText().text(), "007");
}

TEST_F(FindWindowTest, RowsOfTwoSchemasStayUnderTheirOwnHeadersAndPricesSortAsNumbers) {
    // The prices 10, 2 and 100 sort as 10, 100, 2 as text but as 2, 10, 100 as numbers, which is
    // what the end of the test checks.
    const std::string data = "<R OBJECTID=\"7\" LABEL=\"Root\"><G OBJECTID=\"12\" LABEL=\"Plugs\">"
                             "<I OBJECTID=\"40\"><N>NP-10X50 a</N><P>10</P></I>"
                             "<I OBJECTID=\"41\"><N>NP-10X50 b</N><P>2</P></I>"
                             "<I OBJECTID=\"42\"><N>NP-10X50 c</N><P>100</P></I>"
                             "</G></R>";
    // This schema's two display columns come after the sample's five, as columns 5 and 6.
    const std::string schema =
        "<SEARCH><QUERY><E LABEL=\"Article number\" NODE=\"I/N\" PATH=\"..\"/></QUERY>"
        "<DISPLAY><C LABEL=\"Code\" NODE=\"N\"/><C LABEL=\"Price\" NODE=\"P\"/></DISPLAY></SEARCH>";
    window.AddFile(Catalog("plugs.tbe", data, schema), false);
    // Catalogs are counted from 1, and the sample is number 1, so the plugs catalog is number 2.
    const std::string plugs = window.Catalogs().Item(2).Key();
    OpenFind();
    EXPECT_EQ(Headers(), (QStringList{"Article no.", "Name", "Material", "Price (EUR)", "Found in",
                                      "Code", "Price"}));
    EnterQuery("Article number", "Starts With", "NP-10X50");
    QTest::keyClick(&find->txtSearchText(), Qt::Key_Return);

    QTreeWidget& list = find->ListView1();
    int own = 0;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        // rfind at position 0 tests whether the tag starts with the plugs catalog's key followed
        // by "!!!", which marks a row found in that catalog.
        const bool fromPlugs = find->Logic().DisplayRow(row).tag.rfind(plugs + "!!!", 0) == 0;
        own += fromPlugs ? 1 : 0;
        // The sample's columns are 0-4, the plugs' 5-6; each row fills only its own.
        EXPECT_FALSE(Text(row, fromPlugs ? 5 : 0).isEmpty()) << "row " << row;
        for (int column = 0; column < 7; ++column) {
            // Picks out the columns that belong to the other schema; those must be empty in this
            // row.
            if (fromPlugs != (column >= 5)) {
                EXPECT_EQ(Text(row, column), "") << "row " << row << " column " << column;
            }
        }
    }
    EXPECT_EQ(own, 3);
    ASSERT_GT(list.topLevelItemCount(), 3) << "the sample finds its article too";

    // An ascending sort on Price puts the plugs' three prices last.
    emit list.header()->sectionClicked(6);
    const int last = list.topLevelItemCount() - 1;
    EXPECT_EQ((QStringList{Text(last - 2, 6), Text(last - 1, 6), Text(last, 6)}),
              (QStringList{"2", "10", "100"}));
    // The sample's rows have an empty Price cell, and empty cells sort before any number.
    EXPECT_EQ(Text(0, 6), "") << "the sample's rows have no such price; they come first";
}

} // namespace
} // namespace zv::test

int main(int argc, char** argv) {
    // Settings go to a folder of the test's own, never the user's.
    QTemporaryDir settingsDir;
    // Test mode sends the standard folders to test locations. The two setPath calls do the same
    // for QSettings in both scopes.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                       settingsDir.path() + "/sys");
    // Created before any test runs, because widgets need a QApplication.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
