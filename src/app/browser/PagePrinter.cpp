#include "app/browser/PagePrinter.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPrintEngine>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cups/cups.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace zv {
namespace {

// Why a page could not be printed with its header and footer.
Q_LOGGING_CATEGORY(lcPrint, "zavizedu.print")

constexpr double kMinSideMarginMm = 10.0;
constexpr double kMinTopBottomMarginMm = 16.0;
constexpr double kTextPoints = 9.0;
// A header of any length is cut to one line; what lies beyond this many characters can never
// be on it, so it is not looked at.
constexpr qsizetype kMaxLineChars = 4096;
// Where the print dialog keeps the options it chose for a CUPS printer (Qt's own key).
constexpr auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Helvetica's advance widths (thousandths of the text size) for the WinAnsiEncoding codes
// 32 to 255, from the font's standard metrics; 0 where the encoding has no character.
constexpr std::array<short, 224> kHelveticaWidths = {
    278,  278, 355, 556, 556, 889,  667,  191,  333, 333,  389, 584, 278,  333, 278, 278, //
    556,  556, 556, 556, 556, 556,  556,  556,  556, 556,  278, 278, 584,  584, 584, 556, //
    1015, 667, 667, 722, 722, 667,  611,  778,  722, 278,  500, 667, 556,  833, 722, 778, //
    667,  778, 722, 667, 611, 722,  667,  944,  667, 667,  611, 278, 278,  278, 469, 556, //
    333,  556, 556, 500, 556, 556,  278,  556,  556, 222,  222, 500, 222,  833, 556, 556, //
    556,  556, 333, 500, 278, 556,  500,  722,  500, 500,  500, 334, 260,  334, 584, 0,   //
    556,  0,   222, 556, 333, 1000, 556,  556,  333, 1000, 667, 333, 1000, 0,   611, 0,   //
    0,    222, 222, 333, 333, 350,  556,  1000, 333, 1000, 500, 333, 944,  0,   500, 667, //
    278,  333, 556, 556, 556, 556,  260,  556,  333, 737,  370, 556, 584,  333, 737, 333, //
    400,  584, 333, 333, 333, 556,  537,  278,  333, 333,  365, 556, 834,  834, 834, 611, //
    667,  667, 667, 667, 667, 667,  1000, 722,  667, 667,  667, 667, 278,  278, 278, 278, //
    722,  722, 778, 778, 778, 778,  778,  584,  778, 722,  722, 722, 722,  667, 667, 611, //
    556,  556, 556, 556, 556, 556,  889,  500,  556, 556,  556, 556, 278,  278, 278, 278, //
    556,  556, 556, 556, 556, 556,  556,  584,  611, 556,  556, 556, 556,  500, 556, 500,
};

// The characters of WinAnsiEncoding's codes 0x80 to 0x9F (0: none); 0xA0 to 0xFF are those of
// Latin-1 and 0x20 to 0x7E those of ASCII.
constexpr std::array<char32_t, 32> kWinAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
constexpr unsigned char kEllipsis = 0x85;

unsigned char WinAnsiCode(char32_t c) {
    if (c == '\t' || c == '\n' || c == '\r')
        return ' ';
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (size_t i = 0; i < kWinAnsiHigh.size(); ++i)
        if (kWinAnsiHigh[i] != 0 && kWinAnsiHigh[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    return '?';
}

double WidthOf(unsigned char code) {
    return code < 32 ? 0 : kHelveticaWidths[code - 32] * kTextPoints / 1000.0;
}

// `text` as one line of WinAnsi codes no wider than `width` points.
std::string EncodeLine(const QString& text, double width) {
    std::string line;
    double used = 0;
    const QList<uint> chars =
        text.left(kMaxLineChars).normalized(QString::NormalizationForm_C).toUcs4();
    for (uint c : chars) {
        line += static_cast<char>(WinAnsiCode(c));
        used += WidthOf(static_cast<unsigned char>(line.back()));
    }
    if (used <= width)
        return line;
    const double room = width - WidthOf(kEllipsis);
    used = 0;
    size_t keep = 0;
    while (keep < line.size() && used + WidthOf(static_cast<unsigned char>(line[keep])) <= room)
        used += WidthOf(static_cast<unsigned char>(line[keep++]));
    line.resize(keep);
    if (room >= 0)
        line += static_cast<char>(kEllipsis);
    return line;
}

double LineWidth(const std::string& line) {
    double width = 0;
    for (char c : line)
        width += WidthOf(static_cast<unsigned char>(c));
    return width;
}

std::string Number(double value) {
    return QByteArray::number(value, 'f', 2).toStdString();
}

// Operators that show `line` with its left end at x and its baseline at y. The text goes as a
// hex string, so no character of it can end the string or start an operator.
std::string ShowLine(const std::string& line, double x, double y) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (char c : line) {
        hex += kHex[static_cast<unsigned char>(c) >> 4];
        hex += kHex[static_cast<unsigned char>(c) & 15];
    }
    return "1 0 0 1 " + Number(x) + " " + Number(y) + " Tm <" + hex + "> Tj\n";
}

bool WriteWhole(const QString& path, const QByteArray& bytes) {
    // Written beside the target and renamed over it: a failed print leaves no half file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool SendToPrintServer(const QByteArray& pdf, const QPrinter& printer) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/zavizedu-print-XXXXXX.pdf"));
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return false;
    // Qt names a printer's saved set of options "printer/instance".
    const QStringList parts = printer.printerName().split(QLatin1Char('/'));
    const QByteArray name = parts.value(0).toLocal8Bit();
    const QByteArray instance = parts.value(1).toLocal8Bit();
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.isEmpty() ? nullptr : name.constData(),
                         instance.isEmpty() ? nullptr : instance.constData());
    if (dest == nullptr)
        return false;
    int count = 0;
    cups_option_t* options = nullptr;
    for (const auto& [option, value] : PrintJobOptions(printer))
        count = cupsAddOption(option.constData(), value.constData(), count, &options);
    // The instance's saved options, where this print does not say otherwise.
    for (int i = 0; i < dest->num_options; ++i)
        if (cupsGetOption(dest->options[i].name, count, options) == nullptr)
            count = cupsAddOption(dest->options[i].name, dest->options[i].value, count, &options);
    const QByteArray title =
        (printer.docName().isEmpty() ? QStringLiteral("ORX Zavizedu") : printer.docName()).toUtf8();
    const int job = cupsPrintFile(dest->name, QFile::encodeName(file.fileName()).constData(),
                                  title.constData(), count, options);
    cupsFreeOptions(count, options);
    cupsFreeDests(1, dest);
    return job > 0;
}

} // namespace

