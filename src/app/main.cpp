// zavizedu: the catalog viewer.
#include "app/Startup.h"
#include "app/browser/BrowserPane.h"

#include <QApplication>

#include <optional>

int main(int argc, char** argv) {
    if (std::optional<int> status = zv::AnswerInfoOption(argc, argv))
        return *status;
    // Both must happen before the application object exists.
    zv::BrowserPane::RegisterSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tabulon Software Inc.");
    QCoreApplication::setApplicationName("ORX Zavizedu");
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName("com.tabulon.Zavizedu");
    return zv::Main(app);
}
