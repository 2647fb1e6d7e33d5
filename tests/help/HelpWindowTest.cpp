// The help window program and the launcher, offscreen: titles, pages from inside a compiled
// help file, paths with blanks, one program help window (raised when asked for again), and no
// viewer left after shutdown.
#include "app/HelpLauncher.h"
#include "platform/ChildProcesses.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <algorithm>

namespace zv {
namespace {

const QString kViewer = QStringLiteral(HELP_VIEWER);
const QString kProgramHelp = QStringLiteral(PROGRAM_HELP);

struct Shown {
    int exitCode = -1;
    QString title;
    QJsonObject page;
};

// Runs the help window on `file` until its first page has loaded.
Shown Show(const QString& file) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZAVIZEDU_EXIT_WHEN_LOADED"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(kViewer, {file});
    Shown shown;
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        return shown;
    }
    shown.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(QLatin1String("window title: ")))
            shown.title = line.mid(14);
        else if (line.startsWith(QLatin1String("page: ")))
            shown.page = QJsonDocument::fromJson(line.mid(6).toUtf8()).object();
    }
    return shown;
}

void WriteFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

TEST(HelpWindow, ProgramHelpShowsItsPagesUnderItsOwnTitle) {
    const Shown shown = Show(kProgramHelp);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.title, QStringLiteral("Tabulon Zavizedu Help"));
    EXPECT_EQ(shown.page.value("url").toString(), QStringLiteral("zvhelp://doc/index.html"));
    EXPECT_TRUE(shown.page.value("text").toString().contains("Opening catalogs and group files"));
    // The style sheet and the picture came from inside the file.
    EXPECT_TRUE(shown.page.value("styled").toBool());
    EXPECT_EQ(shown.page.value("images").toInt(), 1);
}

TEST(HelpWindow, HtmlPageInAFolderWithBlanksShowsWithItsTitle) {
    QTemporaryDir folder;
    const QString page = folder.filePath("catalog help/first page.html");
    WriteFile(page, "<html><head><title>Screws and bolts</title>"
                    "<link rel='stylesheet' href='look/main.css'></head>"
                    "<body><p>Thread sizes</p></body></html>");
    WriteFile(folder.filePath("catalog help/look/main.css"), "p { color: green; }");
    const Shown shown = Show(page);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.title, QStringLiteral("Screws and bolts"));
    EXPECT_EQ(shown.page.value("text").toString(), QStringLiteral("Thread sizes"));
    EXPECT_TRUE(shown.page.value("styled").toBool());
}

TEST(HelpWindow, FileThatCannotBeShownLeavesAMessage) {
    QTemporaryDir folder;
    WriteFile(folder.filePath("broken.chm"), "not a compiled help file");
    for (const QString& file : {folder.filePath("broken.chm"), folder.filePath("missing.chm"),
                                folder.filePath("missing page.html")}) {
        SCOPED_TRACE(file.toStdString());
        const Shown shown = Show(file);
        EXPECT_EQ(shown.exitCode, 0);
        EXPECT_EQ(shown.title, QFileInfo(file).fileName());
        EXPECT_TRUE(shown.page.value("text").toString().contains("cannot be shown"));
    }
}

TEST(HelpLauncher, CatalogHelpStaysInsideTheCatalogsFolder) {
    QTemporaryDir temp;
    const QString folder = temp.filePath("cat alog");
    QDir().mkpath(folder);
    QFile::link(QDir::rootPath() + "etc", folder + "/outside");
    struct Case {
        const char* name;
        QString expected;
    };
    const Case cases[] = {
        {"help.chm", folder + "/help.chm"},
        {"docs\\my help.chm", folder + "/docs/my help.chm"},
        {"docs/../help.chm", folder + "/help.chm"},
        {"../help.chm", {}},
        {"docs\\..\\..\\help.chm", {}},
        {"/etc/passwd", {}},
        {"\\etc\\passwd", {}},
        {"outside/passwd", {}},
        {"", {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HelpLauncher::CatalogHelpPath(folder, QString::fromUtf8(row.name)), row.expected);
    }
}

// Help, Contents while the program's help is open brings that window forward: the launcher
// sends it a request through its standard input and starts nothing. A stand-in viewer notes
// what reaches it.
TEST(HelpLauncher, ProgramHelpAskedAgainIsRaisedNotStartedTwice) {
    QTemporaryDir folder;
    const QString viewer = folder.filePath("zavizedu-help");
    WriteFile(viewer, "#!/bin/sh\necho started >> \"$0.log\"\n"
                      "while IFS= read -r line; do echo \"$line\" >> \"$0.log\"; done\n"
                      "echo ended >> \"$0.log\"\n");
    QFile::setPermissions(viewer, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto heard = [&] {
        QFile file(viewer + ".log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    auto heardBecomes = [&](const char* expected) {
        return QTest::qWaitFor([&] { return heard() == QLatin1String(expected); }, 10000);
    };

    HelpLauncher launcher(folder.path(), nullptr);
    launcher.ShowHelp();
    launcher.ShowHelp(); // asked again at once, while the window is still starting
    EXPECT_TRUE(heardBecomes("started\nraise\n")) << heard().toStdString();
    launcher.ShowHelp();
    EXPECT_TRUE(heardBecomes("started\nraise\nraise\n")) << heard().toStdString();
    // A catalog's help window gets no such pipe: its input ends at once.
    launcher.ShowCatalogHelp(folder.path(), "any.chm");
    EXPECT_TRUE(heardBecomes("started\nraise\nraise\nstarted\nended\n")) << heard().toStdString();
    launcher.CloseHelp();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !launcher.IsHelpOpen(); }, 10000));
}