QPageLayout ContentLayout(const QPrinter& printer) {
    const QPageLayout chosen = printer.pageLayout();
    const QMarginsF margins = chosen.margins(QPageLayout::Millimeter);
    const QMarginsF wide(std::max(margins.left(), kMinSideMarginMm),
                         std::max(margins.top(), kMinTopBottomMarginMm),
                         std::max(margins.right(), kMinSideMarginMm),
                         std::max(margins.bottom(), kMinTopBottomMarginMm));
    return QPageLayout(chosen.pageSize(), chosen.orientation(), wide, QPageLayout::Millimeter);
}

QByteArray StampHeaderFooter(const QByteArray& pdf, const QMarginsF& margins, const QString& header,
                             const QString& footer, const QPageRanges& pages) {
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("page", pdf.constData(), static_cast<size_t>(pdf.size()));
        QPDFPageDocumentHelper pageTree(document);
        // Resources and boxes a page inherits become its own, so that adding a font to one
        // page's resources changes no other page.
        pageTree.pushInheritedAttributesToPage();
        std::vector<QPDFPageObjectHelper> all = pageTree.getAllPages();
        if (!pages.isEmpty()) {
            for (size_t index = 0; index < all.size(); ++index)
                if (!pages.contains(static_cast<int>(index) + 1))
                    pageTree.removePage(all[index]);
            all = pageTree.getAllPages();
        }
        if (all.empty())
            return {};

        QPDFObjectHandle font = document.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
        // Helvetica's cap height and descender: the line is centred between them.
        const double baselineBelowMiddle = (718.0 - 207.0) / 2000.0 * kTextPoints;
        for (QPDFPageObjectHelper& page : all) {
            const QPDFObjectHandle::Rectangle box = page.getCropBox().getArrayAsRectangle();
            const double left = std::min(box.llx, box.urx) + margins.left();
            const double width = std::abs(box.urx - box.llx) - margins.left() - margins.right();
            const double top = std::max(box.lly, box.ury);
            const double bottom = std::min(box.lly, box.ury);
            const std::string headerLine = EncodeLine(header, width);
            const std::string footerLine = EncodeLine(footer, width);

            QPDFObjectHandle resources = page.getAttribute("/Resources", true);
            if (!resources.isDictionary()) {
                resources = QPDFObjectHandle::newDictionary();
                page.getObjectHandle().replaceKey("/Resources", resources);
            }
            int suffix = 1;
            const std::string fontName = resources.getUniqueResourceName("/ZvHF", suffix);
            // The page's own font list (another page may share it) gains the font.
            QPDFObjectHandle fonts = resources.getKey("/Font");
            fonts = fonts.isDictionary() ? fonts.shallowCopy() : QPDFObjectHandle::newDictionary();
            resources.replaceKey("/Font", fonts);
            fonts.replaceKey(fontName, font);

            // The page's own content runs inside q/Q, so whatever state it leaves behind
            // does not move or colour the lines drawn after it.
            std::string stamp = "Q\nq\nBT\n0 g 0 Tr 0 Tc 0 Tw 100 Tz 0 Ts\n" + fontName + " " +
                                Number(kTextPoints) + " Tf\n";
            stamp += ShowLine(headerLine, left + (width - LineWidth(headerLine)) / 2,
                              top - margins.top() / 2 - baselineBelowMiddle);
            stamp += ShowLine(footerLine, left + (width - LineWidth(footerLine)) / 2,
                              bottom + margins.bottom() / 2 - baselineBelowMiddle);
            stamp += "ET\nQ\n";
            page.addPageContents(QPDFObjectHandle::newStream(&document, "q\n"), true);
            page.addPageContents(QPDFObjectHandle::newStream(&document, stamp), false);
        }

        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(written->getBuffer()),
                          static_cast<qsizetype>(written->getSize()));
    } catch (const std::exception& e) {
        qCWarning(lcPrint) << "adding the header and footer:" << e.what();
        return {};
    }
}

