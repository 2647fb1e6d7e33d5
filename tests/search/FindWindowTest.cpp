// The search window's widgets over the sample catalog, on an offscreen screen.
#include "app/SysAnimate32.h"
#include "search/frmFind.h"
#include "window/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace zv::test {
namespace {

class FindWindowTest : public WindowTest {
  protected:
    // Loads the sample catalog into the fixture's window, then creates and shows the Find window,
    // processing pending events so that geometry checks see its final layout.
    FindWindowTest() {
        window.AddFile(SAMPLE_CATALOG, true);
        find = new frmFind(window, nullptr);
        find->show();
        QCoreApplication::processEvents();
    }
    // The QPointer is null once the window has deleted itself, as after the double click, and
    // deleting a null pointer does nothing.
    ~FindWindowTest() override { delete find.data(); }

    // Converts a design size in twips, at 1440 per inch, to pixels at the window's logical DPI:
    // 6285 twips at 96 DPI is 6285 * 96 / 1440 = 419 pixels.
    int Pixels(double twips) const {
        return static_cast<int>(std::lround(twips * find->logicalDpiX() / 1440.0));
    }
    QString Text(int row, int column) { return find->ListView1().topLevelItem(row)->text(column); }

    QPointer<frmFind> find;
};

TEST_F(FindWindowTest, LoadsWithItsControlsWhereTheyBelong) {
    EXPECT_EQ(find->windowTitle(), "Find");
    QStringList captions;
    for (QLabel* label : find->findChildren<QLabel*>())
        captions << label->text();
    EXPECT_TRUE(captions.contains("&Attribute:") && captions.contains("&Comparison:") &&
                captions.contains("Find &Text:"))
        << captions.join(",").toStdString();
    EXPECT_EQ(find->cmdSearch().text(), "&Find Now");
    EXPECT_EQ(find->CmdStop().text(), "&Stop");
    EXPECT_EQ(find->cmbAttribute().count(), 5);
    EXPECT_EQ(find->cmbAttribute().currentText(), "Article number");
    EXPECT_EQ(find->cmbComparison().itemText(2), "Equals");
    EXPECT_EQ(find->ListView1().columnCount(), 5);
    EXPECT_EQ(find->ListView1().headerItem()->text(4), "Found in");
    EXPECT_FALSE(find->cmdSearch().isEnabled());
    EXPECT_FALSE(find->CmdStop().isEnabled());

    // The design size, then the resize rule: buttons at the right, the list full width.
    EXPECT_NEAR(find->width(), Pixels(6285), 1);
    const QRect stop = find->CmdStop().geometry();
    // QRect::right() is one less than the outer edge, so adding 1 gives the button's edge, which
    // is kept 10 pixels from the window's right side.
    EXPECT_NEAR(stop.right() + 1, find->width() - 10, 1);
    EXPECT_EQ(find->ListView1().x(), 0);
    EXPECT_EQ(find->ListView1().width(), find->width());
    // The list starts 50 pixels below the Stop button, the gap that the 48 by 50 animation fills
    // directly under Stop, centred on it.
    EXPECT_NEAR(find->ListView1().y(), stop.bottom() + 1 + 50, 1);
    const QRect animation = find->Animation().geometry();
    EXPECT_EQ(animation.size(), QSize(48, 50));
    EXPECT_NEAR(animation.center().x(), stop.center().x(), 1);
    EXPECT_NEAR(animation.y(), stop.bottom() + 1, 1);

    // Growing the window must carry the buttons and animation along with the right edge and keep
    // the status bar at the bottom.
    find->resize(find->width() + 100, find->height() + 40);
    QCoreApplication::processEvents();
    EXPECT_NEAR(find->CmdStop().geometry().right() + 1, find->width() - 10, 1);
    EXPECT_NEAR(find->Animation().geometry().center().x(), find->CmdStop().geometry().center().x(),
                1);
    EXPECT_EQ(find->StatusBar1().geometry().bottom() + 1, find->height());
}

TEST_F(FindWindowTest, SearchesSortsNavigatesAndClosesOnDoubleClick) {
    find->cmbAttribute().setCurrentText("Where used");
    find->cmbComparison().setCurrentText("Equals");
    QTest::keyClicks(&find->txtSearchText(), "NP-10X50");
    ASSERT_TRUE(find->cmdSearch().isEnabled());
    QTest::mouseClick(&find->cmdSearch(), Qt::LeftButton);
    ASSERT_EQ(find->ListView1().topLevelItemCount(), 3);
    EXPECT_EQ(find->StatusBar1().currentMessage(), "3 records found");
    EXPECT_FALSE(find->Animation().Playing());
    EXPECT_FALSE(find->CmdStop().isEnabled());
    EXPECT_EQ(Text(0, 4), "Nylon expansion plugs");

    // Every row's first column holds the same searched article number, so a stable sort leaves the
    // rows as they were. Sorting on Found in then moves Nylon expansion plugs from first to last.
    emit find->ListView1().header()->sectionClicked(0); // all equal: order kept
    emit find->ListView1().header()->sectionClicked(4);
    EXPECT_EQ(Text(0, 4), "Assortment cases");
    EXPECT_EQ(Text(2, 4), "Nylon expansion plugs");

    QTreeWidget& list = find->ListView1();
    const QPoint last = list.visualItemRect(list.topLevelItem(2)).center();
    // A single press and release selects the row and sends the main window to the article's node,
    // passing the search text as a found parameter.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, last);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, last);
    EXPECT_EQ(window.LastNodeKey(), OnlyCatalog().Key() + ":3000::3100::3110::311004:");
    EXPECT_EQ(window.LastParams(), (ParamList{"found=NP-10X50"}));
    EXPECT_EQ(list.currentItem(), list.topLevelItem(2));

    // The window removes itself with a deferred delete, so posted deletions are delivered before
    // the QPointer is checked.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, last);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(find.isNull()) << "a double click when idle unloads the window";
}

} // namespace
} // namespace zv::test

// QApplication must exist before the fixtures create any widget.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
