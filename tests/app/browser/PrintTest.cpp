/*
 * Checks that BrowserPane::PrintTo writes a PDF in which every sheet carries the given header near
 * its top and footer near its bottom as real text, and that it keeps page ranges, stays close to
 * the engine's own PDF in size and reports failures. Helpers build an article table of a chosen
 * length, a PDF QPrinter aimed at a file, a Print call that blocks until printFinished and returns
 * its first argument, and BoxOf, which locates a line's box through QPdfDocument. Each test loads
 * a page into the Detail pane with WriteAndWait, prints into a PrivateTempDir, then reopens the
 * file with QPdfDocument to read text and positions.
 */
#include "BrowserFixture.h"

#include "app/browser/PagePrinter.h"
#include "platform/PrivateTempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QSignalSpy>

namespace zv::test {
namespace {

// A price-list page like the sample's: a heading, a table of articles and a note.
std::string ArticlePage(int rows) {
    std::string html = "<html><head><style>table{border-collapse:collapse}"
                       "td,th{border:1px solid #888;padding:2px 6px}</style></head><body>"
                       "<h1>Hexagon head bolts</h1><table><tr><th>Article</th><th>Size</th>"
                       "<th>Price</th></tr>";
    // Each row varies by its index: the size cycles M4 to M11 through row % 8 and the price is 10
    // + row. For row 11 that gives "Pump 11", "M7" (4 + 3) and "21.50 EUR", which the one-page
    // test looks for.
    for (int row = 0; row < rows; ++row)
        html += "<tr><td>Pump " + std::to_string(row) + "</td><td>M" + std::to_string(4 + row % 8) +
                "</td><td>" + std::to_string(10 + row) + ".50 EUR</td></tr>";
    // The closing note follows the table, so its text lands on the last sheet.
    html += "</table><p>Zinc plated steel, property class 8.8.</p></body></html>";
    return html;
}

// With PdfFormat and a file name, output goes to that file and not to any print server.
std::unique_ptr<QPrinter> FilePrinter(const QString& output) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(output);
    return printer;
}

// Prints the pane's page on `printer`; what printFinished said.
bool Print(BrowserPane& pane, std::unique_ptr<QPrinter> printer, const std::string& header,
           const std::string& footer) {
    // The spy is made before PrintTo so that a printFinished emitted during the call itself is
    // still recorded.
    QSignalSpy finished(&pane, &BrowserPane::printFinished);
    pane.PrintTo(std::move(printer), header, footer);
    EXPECT_TRUE(finished.wait(30000));
    // After a timeout the spy is empty, and the empty check makes the result false instead of
    // reading an argument that is not there.
    return !finished.isEmpty() && finished.takeFirst().at(0).toBool();
}

// The box a line of a page's text stands in, in points from the page's top left; invalid
// when the page does not hold the line.
QRectF BoxOf(QPdfDocument& document, int page, const QString& line) {
    // The text offset and length found in the page's full text select the same characters, and the
    // selection's bounding rectangle gives their box in points. A default QRectF is invalid, which
    // callers test with isValid().
    const QString text = document.getAllText(page).text();
    const qsizetype at = text.indexOf(line);
    if (at < 0)
        return {};
    return document.getSelectionAtIndex(page, static_cast<int>(at), static_cast<int>(line.size()))
        .boundingRectangle();
}

TEST_F(BrowserTest, PrintPutsHeaderAndFooterOnEverySheet) {
    // 150 rows are enough to need at least three sheets, which the next check relies on.
    ASSERT_TRUE(WriteAndWait(Detail(), ArticlePage(150), &Catalog()));

    PrivateTempDir folder;
    const QString output = QString::fromStdString(folder.Path() + "/page.pdf");
    ASSERT_TRUE(Print(Detail(), FilePrinter(output), "Top of Pumps", "Foot of Pumps"));

    QPdfDocument printed;
    ASSERT_EQ(printed.load(output), QPdfDocument::Error::None);
    ASSERT_GE(printed.pageCount(), 3);
    for (int page = 0; page < printed.pageCount(); ++page) {
        const double height = printed.pagePointSize(page).height();
        const QRectF header = BoxOf(printed, page, "Top of Pumps");
        const QRectF footer = BoxOf(printed, page, "Foot of Pumps");
        ASSERT_TRUE(header.isValid() && footer.isValid()) << "page " << page;
        // For a sheet 842 points tall, the header must start above 84.2 points and the footer
        // below 757.8 points.
        EXPECT_GE(header.top(), 0) << "page " << page;
        EXPECT_LT(header.top(), height * 0.1) << "page " << page;
        EXPECT_GT(footer.top(), height * 0.9) << "page " << page;
    }
    // The page's own text is text, not a picture of it.
    EXPECT_TRUE(printed.getAllText(0).text().contains("Hexagon head bolts"));
    // The last row appearing on the last sheet shows that the table flowed across every sheet and
    // stayed extractable.
    EXPECT_TRUE(printed.getAllText(printed.pageCount() - 1).text().contains("Pump 149"));
}

TEST_F(BrowserTest, PrintedHeaderAndFooterAreTextWhateverTheyHold) {
    ASSERT_TRUE(WriteAndWait(Detail(), ArticlePage(12), &Catalog()));
    // What stands in the catalog's node text is drawn as it is: characters that would end a
    // PDF string, escape or comment, operators, and characters the font cannot show.
    const std::string header = "Dübel Ø5 (M6) \\ 100% )Tj ET BT <> € – «Größe» 日本";
    // Each repeat adds five characters, so the footer is over 15000 characters long, far wider
    // than any sheet, which forces the cut.
    std::string footer = "Footnote ";
    for (int i = 0; i < 3000; ++i)
        footer += "(x\\)%";

    PrivateTempDir folder;
    const QString output = QString::fromStdString(folder.Path() + "/page.pdf");
    auto printer = FilePrinter(output);
    // The layout is read before the printer is moved into Print, because after the move the
    // pointer is empty.
    const QPageLayout layout = ContentLayout(*printer);
    ASSERT_TRUE(Print(Detail(), std::move(printer), header, footer));

    QPdfDocument printed;
    ASSERT_EQ(printed.load(output), QPdfDocument::Error::None);
    // Twelve rows fit on one sheet, so all checks below read page 0.
    ASSERT_EQ(printed.pageCount(), 1);
    const QString text = printed.getAllText(0).text();
    for (const char* word : {"Hexagon head bolts", "Pump 11", "M7", "21.50 EUR", "class 8.8."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();
    // The expected text ends in two question marks where the header's last two characters stood,
    // so those characters must read back as question marks.
    EXPECT_TRUE(
        text.contains(QString::fromUtf8("Dübel Ø5 (M6) \\ 100% )Tj ET BT <> € – «Größe» ??")))
        << text.toStdString();

    // The long footer is cut to the width between the side margins and ends in an ellipsis.
    const QString footerStart = QString::fromUtf8("Footnote (x\\)%(x\\)%");
    const qsizetype at = text.indexOf(footerStart);
    ASSERT_GE(at, 0) << text.toStdString();
    // The ellipsis is searched from the footer's start onward, so an ellipsis elsewhere on the
    // page cannot match. Fewer than 300 characters before it proves that the footer was cut.
    const qsizetype end = text.indexOf(QChar(0x2026), at);
    ASSERT_GT(end, at) << text.toStdString();
    EXPECT_LT(end - at, 300);
    // The selection runs through the ellipsis itself (+1), so the box covers the whole visible
    // footer.
    const QRectF footerBox =
        printed.getSelectionAtIndex(0, static_cast<int>(at), static_cast<int>(end - at + 1))
            .boundingRectangle();
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    const double width = printed.pagePointSize(0).width();
    // One point of slack allows for rounding. The 90 % floor makes sure the footer is cut near the
    // full width: for a 595-point sheet with 20-point margins it must be wider than 499.5 points.
    EXPECT_GE(footerBox.left(), margins.left() - 1);
    EXPECT_LE(footerBox.right(), width - margins.right() + 1);
    EXPECT_GT(footerBox.width(), (width - margins.left() - margins.right()) * 0.9);
}

TEST_F(BrowserTest, PrintedFileIsNotMuchLargerThanTheEnginesOwnPdf) {
    ASSERT_TRUE(WriteAndWait(Detail(), ArticlePage(12), &Catalog()));
    PrivateTempDir folder;
    const QString output = QString::fromStdString(folder.Path() + "/page.pdf");
    auto printer = FilePrinter(output);

    QByteArray engines;
    // The callback fills engines by reference, and it stays empty until the engine answers, so
    // WaitUntil polls for a non-empty result.
    Detail().page()->printToPdf([&](const QByteArray& pdf) { engines = pdf; },
                                ContentLayout(*printer));
    ASSERT_TRUE(WaitUntil([&] { return !engines.isEmpty(); }, 30000));
    ASSERT_TRUE(Print(Detail(), std::move(printer), "Top of Pumps", "Foot of Pumps"));
    const qint64 size = QFileInfo(output).size();
    EXPECT_GT(size, 0);
    // The engine's PDF uses the same content layout as the print, so the factor of three bounds
    // the cost of stamping header and footer.
    EXPECT_LE(size, 3 * engines.size()) << size << " bytes against " << engines.size();
}

TEST_F(BrowserTest, PrintKeepsOnlyTheChosenPages) {
    ASSERT_TRUE(WriteAndWait(Detail(), ArticlePage(150), &Catalog()));
    PrivateTempDir folder;
    const QString output = QString::fromStdString(folder.Path() + "/page.pdf");
    auto printer = FilePrinter(output);
    printer->setPrintRange(QPrinter::PageRange);
    // Range "2" selects only the second sheet, so neither the first sheet's heading nor the last
    // row may appear.
    printer->setPageRanges(QPageRanges::fromString(QStringLiteral("2")));
    ASSERT_TRUE(Print(Detail(), std::move(printer), "Top of Pumps", "Foot of Pumps"));

    QPdfDocument printed;
    ASSERT_EQ(printed.load(output), QPdfDocument::Error::None);
    ASSERT_EQ(printed.pageCount(), 1);
    const QString text = printed.getAllText(0).text();
    EXPECT_FALSE(text.contains("Hexagon head bolts")); // the first page's heading
    EXPECT_FALSE(text.contains("Pump 149"));           // on the last page
    EXPECT_TRUE(text.contains("Top of Pumps") && text.contains("Pump "));
}

TEST_F(BrowserTest, PrintThatCannotWriteReportsFalseAndLeavesNothing) {
    ASSERT_TRUE(WriteAndWait(Detail(), ArticlePage(12), &Catalog()));
    PrivateTempDir folder;
    const QString base = QString::fromStdString(folder.Path());
    // "taken" is an existing directory whose path the second case uses as the output file name.
    ASSERT_TRUE(QDir(base).mkdir("taken"));
    const auto entries = [&] {
        return QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList before = entries();
    struct Case {
        const char* what;
        QString output;
    };
    for (const Case& c : {Case{"folder that is not there", base + "/missing/page.pdf"},
                          Case{"name of a folder", base + "/taken"}}) {
        EXPECT_FALSE(Print(Detail(), FilePrinter(c.output), "Top", "Foot")) << c.what;
        // Comparing the listing before and after shows that a failed print leaves no partial file
        // behind.
        EXPECT_EQ(entries(), before) << c.what;
        EXPECT_TRUE(QDir(base + "/taken").isEmpty()) << c.what;
    }
    // A PDF printer without a file. (Nothing here goes to a print server: on a machine with
    // a default printer that would print a sheet.)
    auto nowhere = std::make_unique<QPrinter>();
    // This printer has a PDF format but no output file name.
    nowhere->setOutputFormat(QPrinter::PdfFormat);
    EXPECT_FALSE(Print(Detail(), std::move(nowhere), "Top", "Foot"));

    // Input that is not a PDF makes StampHeaderFooter return an empty result.
    EXPECT_TRUE(StampHeaderFooter("not a PDF", {}, "Top", "Foot").isEmpty());
}

} // namespace
} // namespace zv::test
