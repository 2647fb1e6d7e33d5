#include "app/Main.h"

#include "app/AppSettings.h"
#include "app/StartupProbe.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"
#include "platform/PrivateTempDir.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>

#include <memory>

namespace zv {
namespace {

QString VersionText() {
    return QString("%1.%2.%3")
        .arg(ZAVIZEDU_VERSION_MAJOR)
        .arg(ZAVIZEDU_VERSION_MINOR)
        .arg(ZAVIZEDU_REVISION);
}

// One viewer per user: a lock in the user's runtime folder, taken for the life of the run.
std::unique_ptr<QLockFile> TakeInstanceLock() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    auto lock = std::make_unique<QLockFile>(folder + "/zavizedu.lock");
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

// The command line as one path: the arguments joined by blanks, trimmed.
QString CommandLinePath(const QStringList& arguments) {
    return arguments.mid(1).join(' ').trimmed();
}

} // namespace

int Main(QApplication& app) {
    AppSettings settings;
    settings.Save("Version", "Version", VersionText());
    std::unique_ptr<PrivateTempDir> tempDir;
    std::unique_ptr<frmMain> main;
    std::unique_ptr<frmSplash> splash;
    try {
        // What crashed runs left in the temporary location goes before this run adds its own.
        RemoveAbandonedTempDirs();
        tempDir = std::make_unique<PrivateTempDir>();
        std::unique_ptr<QLockFile> instance = TakeInstanceLock();
        if (!instance) {
            QMessageBox box(QMessageBox::Information, "Tabulon",
                            "A version of Tabulon Zavizedu is already running on this system.",
                            QMessageBox::Ok);
            box.exec();
            return 0;
        }
        splash = std::make_unique<frmSplash>(frmSplash::Use::Splash);
        splash->show();
        QCoreApplication::processEvents();
        const QString path = CommandLinePath(app.arguments());
        main = std::make_unique<frmMain>(settings, tempDir->Path());
        StartupProbe probe(*main);
        // The splash stays up while pending events (painting, the pane's first page) run.
        for (int i = 0; i <= 10000; ++i)
            QCoreApplication::processEvents();
        main->ShowStored();
        splash.reset();
        if (path.isEmpty())
            main->Logic().Reset();
        else
            main->Logic().AddFile(path.toStdString(), true);
        probe.Armed();
        int status = app.exec();
        main.reset(); // the catalogs delete their directories before the temporary one goes
        return status;
    } catch (const std::exception& e) {
        QMessageBox box(QMessageBox::Information, "ORX Zavizedu",
                        QString("Error initializing ") + e.what() + ".", QMessageBox::Ok);
        box.exec();
        return 1;
    }
}

} // namespace zv
