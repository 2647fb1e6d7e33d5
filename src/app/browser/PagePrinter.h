#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>

class QPrinter;

namespace zv {

// The layout a page is laid out in for `printer`: its paper and orientation, with margins
// wide enough for a line of header and footer text.
QPageLayout ContentLayout(const QPrinter& printer);

// Paints each page of `pdf` (laid out in ContentLayout(printer)) on a sheet of `printer`, with
// `header` in the top margin and `footer` in the bottom margin of every sheet. False when the
// PDF cannot be read or the printer cannot be painted on.
bool PrintPdfPages(const QByteArray& pdf, QPrinter& printer, const QString& header,
                   const QString& footer);

} // namespace zv
