/*
 * Prints a page of 150 paragraphs from the Detail pane to a PDF file and checks that every sheet
 * has the header in its top tenth and the footer in its bottom tenth. The text position on each
 * sheet is read back through QPdfDocument selections.
 */
#include "BrowserFixture.h"

#include "platform/PrivateTempDir.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QSignalSpy>

namespace zv::test {
namespace {

TEST_F(BrowserTest, PrintPutsHeaderAndFooterOnEverySheet) {
    std::string html = "<html><body>";
    // 150 paragraphs are enough to need at least three sheets.
    for (int row = 0; row < 150; ++row)
        html += "<p>Pump " + std::to_string(row) + "</p>";
    html += "</body></html>";
    ASSERT_TRUE(WriteAndWait(Detail(), html, &Catalog()));

    PrivateTempDir folder;
    const QString output = QString::fromStdString(folder.Path() + "/page.pdf");
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(output);
    // The spy exists before PrintTo, so a signal emitted during the call is still caught.
    QSignalSpy finished(&Detail(), &BrowserPane::printFinished);
    Detail().PrintTo(std::move(printer), "Top of Pumps", "Foot of Pumps");
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_TRUE(finished.takeFirst().at(0).toBool());

    QPdfDocument printed;
    ASSERT_EQ(printed.load(output), QPdfDocument::Error::None);
    ASSERT_GE(printed.pageCount(), 3);
    for (int page = 0; page < printed.pageCount(); ++page) {
        const QString text = printed.getAllText(page).text();
        const double height = printed.pagePointSize(page).height();
        // Where on the sheet a text stands: the top of its box, in points from the top.
        auto topOf = [&](const QString& line) {
            const qsizetype at = text.indexOf(line);
            // A missing line gives -1, which fails the header's non-negative check and the
            // footer's bottom-tenth check alike.
            if (at < 0)
                return -1.0;
            return printed.getSelectionAtIndex(page, static_cast<int>(at), line.size())
                .boundingRectangle()
                .top();
        };
        const double header = topOf("Top of Pumps");
        const double footer = topOf("Foot of Pumps");
        EXPECT_GE(header, 0) << "page " << page;
        EXPECT_LT(header, height * 0.1) << "page " << page;
        EXPECT_GT(footer, height * 0.9) << "page " << page;
    }
}

} // namespace
} // namespace zv::test
