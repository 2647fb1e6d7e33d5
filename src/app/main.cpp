// zavizedu: the catalog viewer.
#include "app/Startup.h"
#include "app/browser/BrowserPane.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Both must happen before the application object exists.
    zv::BrowserPane::RegisterSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tabulon Software Inc.");
    QCoreApplication::setApplicationName("ORX Zavizedu");
    return zv::Main(app);
}
