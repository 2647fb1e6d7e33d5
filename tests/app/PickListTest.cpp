// The pick list from the keyboard, on an offscreen screen.
#include "app/frmSelect.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

namespace zv::test {
namespace {

// Each case builds a new list, clicks its keys on the list, and compares the entry indexes the
// callback received with the expected ones.
TEST(PickListTest, ArrowsMoveEnterShowsTheEntryEscapeCloses) {
    const std::vector<PickEntry> entries = {
        {"k1", "Hex nut", ""}, {"k2", "Hex bolt", ""}, {"k3", "Washer", ""}};
    struct Case {
        std::vector<Qt::Key> keys;
        std::vector<size_t> shown;
        QDialog::DialogCode result;
    };
    // Down stops at the last entry, so three Downs and then an Up land on index 1.
    const Case cases[] = {
        {{Qt::Key_Return}, {0}, QDialog::Accepted}, // the first entry is current at the start
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, {2}, QDialog::Accepted},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return},
         {1},
         QDialog::Accepted},
        {{Qt::Key_Escape}, {}, QDialog::Rejected},
        {{Qt::Key_Down, Qt::Key_Escape}, {}, QDialog::Rejected}, // moving shows nothing
    };
    for (const Case& c : cases) {
        // &c - cases is this case's position in the array.
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        std::vector<size_t> shown;
        // The callback records each index shown. Enter shows the current entry and closes the
        // list; Escape only closes it.
        frmSelect pick(entries, [&](size_t index) { shown.push_back(index); });
        pick.show();
        QCoreApplication::processEvents();
        auto* list = pick.findChild<QTreeWidget*>("ListView1");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(pick.focusWidget(), list) << "the arrows work at once";
        for (Qt::Key key : c.keys)
            QTest::keyClick(list, key);
        EXPECT_EQ(shown, c.shown);
        // Every case ends with the list hidden, either accepted or rejected.
        EXPECT_FALSE(pick.isVisible());
        EXPECT_EQ(pick.result(), c.result);
    }
}

// A single click shows entry 1 at once but leaves the list open, unlike Enter.
TEST(PickListTest, AClickShowsAndKeepsTheListOpen) {
    std::vector<size_t> shown;
    frmSelect pick({{"k1", "Hex nut", ""}, {"k2", "Hex bolt", ""}},
                   [&](size_t index) { shown.push_back(index); });
    pick.show();
    QCoreApplication::processEvents();
    auto* list = pick.findChild<QTreeWidget*>("ListView1");
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(1)).center());
    EXPECT_EQ(shown, (std::vector<size_t>{1}));
    EXPECT_TRUE(pick.isVisible());
}

} // namespace
} // namespace zv::test
