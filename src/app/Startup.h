#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QApplication;
class QLockFile;

namespace zv {

// The folder for the one-viewer-per-user lock, never one that another user can write to:
// `runtime` (the user's runtime directory) when it is a real directory of this user that no
// one else may write to; else the first of `privateDirs` that is, or can be made, a private
// directory: made with mode 0700 and then found to be a real directory (not a link) of this
// user with exactly that mode. Empty when none of them will do.
QString InstanceLockFolder(const QString& runtime, const QStringList& privateDirs);

struct InstanceLock {
    bool otherRunning = false;       // another viewer of this user holds the lock
    std::unique_ptr<QLockFile> lock; // held for the life of the run; null without a folder
    QString folder;                  // the user's own folder that holds it; empty: none
};

// Takes the lock in the folder InstanceLockFolder picks from the runtime directory, a private
// directory in the temporary location and one in the configuration folder.
InstanceLock TakeInstanceLock();

// Start-up: the version setting, the private temporary directory, the one-instance check,
// the splash, the main window, and the path named on the command line. Returns the exit
// status once the main window has closed.
int Main(QApplication& app);
// Answers a command line of "--help" or "--version" alone on standard output, before any
// window exists; null for any other command line, which names a file to open.
std::optional<int> AnswerInfoOption(int argc, char** argv);

} // namespace zv
