#include "app/help/HelpWindow.h"

#include "app/help/ChmArchive.h"
#include "app/help/HelpFolder.h"
#include "app/help/HelpOffline.h"
#include "app/help/HelpPage.h"
#include "app/help/HelpScheme.h"
#include "app/offline/UserGesture.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QToolBar>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

namespace zv {
namespace {

// Help files name their title in UTF-8 or, when older, in a Windows code page.
QString DecodeTitle(const std::string& text) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(QByteArray::fromStdString(text));
    if (!utf8.hasError())
        return decoded;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Reads the title, address, the start of the text, whether a style sheet took effect and
// how many pictures came out whole.
const QString kFactsQuery = QStringLiteral(
    "JSON.stringify({title: document.title, url: location.href,"
    " text: (document.body ? document.body.innerText : '').slice(0, 2000),"
    " styled: Array.from(document.styleSheets).some(s => {"
    "   try { return s.cssRules.length > 0; } catch (e) { return false; } }),"
    " images: Array.from(document.images).filter(i => i.complete && i.naturalWidth > 0).length})");

} // namespace

HelpWindow::HelpWindow(const QString& file, QWidget* parent) : QMainWindow(parent) {
    probe_ = qEnvironmentVariable("ZAVIZEDU_EXIT_WHEN_LOADED") == QLatin1String("1");
    fileName_ = QFileInfo(file).fileName();
    // A profile of our own kept in memory: nothing of a help file outlives the window.
    profile_ = new QWebEngineProfile(this);
    MakeOffline(*profile_);
    view_ = new QWebEngineView(this);
    auto* gesture = new UserGesture(view_);
    view_->setPage(new HelpPage(profile_, *gesture, view_));
    setCentralWidget(view_);

    QToolBar* bar = addToolBar(tr("Navigation"));
    bar->setMovable(false);
    bar->addAction(view_->pageAction(QWebEnginePage::Back));
    bar->addAction(view_->pageAction(QWebEnginePage::Forward));
    bar->addAction(tr("Home"), this, [this] {
        if (home_.isValid())
            view_->load(home_);
    });

    connect(view_, &QWebEngineView::titleChanged, this, &HelpWindow::UpdateTitle);
    if (probe_) {
        connect(view_, &QWebEngineView::loadFinished, this, &HelpWindow::Probe,
                Qt::SingleShotConnection);
    }
    resize(900, 700);
    Open(file);
}

HelpWindow::~HelpWindow() {
    // The page must go before its profile.
    delete view_;
    delete profile_;
}

void HelpWindow::Open(const QString& file) {
    const std::string path = QFile::encodeName(file).toStdString();
    const QString suffix = QFileInfo(file).suffix().toLower();
    std::string error;
    std::unique_ptr<HelpSource> source;
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        source = HelpFolder::Open(path, error);
    else
        source = ChmArchive::Open(path, error);
    if (!source) {
        ShowMessage(tr("The help file \"%1\" cannot be shown. %2")
                        .arg(file, QString::fromStdString(error)));
        return;
    }
    ownTitle_ = DecodeTitle(source->Title());
    home_ = HelpScheme::Address(source->StartPage());
    scheme_ = new HelpScheme(std::move(source), this);
    profile_->installUrlSchemeHandler(HelpScheme::kName, scheme_);
    UpdateTitle();
    view_->load(home_);
}

void HelpWindow::ShowMessage(const QString& text) {
    setWindowTitle(fileName_.isEmpty() ? tr("Help") : fileName_);
    view_->setHtml(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                  "<title></title></head><body style=\"font-family: sans-serif; "
                                  "margin: 2em\"><p>%1</p></body></html>")
                       .arg(text.toHtmlEscaped()));
}

void HelpWindow::UpdateTitle() {
    if (!home_.isValid())
        return; // a message is shown; its title stays
    if (!ownTitle_.isEmpty()) {
        setWindowTitle(ownTitle_);
        return;
    }
    // Without a title of its own the engine reports the address; the file's name reads better.
    const QString title = view_->title();
    const bool named = !title.isEmpty() && title != view_->url().toString() &&
                       !view_->url().toString().endsWith(title);
    setWindowTitle(named ? title : fileName_);
}

void HelpWindow::Probe() {
    view_->page()->runJavaScript(kFactsQuery, [this](const QVariant& facts) {
        UpdateTitle();
        std::printf("window title: %s\npage: %s\n", windowTitle().toUtf8().constData(),
                    facts.toString().toUtf8().constData());
        std::fflush(stdout);
        close();
        QApplication::quit();
    });
}

} // namespace zv
