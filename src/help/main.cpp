// zavizedu-help: the help window of the catalog viewer. `zavizedu-help FILE` shows a compiled
// help file (.chm) or an HTML page.
#include "help/HelpOffline.h"
#include "help/HelpScheme.h"
#include "help/HelpWindow.h"
#include "help/RaiseRequests.h"
#include "help/TermSignal.h"

#include <QApplication>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
    // These must happen before the application object exists.
    zv::PrepareOfflineEngine();
    zv::HelpScheme::Register();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tabulon Software Inc.");
    QCoreApplication::setApplicationName("ORX Zavizedu Help");
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: zavizedu-help FILE\n");
        return 2;
    }
    zv::TermSignal term;
    zv::HelpWindow window(arguments[1]);
    QObject::connect(&term, &zv::TermSignal::received, &window, &QWidget::close);
    // The viewer asks for the window again (Help, Contents) through the pipe it started us with.
    zv::RaiseRequests requests(STDIN_FILENO);
    QObject::connect(&requests, &zv::RaiseRequests::raise, &window, &zv::HelpWindow::BringToFront);
    window.show();
    return app.exec();
}
