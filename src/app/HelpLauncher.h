#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QProcess;

namespace zv {

// Starts the help windows: the program's own help and catalogs' help files, each shown by
// zavizedu-help from the program's folder. The viewers stay direct children of this process
// (so that ending the children at shutdown finds them) and are reaped when they end.
class HelpLauncher : public QObject {
    Q_OBJECT

  public:
    // `programFolder` holds zavizedu-help and, normally, "ORX Zavizedu.chm"; by default the
    // folder of the running program.
    explicit HelpLauncher(QObject* parent = nullptr);
    HelpLauncher(const QString& programFolder, QObject* parent);
    ~HelpLauncher() override;

    // Opens the program's help, or asks the window started for it, while still open, to come
    // to the front (a line "raise" on its standard input, a pipe from this process).
    void ShowHelp();
    // Whether the program's help window started by ShowHelp is still running.
    bool IsHelpOpen() const;
    // Asks the program's help window to close; errors are ignored.
    void CloseHelp();
    // Opens a catalog's help file in a new window on every call. `helpFile` is relative to
    // `catalogFolder` ("\" read as "/"); a name that leads out of the folder opens nothing.
    void ShowCatalogHelp(const QString& catalogFolder, const QString& helpFile);

    // The file ShowCatalogHelp opens, or an empty text when the name leads out of the folder.
    static QString CatalogHelpPath(const QString& catalogFolder, const QString& helpFile);
    // The program's help file.
    QString ProgramHelpPath() const;

  private:
    // `raisable`: the viewer gets a pipe as its standard input for requests to come forward.
    QProcess* Start(const QString& file, bool raisable);

    QString programFolder_;
    QPointer<QProcess> programHelp_;
};

} // namespace zv
