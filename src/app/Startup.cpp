#include "app/Startup.h"

#include "app/AppSettings.h"
#include "app/InstanceHandOver.h"
#include "app/StartupProbe.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"
#include "platform/PrivateTempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace zv {
namespace {

QString VersionText() {
    return QString("%1.%2.%3")
        .arg(ZAVIZEDU_VERSION_MAJOR)
        .arg(ZAVIZEDU_VERSION_MINOR)
        .arg(ZAVIZEDU_REVISION);
}

// The command line as one path: the arguments joined by blanks, trimmed.
QString CommandLinePath(const QStringList& arguments) {
    return arguments.mid(1).join(' ').trimmed();
}

// A real directory (not a link) of this user that no one else may write to; with `exact`,
// one whose permissions are 0700.
bool IsOwnDirectory(const QString& path, bool exact) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const mode_t permissions = st.st_mode & 0777;
    return exact ? permissions == 0700 : (permissions & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::optional<int> AnswerInfoOption(int argc, char** argv) {
    if (argc != 2)
        return std::nullopt;
    const std::string option = argv[1];
    if (option == "--version") {
        std::printf("zavizedu %s\n", VersionText().toUtf8().constData());
        return 0;
    }
    if (option == "--help" || option == "-h") {
        std::printf("Usage: zavizedu [FILE]\n"
                    "ORX Zavizedu: view product catalogs (.tbe) and group files (.tbg).\n"
                    "FILE is opened in place of the last session's catalogs; the whole command\n"
                    "line is one path. A running viewer is handed FILE and comes to the front.\n"
                    "  --help     print this text and exit\n"
                    "  --version  print the version and exit\n");
        return 0;
    }
    return std::nullopt;
}

QString InstanceLockFolder(const QString& runtime, const QStringList& privateDirs) {
    if (IsOwnDirectory(runtime, false))
        return runtime;
    for (const QString& folder : privateDirs) {
        // What is already at the name (a link, another user's directory) is checked the same
        // way as what mkdir makes.
        if (folder.isEmpty())
            continue;
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
        if (IsOwnDirectory(folder, true))
            return folder;
    }
    return {};
}

InstanceLock TakeInstanceLock() {
    InstanceLock taken;
    const QString uid = QString::number(::geteuid());
    QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!config.isEmpty())
        QDir().mkpath(QFileInfo(config).path());
    const QString folder =
        InstanceLockFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                           {QDir::tempPath() + "/zavizedu-instance-" + uid, config});
    if (folder.isEmpty())
        return taken; // no folder of the user's own: the viewer runs without the check
    auto lock = std::make_unique<QLockFile>(folder + "/zavizedu.lock");
    lock->setStaleLockTime(0);
    taken.folder = folder;
    if (lock->tryLock(0))
        taken.lock = std::move(lock);
    else
        taken.otherRunning = lock->error() == QLockFile::LockFailedError;
    return taken;
}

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
        const InstanceLock instance = TakeInstanceLock();
        const QString path = CommandLinePath(app.arguments());
        // A second start hands its catalog to the running viewer, which comes to the front.
        if (instance.otherRunning &&
            HandOverToRunning(instance.folder,
                              path.isEmpty() ? path : QFileInfo(path).absoluteFilePath()))
            return 0;
        if (instance.otherRunning) {
            QMessageBox box(QMessageBox::Information, "Tabulon",
                            "A version of Tabulon Zavizedu is already running on this system.",
                            QMessageBox::Ok);
            box.setTextFormat(Qt::PlainText);
            box.exec();
            return 0;
        }
        splash = std::make_unique<frmSplash>(frmSplash::Use::Splash);
        splash->show();
        QCoreApplication::processEvents();
        main = std::make_unique<frmMain>(settings, tempDir->Path());
        HandOverServer handOver;
        if (!instance.folder.isEmpty() && handOver.Listen(instance.folder))
            QObject::connect(&handOver, &HandOverServer::handedOver, main.get(),
                             [&main](const QString& path) { main->HandOver(path); });
        StartupProbe probe(*main);
        // The splash stays up while pending events (painting, the pane's first page) run.
        for (int i = 0; i <= 10000; ++i)
            QCoreApplication::processEvents();
        main->ShowStored();
        splash.reset();
        if (path.isEmpty()) {
            if (!main->ReopenSession())
                main->Logic().Reset();
        } else
            // Kept as the last path and in the recent list: it must not depend on the
            // folder the viewer was started from.
            main->Logic().AddFile(QFileInfo(path).absoluteFilePath().toStdString(), true);
        probe.Armed();
        int status = app.exec();
        main.reset(); // the catalogs delete their directories before the temporary one goes
        return status;
    } catch (const std::exception& e) {
        // The reason may hold a path, and a path may hold anything.
        QMessageBox box(QMessageBox::Information, "ORX Zavizedu",
                        QString("Error initializing ") + e.what() + ".", QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
}

} // namespace zv
