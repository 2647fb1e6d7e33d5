#pragma once

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageRanges>
#include <QPair>
#include <QString>

class QPrinter;

namespace zv {

// The layout a page is laid out in for `printer`: its paper and orientation, with margins
// wide enough for a line of header and footer text.
QPageLayout ContentLayout(const QPrinter& printer);

// `pdf` with `header` centred in the top margin and `footer` in the bottom margin of every
// page, as text in the standard Helvetica font; the pages' own content is kept as it is.
// `margins` (points) are those the pages were laid out with. Characters the font's encoding
// lacks become '?', and a line wider than the space between the side margins is cut short
// with an ellipsis. Only the pages in `pages` (counted from 1) are kept unless it is empty.
// Empty when `pdf` cannot be read or no page is left.
QByteArray StampHeaderFooter(const QByteArray& pdf, const QMarginsF& margins, const QString& header,
                             const QString& footer, const QPageRanges& pages = {});

// The options a print job for `printer` goes to the print server with: paper, copies,
// sides, colour, orientation and what the print dialog chose for the printer.
QList<QPair<QByteArray, QByteArray>> PrintJobOptions(const QPrinter& printer);

// Prints `pdf` (laid out in ContentLayout(printer)) with `header` and `footer` on every sheet:
// to the printer's output file when it has one (written whole or not at all), else as a job
// for the printer on the print server. False when the PDF cannot be read, the file cannot be
// written or the server does not take the job.
bool PrintPdfPages(const QByteArray& pdf, QPrinter& printer, const QString& header,
                   const QString& footer);

} // namespace zv