QList<QPair<QByteArray, QByteArray>> PrintJobOptions(const QPrinter& printer) {
    QList<QPair<QByteArray, QByteArray>> options;
    auto add = [&options](const QByteArray& name, const QByteArray& value) {
        options.append(qMakePair(name, value));
    };
    const QPageLayout layout = printer.pageLayout();
    add("media", layout.pageSize().key().toUtf8());
    if (printer.copyCount() > 1) {
        add("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            add("collate", "true");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        add("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        // A landscape page's long edge is the sheet's short one.
        add("sides", layout.orientation() == QPageLayout::Landscape ? "two-sided-short-edge"
                                                                    : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        add("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        add("sides", "two-sided-short-edge");
        break;
    }
    add("print-color-mode", printer.colorMode() == QPrinter::GrayScale ? "monochrome" : "color");
    if (layout.orientation() == QPageLayout::Landscape)
        add("landscape", "");
    // What the dialog's printer properties chose, as name and value in turn.
    if (QPrintEngine* engine = printer.printEngine()) {
        const QStringList chosen = engine->property(kCupsOptionsKey).toStringList();
        for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
            add(chosen[i].toUtf8(), chosen[i + 1].toUtf8());
    }
    return options;
}

bool PrintPdfPages(const QByteArray& pdf, QPrinter& printer, const QString& header,
                   const QString& footer) {
    const QPageRanges pages =
        printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    const QByteArray stamped = StampHeaderFooter(
        pdf, ContentLayout(printer).margins(QPageLayout::Point), header, footer, pages);
    if (stamped.isEmpty())
        return false;
    if (!printer.outputFileName().isEmpty())
        return WriteWhole(printer.outputFileName(), stamped);
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return false; // a PDF printer with nowhere to write
    return SendToPrintServer(stamped, printer);
}

} // namespace zv