std::vector<pid_t> HelpViewers() {
    std::vector<pid_t> viewers;
    for (const ProcessEntry& process : ListProcesses()) {
        if (process.parent == ::getpid() && process.name == "zavizedu-help")
            viewers.push_back(process.pid);
    }
    return viewers;
}

// The arguments a process was started with.
QStringList CommandLine(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
    arguments.removeLast();
    return arguments;
}

bool Alive(pid_t pid) {
    const auto processes = ListProcesses();
    return std::any_of(processes.begin(), processes.end(), [pid](const ProcessEntry& process) {
        return process.pid == pid && process.state != 'Z';
    });
}

TEST(HelpLauncher, OneProgramHelpWindowAndNoneLeftAfterShutdown) {
    QTemporaryDir temp;
    const QString catalogFolder = temp.filePath("my catalogs");
    QDir().mkpath(catalogFolder);
    const QString helpFile = "screws help.chm";
    QFile::copy(kProgramHelp, catalogFolder + "/" + helpFile);

    HelpLauncher launcher(QFileInfo(kViewer).path(), nullptr);
    launcher.ShowHelp();
    ASSERT_TRUE(launcher.IsHelpOpen());
    ASSERT_TRUE(QTest::qWaitFor([] { return HelpViewers().size() == 1; }, 10000));
    const pid_t programHelp = HelpViewers().front();
    launcher.ShowHelp();
    QTest::qWait(300);
    EXPECT_EQ(HelpViewers(), std::vector<pid_t>{programHelp});
    EXPECT_EQ(CommandLine(programHelp), QStringList({kViewer, kProgramHelp}));

    launcher.ShowCatalogHelp(catalogFolder, helpFile);
    launcher.ShowCatalogHelp(catalogFolder, helpFile);
    launcher.ShowCatalogHelp(catalogFolder, "../" + helpFile); // refused
    ASSERT_TRUE(QTest::qWaitFor([] { return HelpViewers().size() == 3; }, 10000));
    QTest::qWait(300);
    const std::vector<pid_t> viewers = HelpViewers();
    ASSERT_EQ(viewers.size(), 3u);
    for (pid_t viewer : viewers) {
        if (viewer != programHelp) {
            EXPECT_EQ(CommandLine(viewer), QStringList({kViewer, catalogFolder + "/" + helpFile}));
        }
    }
    // Let the windows come up with their engines' helper processes.
    QTest::qWait(3000);
    std::vector<pid_t> helpers;
    for (const ProcessEntry& process : ListProcesses()) {
        if (std::find(viewers.begin(), viewers.end(), process.parent) != viewers.end())
            helpers.push_back(process.pid);
    }

    // Shutdown: the program's help is asked to close, then every child is ended.
    launcher.CloseHelp();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Alive(programHelp); }, 15000));
    // The launcher learns of the end through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !launcher.IsHelpOpen(); }, 5000));
    KillChildProcesses(::getpid());
    for (pid_t viewer : viewers)
        EXPECT_FALSE(Alive(viewer)) << viewer;
    // Reaped, not left as zombies, once the launcher has seen them end.
    EXPECT_TRUE(QTest::qWaitFor([] { return GetProcessNames(::getpid()).empty(); }, 5000));
    // The viewers' own helper processes went with them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::none_of(helpers.begin(), helpers.end(), Alive); },
                                10000));
}

} // namespace
} // namespace zv
