#include "app/HelpLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace zv {
namespace {

const QString kHelpViewer = QStringLiteral("zavizedu-help");
const QString kProgramHelp = QStringLiteral("ORX Zavizedu.chm");

// Whether `path` lies inside `folder`, both already cleaned.
bool Inside(const QString& folder, const QString& path) {
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

} // namespace

HelpLauncher::HelpLauncher(QObject* parent)
    : HelpLauncher(QCoreApplication::applicationDirPath(), parent) {}

HelpLauncher::HelpLauncher(const QString& programFolder, QObject* parent)
    : QObject(parent), programFolder_(programFolder) {}

// The viewers still running are ended with their QProcess objects, which also reap them.
HelpLauncher::~HelpLauncher() = default;

QString HelpLauncher::ProgramHelpPath() const {
    const QString beside = QDir(programFolder_).filePath(kProgramHelp);
    if (QFileInfo::exists(beside))
        return beside;
    // Installed, the help file lies with the program's data.
    const QString installed =
        QDir(programFolder_).filePath(QStringLiteral(ZAVIZEDU_HELP_DATADIR "/") + kProgramHelp);
    return QFileInfo::exists(installed) ? QDir::cleanPath(installed) : beside;
}

void HelpLauncher::ShowHelp() {
    if (IsHelpOpen()) {
        // The pipe keeps the request until the window reads it, also while it is starting.
        programHelp_->write("raise\n");
        return;
    }
    programHelp_ = Start(ProgramHelpPath(), true);
}

bool HelpLauncher::IsHelpOpen() const {
    return programHelp_ && programHelp_->state() != QProcess::NotRunning;
}

void HelpLauncher::CloseHelp() {
    if (IsHelpOpen())
        programHelp_->terminate(); // the viewer closes its window on SIGTERM
}

QString HelpLauncher::CatalogHelpPath(const QString& catalogFolder, const QString& helpFile) {
    QString name = helpFile;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || catalogFolder.isEmpty() || QDir::isAbsolutePath(name))
        return {};
    const QString folder = QDir::cleanPath(QDir(catalogFolder).absolutePath());
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    if (!Inside(folder, path))
        return {};
    // A link inside the folder must not lead out of it either.
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (!real.isEmpty() && !Inside(realFolder, real))
        return {};
    return path;
}

void HelpLauncher::ShowCatalogHelp(const QString& catalogFolder, const QString& helpFile) {
    const QString path = CatalogHelpPath(catalogFolder, helpFile);
    if (!path.isEmpty())
        Start(path, false);
}

QProcess* HelpLauncher::Start(const QString& file, bool raisable) {
    auto* process = new QProcess(this);
    process->setProgram(QDir(programFolder_).filePath(kHelpViewer));
    // The path is one argument; no shell sees it.
    process->setArguments({file});
    // A window that may be asked to come to the front reads such requests from a pipe to us
    // (nobody else can write into it, and it ends with us); the others get no input.
    if (!raisable)
        process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // As root the web engine only runs without its sandbox.
    if (::geteuid() == 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        process->setProcessEnvironment(environment);
    }
    // Reaped when it ends; a viewer that could not start is dropped, and nothing is shown.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start();
    return process;
}

} // namespace zv
