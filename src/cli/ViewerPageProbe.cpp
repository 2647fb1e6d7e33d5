/*
 * Locates the graphical viewer program and runs it as a child process that shows catalog pages
 * offscreen, collecting what it reports. FindViewer tries the ZAVIZEDU_VIEWER variable, then a
 * zavizedu program beside this executable, then the build's own viewer. ProbePages gives the
 * viewer private config and runtime folders, passes --probe-pages with the catalog and keys, waits
 * within a limit scaled to the key count, and turns each JSON line of its output into a
 * PageReport.
 */
#include "cli/ViewerPageProbe.h"

#include "cli/Json.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace zv::cli {
namespace {

// A page may take this long, with its scripts, before the viewer is given up on.
constexpr int kMillisecondsPerPage = 30000;

bool Executable(const std::string& path) {
    // Empty paths are refused before access, which checks execute permission for the real user.
    return !path.empty() && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string FindViewer() {
    if (const char* given = std::getenv("ZAVIZEDU_VIEWER"); given != nullptr && Executable(given))
        return given;
    std::error_code error;
    // Resolving /proc/self/exe gives this tool's own file, so a viewer installed beside it is
    // found whatever the current folder; when resolving fails, that step is skipped.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && Executable((self.parent_path() / "zavizedu").string()))
        return (self.parent_path() / "zavizedu").string();
#ifdef ZAVIZEDU_BUILT_VIEWER
    if (Executable(ZAVIZEDU_BUILT_VIEWER))
        return ZAVIZEDU_BUILT_VIEWER;
#endif
    return {};
}

std::vector<PageReport> ProbePages(const std::string& viewer, const std::string& catalog,
                                   const std::vector<std::string>& keys,
                                   const std::string& tempDir) {
    const std::string home = tempDir + "/viewer";
    std::filesystem::create_directories(home + "/config");
    std::filesystem::create_directories(home + "/runtime");
    // The runtime folder is opened to its owner alone, as a runtime directory is expected to be.
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/config"));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home + "/runtime"));
    // The browser engine's sandbox does not start for root.
    if (::geteuid() == 0)
        environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QStringList arguments{"--probe-pages", QString::fromStdString(catalog)};
    for (const std::string& key : keys)
        arguments << QString::fromStdString(key);

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Only standard output is read; the viewer's standard error is discarded.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QString::fromStdString(viewer), arguments);
    if (!process.waitForStarted())
        throw std::runtime_error("cannot start the viewer " + viewer);
    // One period per key plus one more: three keys allow 4 × 30000 = 120000 ms.
    const int limit = kMillisecondsPerPage * (static_cast<int>(keys.size()) + 1);
    if (!process.waitForFinished(limit)) {
        process.kill();
        // Waiting after kill reaps the child before the exception leaves.
        process.waitForFinished();
        throw std::runtime_error("the viewer did not finish showing the pages");
    }
    std::vector<PageReport> reports;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // Parsed without exceptions: lines that are not JSON objects are skipped, and missing
        // fields become empty strings.
        const Json report = Json::parse(line.toStdString(), nullptr, false);
        if (report.is_discarded() || !report.is_object())
            continue;
        reports.push_back(
            {report.value("key", ""), report.value("kind", ""), report.value("text", "")});
    }
    // The exit is checked after the output is read, so a failed run throws even when some lines
    // parsed.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("the viewer could not show the catalog's pages");
    return reports;
}

} // namespace zv::cli
