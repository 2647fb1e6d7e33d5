// zavizedu: the catalog viewer.
#include "app/PageProbe.h"
#include "app/Startup.h"
#include "app/browser/BrowserPane.h"

#include <QApplication>

#include <algorithm>
#include <optional>
#include <string>

int main(int argc, char** argv) {
    if (std::optional<int> status = zv::AnswerInfoOption(argc, argv))
        return *status;
    const bool probe = std::any_of(argv, argv + argc, [](const char* argument) {
        return std::string(argument) == "--probe-pages";
    });
    if (probe)
        zv::PrepareProbeLogging();
    // Both must happen before the application object exists.
    zv::BrowserPane::RegisterSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tabulon Software Inc.");
    QCoreApplication::setApplicationName("ORX Zavizedu");
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName("com.tabulon.Zavizedu");
    if (probe)
        return zv::ProbePages(app);
    return zv::Main(app);
}
