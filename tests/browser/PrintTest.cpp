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
    for (int row = 0; row < 150; ++row)
        html += "<p>Pump " + std::to_string(row) + "</p>";
    html += "</body></html>";
    ASSERT_TRUE(WriteAndWait(Detail(), html, &Catalog()));

    PrivateTempDir folder;
    const QString output = QString::fromStdString(folder.Path() + "/page.pdf");
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(output);
    QSignalSpy finished(&Detail(), &BrowserPane::printFinished);
    Detail().PrintTo(std::move(printer), "Top of Pumps", "Foot of Pumps");
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_TRUE(finished.takeFirst().at(0).toBool());

    QPdfDocument printed;
    ASSERT_EQ(printed.load(output), QPdfDocument::Error::None);
    ASSERT_GE(printed.pageCount(), 3);
    for (int page = 0; page < printed.pageCount(); ++page) {
        const QString text = printed.getAllText(page).text();
        EXPECT_TRUE(text.contains("Top of Pumps")) << page;
        EXPECT_TRUE(text.contains("Foot of Pumps")) << page;
        // The header is the first line of the sheet, the footer the last.
        EXPECT_LT(text.indexOf("Top of Pumps"), text.indexOf("Foot of Pumps")) << page;
    }
}

} // namespace
} // namespace zv::test
