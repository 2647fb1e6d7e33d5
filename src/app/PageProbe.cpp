#include "app/PageProbe.h"

#include "app/AppSettings.h"
#include "app/browser/BrowserPane.h"
#include "app/frmMain.h"
#include "catalog/CExplorerPricelist.h"
#include "group/CExplorerPricelists.h"
#include "platform/PrivateTempDir.h"
#include "window/MainWindow.h"
#include "window/TreeNavigation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace zv {
namespace {

// The key of the page being probed, and the handler messages went to before: the probe
// hears the pane's log for the length of its run only.
QString gProbedKey;
QtMessageHandler gPrevious = nullptr;

// How long a page may take to load, and how long its scripts run after it has.
constexpr int kLoadMs = 20000;
constexpr int kSettleMs = 500;
// How often the probe looks for a dialog to close.
constexpr int kDialogCheckMs = 100;

void Print(const QString& kind, const QString& text) {
    const QJsonObject line{{"key", gProbedKey}, {"kind", kind}, {"text", text}};
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

void Listen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString category = QString::fromUtf8(context.category ? context.category : "");
    if (category == "zavizedu.browser.script" && message.startsWith("error "))
        Print("script", message.mid(6));
    else if (category == "zavizedu.browser.refused")
        Print("request", message);
    else if (gPrevious != nullptr)
        gPrevious(type, context, message);
}

// Nobody answers a dialog in a probe: a page's alert or confirm, or a box of the window,
// would stop it for good. Each is reported and closed as it comes up.
void CloseDialogs() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr)
        return;
    QString text = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        text = box->text();
    Print("dialog", text);
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

void Wait(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

void PrepareProbeLogging() {
    QLoggingCategory::setFilterRules("zavizedu.browser.script.debug=true\n"
                                     "zavizedu.browser.refused.info=true");
}

int ProbePages(QApplication& app) {
    const QStringList arguments = app.arguments();
    const int at = arguments.indexOf("--probe-pages");
    if (at < 0 || at + 1 >= arguments.size()) {
        std::fprintf(stderr, "zavizedu: --probe-pages needs a catalog\n");
        return 2;
    }
    try {
        AppSettings settings;
        PrivateTempDir tempDir;
        frmMain main(settings, tempDir.Path());
        main.show();
        QTimer dialogs;
        QObject::connect(&dialogs, &QTimer::timeout, &CloseDialogs);
        dialogs.start(kDialogCheckMs);
        gPrevious = qInstallMessageHandler(Listen);
        MainWindow& window = main.Logic();
        const std::string path = QFileInfo(arguments[at + 1]).absoluteFilePath().toStdString();
        window.AddFile(path, true);
        Wait(kSettleMs);
        CExplorerPricelist* catalog = window.CurrentCatalog();
        if (catalog == nullptr) {
            qInstallMessageHandler(gPrevious);
            std::fprintf(stderr, "zavizedu: the catalog did not open\n");
            return 1;
        }
        for (int key = at + 2; key < arguments.size(); ++key) {
            gProbedKey = arguments[key];
            window.Navigation().SyncTree(*catalog, catalog->Key() + arguments[key].toStdString(),
                                         "");
            QElapsedTimer loading;
            loading.start();
            Wait(50);
            while (main.Detail().Loading() && loading.elapsed() < kLoadMs)
                Wait(50);
            Wait(kSettleMs);
        }
        gProbedKey.clear();
        qInstallMessageHandler(gPrevious);
        return 0;
    } catch (const std::exception& e) {
        qInstallMessageHandler(gPrevious);
        std::fprintf(stderr, "zavizedu: %s\n", e.what());
        return 1;
    }
}

} // namespace zv
