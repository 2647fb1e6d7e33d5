#include "app/browser/PagePrinter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryFile>

#include <algorithm>

namespace zv {
namespace {

constexpr double kMinSideMarginMm = 10.0;
constexpr double kMinTopBottomMarginMm = 16.0;
// Distance of the header and footer text from the sheet's edge.
constexpr double kTextEdgeMm = 6.0;
// Pages are painted as images; more than this adds memory, not sharpness anyone sees.
constexpr int kMaxRenderDpi = 300;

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

bool PrintPdfPages(const QByteArray& pdf, QPrinter& printer, const QString& header,
                   const QString& footer) {
    // The PDF reader loads a named file synchronously; a device would be read in the
    // background.
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return false;
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None || document.pageCount() < 1)
        return false;

    const QMarginsF margins = ContentLayout(printer).margins(QPageLayout::Millimeter);
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF sheet(QPointF(0, 0), printer.paperRect(QPrinter::DevicePixel).size());
    const double pixelsPerMm = printer.resolution() / 25.4;
    const double renderDpi = std::min(printer.resolution(), kMaxRenderDpi);

    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(9);
    painter.setFont(font);
    const QFontMetricsF metrics(painter.font(), &printer);
    const double textLeft = margins.left() * pixelsPerMm;
    const double textWidth = sheet.width() - (margins.left() + margins.right()) * pixelsPerMm;
    const double edge = kTextEdgeMm * pixelsPerMm;
    const QRectF headerBox(textLeft, edge, textWidth, margins.top() * pixelsPerMm - edge);
    const QRectF footerBox(textLeft, sheet.height() - margins.bottom() * pixelsPerMm, textWidth,
                           margins.bottom() * pixelsPerMm - edge);
    const QString headerLine = metrics.elidedText(header, Qt::ElideRight, textWidth);
    const QString footerLine = metrics.elidedText(footer, Qt::ElideRight, textWidth);

    for (int index = 0; index < document.pageCount(); ++index) {
        if (index > 0 && !printer.newPage())
            return false;
        const QSizeF points = document.pagePointSize(index);
        const QSize imageSize(qRound(points.width() * renderDpi / 72.0),
                              qRound(points.height() * renderDpi / 72.0));
        const QImage image = document.render(index, imageSize);
        painter.drawImage(sheet, image);
        painter.drawText(headerBox, Qt::AlignHCenter | Qt::AlignTop, headerLine);
        painter.drawText(footerBox, Qt::AlignHCenter | Qt::AlignBottom, footerLine);
    }
    return painter.end();
}

} // namespace zv
