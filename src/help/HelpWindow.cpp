#include "help/HelpWindow.h"

#include "help/ChmArchive.h"
#include "help/HelpFolder.h"
#include "help/HelpOffline.h"
#include "help/HelpPage.h"
#include "help/HelpPanes.h"
#include "help/HelpScheme.h"
#include "help/Sitemap.h"
#include "app/offline/UserGesture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSplitter>
#include <QStringDecoder>
#include <QToolBar>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <libxml/parser.h>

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

// The table of contents or the index in entry `file`; a file too large is refused unread.
Sitemap ReadSitemapEntry(HelpSource& source, const std::string& file) {
    const std::optional<size_t> size = source.Size(file);
    if (size && *size > kLargestSitemap) {
        Sitemap refused;
        refused.tooLarge = true;
        return refused;
    }
    return ReadSitemap(source.Read(file).value_or(std::string()), source.Encoding());
}

} // namespace

HelpWindow::HelpWindow(const QString& file, QWidget* parent) : QMainWindow(parent) {
    probe_ = qEnvironmentVariable("ZAVIZEDU_EXIT_WHEN_LOADED") == QLatin1String("1");
    fileName_ = QFileInfo(file).fileName();
    // Contents, index and search read with libxml2, the search on a thread of its own.
    xmlInitParser();
    // A profile of our own kept in memory: nothing of a help file outlives the window.
    profile_ = new QWebEngineProfile(this);
    MakeOffline(*profile_);
    splitter_ = new QSplitter(this);
    panes_ = new HelpPanes(splitter_);
    view_ = new QWebEngineView(splitter_);
    auto* gesture = new UserGesture(view_);
    view_->setPage(new HelpPage(profile_, *gesture, view_));
    splitter_->addWidget(panes_);
    splitter_->addWidget(view_);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({260, 640});
    setCentralWidget(splitter_);

    QToolBar* bar = addToolBar(tr("Navigation"));
    bar->setMovable(false);
    QAction* back = view_->pageAction(QWebEnginePage::Back);
    QAction* forward = view_->pageAction(QWebEnginePage::Forward);
    // In the toolbar the keys work wherever the focus is in the window.
    back->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_Back)});
    forward->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::Key_Forward)});
    bar->addAction(back);
    bar->addAction(forward);
    bar->addAction(tr("Home"), this, [this] {
        if (home_.isValid())
            view_->load(home_);
    });

    connect(view_, &QWebEngineView::titleChanged, this, &HelpWindow::UpdateTitle);
    connect(panes_, &HelpPanes::PageRequested, view_,
            [this](const QUrl& url) { view_->load(url); });
    connect(view_, &QWebEngineView::urlChanged, panes_, &HelpPanes::ShowPage);
    // The mouse's back and forward buttons, over the page or the panes.
    qApp->installEventFilter(this);
    if (probe_) {
        connect(view_, &QWebEngineView::loadFinished, this, &HelpWindow::Probe,
                Qt::SingleShotConnection);
    }
    resize(900, 700);
    Open(file);
}

HelpWindow::~HelpWindow() {
    qApp->removeEventFilter(this);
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
    // A sitemap without entries gets no tab; one refused says so in its tab.
    if (const std::string entry = source->ContentsFile(); !entry.empty()) {
        const Sitemap contents = ReadSitemapEntry(*source, entry);
        if (!contents.entries.empty() || contents.tooLarge)
            panes_->SetContents(contents, entry);
    }
    if (const std::string entry = source->IndexFile(); !entry.empty()) {
        const Sitemap index = ReadSitemapEntry(*source, entry);
        if (!index.entries.empty() || index.tooLarge)
            panes_->SetIndex(index, entry);
    }
    if (dynamic_cast<ChmArchive*>(source.get()) != nullptr)
        panes_->SetSearch(file);
    panes_->setVisible(panes_->count() > 0);
    ownTitle_ = DecodeTitle(source->Title());
    home_ = HelpScheme::Address(source->StartPage());
    scheme_ = new HelpScheme(std::move(source), this);
    profile_->installUrlSchemeHandler(HelpScheme::kName, scheme_);
    UpdateTitle();
    view_->load(home_);
}

void HelpWindow::BringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QMainWindow::eventFilter(watched, event);
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    if (button != Qt::BackButton && button != Qt::ForwardButton)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    // Acted on when pressed; the release is kept from the page too, which would go a second
    // step otherwise.
    if (type == QEvent::MouseButtonPress)
        view_->triggerPageAction(button == Qt::BackButton ? QWebEnginePage::Back
                                                          : QWebEnginePage::Forward);
    return true;
}

void HelpWindow::ShowMessage(const QString& text) {
    panes_->hide();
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
