#include "app/browser/BrowserPane.h"

#include "app/browser/BrowserContext.h"
#include "app/browser/PageAddress.h"
#include "app/browser/PagePrinter.h"
#include "app/browser/PanePage.h"
#include "app/offline/OfflineEngine.h"
#include "app/offline/UserGesture.h"
#include "catalog/CExplorerPricelist.h"
#include "view/PageText.h"

#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineUrlScheme>

#include <vector>

namespace zv {
namespace {

const QUrl kDefaultPage(QStringLiteral("qrc:/zv/browser/default.html"));

// The engine hands a served page to the renderer in small pieces and a shown page is laid out
// again after each piece: a page of some megabytes then takes many times as long as its
// parsing. Pages above this size are loaded while the page counts as hidden.
constexpr size_t kLargePage = 512 * 1024;

// Reads the title and the meta elements of the page in one go.
const QString kPageFactsQuery = QStringLiteral(
    "[document.title, Array.from(document.getElementsByTagName('meta'), m => m.outerHTML)]");

void RegisterScheme(const char* name, QWebEngineUrlScheme::Syntax syntax,
                    QWebEngineUrlScheme::Flags flags) {
    if (!QWebEngineUrlScheme::schemeByName(name).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(name);
    scheme.setSyntax(syntax);
    scheme.setFlags(flags);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// The text of the first title element of a page's markup, as written.
QString TitleOfMarkup(const std::string& html) {
    const QString text = QString::fromStdString(html);
    const qsizetype start = text.indexOf(QLatin1String("<title"), 0, Qt::CaseInsensitive);
    const qsizetype open = start < 0 ? -1 : text.indexOf(QLatin1Char('>'), start);
    const qsizetype close =
        open < 0 ? -1 : text.indexOf(QLatin1String("</title"), open, Qt::CaseInsensitive);
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1).trimmed();
}

// `text` as a script string literal (JSON's string syntax is a subset of the script's).
QString ScriptLiteral(const std::string& text) {
    const QByteArray json =
        QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

struct BrowserPane::Impl {
    BrowserContext::Handle context = BrowserContext::Acquire();
    BrowserContext::PaneLink link;
    int paneId = 0;
    PanePage* page = nullptr;
    // A load this pane started has not ended yet (the engine may not report it started).
    bool awaiting = false;
    // Scripts for the page being loaded, run when it has loaded.
    std::vector<QString> queued;
    std::vector<std::string> meta;
    QString title;
    // The page was hidden for the load of a large page.
    bool hiddenForLoad = false;
    // Counts ended loads, so that an answer about an earlier page is not taken for this one.
    quint64 loads = 0;
    std::unique_ptr<QPrinter> printer;
    // This pane's connections to its page (the view has its own, which must stay).
    std::vector<QMetaObject::Connection> pageConnections;
    QList<QAction*> menuActions;
};

void BrowserPane::RegisterSchemes() {
    PrepareOfflineEngine();
    // LocalAccessAllowed lets pages ask for file: addresses at all; those requests are sent
    // back to this scheme, where only the catalog's folders are served.
    RegisterScheme(PageAddress::kScheme, QWebEngineUrlScheme::Syntax::Host,
                   QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                       QWebEngineUrlScheme::CorsEnabled);
    // Path syntax keeps the address text as written; host syntax would reject or fold it.
    RegisterScheme(PageAddress::kTbxScheme, QWebEngineUrlScheme::Syntax::Path, {});
}

BrowserPane::BrowserPane(const QString& name, CatalogResolver resolver, QWidget* parent)
    : QWebEngineView(parent), impl_(std::make_unique<Impl>()) {
    setObjectName(name);
    impl_->link.resolver = std::move(resolver);
    // The command runs from the event loop, once the page's request has been answered.
    impl_->link.follow = [this](const QString& url) {
        QMetaObject::invokeMethod(
            this, [this, url] { emit tbxLinkFollowed(url); }, Qt::QueuedConnection);
    };
    impl_->paneId = impl_->context->AddPane(&impl_->link);
    impl_->page = new PanePage(impl_->context->Profile(), *new UserGesture(this), this);
    setPage(impl_->page);
    impl_->pageConnections.push_back(connect(impl_->page, &QWebEnginePage::loadingChanged, this,
                                             [this](const QWebEngineLoadingInfo& info) {
                                                 if (info.status() !=
                                                     QWebEngineLoadingInfo::LoadStartedStatus)
                                                     LoadEnded(info);
                                             }));
    impl_->pageConnections.push_back(
        connect(impl_->page, &QWebEnginePage::titleChanged, this, [this] {
            if (!Loading())
                ReadPageFacts(impl_->page->url());
        }));
}

BrowserPane::~BrowserPane() {
    impl_->context->RemovePane(impl_->paneId);
    // The page before the profile it belongs to (the context may go with this pane), and
    // without telling this half-destroyed pane about loads it abandons.
    for (const QMetaObject::Connection& connection : impl_->pageConnections)
        disconnect(connection);
    delete impl_->page;
    impl_->page = nullptr;
}

void BrowserPane::Write(const std::string& html, CExplorerPricelist* catalog) {
    const int token = catalog != nullptr ? impl_->context->CatalogToken(*catalog) : 0;
    const quint64 number =
        impl_->context->AddPage(impl_->link, token, QByteArray::fromStdString(html));
    // What the page says about itself is known from its text before it has loaded.
    impl_->meta = MetaTags(html);
    impl_->title = TitleOfMarkup(html);
    StartLoad(PageAddress::PageUrl(impl_->paneId, token, number));
    if (html.size() > kLargePage && impl_->page->isVisible()) {
        impl_->page->setVisible(false);
        impl_->hiddenForLoad = true;
    }
}

void BrowserPane::Navigate(const std::string& url, CExplorerPricelist* catalog) {
    const QString text = QString::fromStdString(url).trimmed();
    // The engine would replace the page by an empty one for an address it cannot load.
    if (text.startsWith(QLatin1String("tbx:"), Qt::CaseInsensitive))
        return;
    QString path;
    if (text.startsWith(QLatin1Char('/')))
        path = text;
    else if (const QUrl address(text); address.isLocalFile())
        path = address.toLocalFile();
    impl_->meta.clear();
    impl_->title.clear();
    if (path.isEmpty()) {
        StartLoad(QUrl(text));
        return;
    }
    // A file of a catalog is shown under that catalog's address, so that what it refers to
    // (relative or by path) loads by the same folder rules as on a written page; a file the
    // catalog may not read is not shown at all.
    const int token = impl_->context->TokenForFile(path.toStdString(), catalog);
    if (token < 0)
        return;
    StartLoad(PageAddress::FileUrl(impl_->paneId, token, path));
}

void BrowserPane::NavigateDefault() {
    impl_->meta.clear();
    impl_->title.clear();
    StartLoad(kDefaultPage);
}

bool BrowserPane::Loading() const {
    return impl_->awaiting || impl_->page->isLoading();
}

void BrowserPane::RunScript(const std::string& code) {
    const QString script = QString::fromStdString(code);
    // A script run now would meet the page being replaced, not the one it was meant for.
    if (Loading())
        impl_->queued.push_back(script);
    else
        impl_->page->runJavaScript(script, QWebEngineScript::MainWorld);
}

std::vector<std::string> BrowserPane::MetaElements() const {
    return impl_->meta;
}

std::string BrowserPane::Title() const {
    return impl_->title.toStdString();
}

void BrowserPane::CallTbxOpen(const std::string& xml) {
    RunScript(
        "(function () { if (typeof tbxOpen !== 'function' || "
        "typeof window.__zvXmlDocument !== 'function') return; tbxOpen(window.__zvXmlDocument(" +
        ScriptLiteral(xml).toStdString() + ")); })();");
}

void BrowserPane::HoldDocuments(bool hold) {
    impl_->context->HoldDocuments(hold);
}

void BrowserPane::CopySelection() {
    page()->triggerAction(QWebEnginePage::Copy);
}

void BrowserPane::Print(const std::string& header, const std::string& footer) {
    if (impl_->printer)
        return; // one print at a time
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintTo(std::move(printer), header, footer);
}

void BrowserPane::PrintTo(std::unique_ptr<QPrinter> printer, const std::string& header,
                          const std::string& footer) {
    if (impl_->printer || !printer) {
        emit printFinished(false);
        return;
    }
    const QPageLayout layout = ContentLayout(*printer);
    impl_->printer = std::move(printer);
    const QString headerText = QString::fromStdString(header);
    const QString footerText = QString::fromStdString(footer);
    QPointer<BrowserPane> self(this);
    impl_->page->printToPdf(
        [self, headerText, footerText](const QByteArray& pdf) {
            if (!self)
                return;
            std::unique_ptr<QPrinter> printer = std::move(self->impl_->printer);
            const bool ok = !pdf.isEmpty() && PrintPdfPages(pdf, *printer, headerText, footerText);
            printer.reset();
            emit self->printFinished(ok);
        },
        layout);
}

void BrowserPane::StartLoad(const QUrl& url) {
    // Scripts queued for a page that is now being replaced belong to no page any more, and
    // so does the beginning of a payload it never finished sending.
    impl_->queued.clear();
    impl_->link.partialPayload.clear();
    impl_->awaiting = true;
    impl_->page->load(url);
}

void BrowserPane::SetMenuActions(QList<QAction*> actions) {
    impl_->menuActions = std::move(actions);
}

void BrowserPane::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // What would move this page by itself, open other windows or save files is not offered.
    for (QWebEnginePage::WebAction action :
         {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload,
          QWebEnginePage::ReloadAndBypassCache, QWebEnginePage::Stop, QWebEnginePage::ViewSource,
          QWebEnginePage::SavePage, QWebEnginePage::OpenLinkInThisWindow,
          QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
          QWebEnginePage::OpenLinkInNewBackgroundTab, QWebEnginePage::DownloadLinkToDisk,
          QWebEnginePage::DownloadImageToDisk, QWebEnginePage::DownloadMediaToDisk,
          QWebEnginePage::InspectElement})
        menu->removeAction(page()->action(action));
    if (!impl_->menuActions.isEmpty()) {
        QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
        menu->insertActions(first, impl_->menuActions);
        if (first != nullptr)
            menu->insertSeparator(first);
    }
    // Separators left at either end or side by side by the removals.
    QAction* previous = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() && (previous == nullptr || previous->isSeparator()))
            menu->removeAction(action);
        else
            previous = action;
    }
    if (previous != nullptr && previous->isSeparator())
        menu->removeAction(previous);
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(event->globalPos());
}

void BrowserPane::LoadEnded(const QWebEngineLoadingInfo& info) {
    // The engine reports one end for a load that replaced another one still loading, so
    // the next end is always that of the page asked for last.
    impl_->awaiting = false;
    ++impl_->loads;
    if (impl_->hiddenForLoad) {
        impl_->hiddenForLoad = false;
        impl_->page->setVisible(isVisible());
    }
    const std::vector<QString> scripts = std::move(impl_->queued);
    impl_->queued.clear();
    for (const QString& script : scripts)
        impl_->page->runJavaScript(script, QWebEngineScript::MainWorld);
    ReadPageFacts(info.url());
    emit pageLoaded(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
}

void BrowserPane::ReadPageFacts(const QUrl& url) {
    // A written page's meta elements are those of its text as written.
    bool written = false;
    if (const auto target = PageAddress::Parse(url);
        target && target->kind == PageAddress::Kind::Page && target->pane == impl_->paneId) {
        if (const QByteArray* html =
                impl_->context->FindPage(impl_->link, target->page, target->catalog)) {
            impl_->meta = MetaTags(html->toStdString());
            written = true;
        }
    }
    const quint64 load = impl_->loads;
    QPointer<BrowserPane> self(this);
    impl_->page->runJavaScript(kPageFactsQuery, QWebEngineScript::ApplicationWorld,
                               [self, load, written](const QVariant& result) {
                                   if (!self || self->impl_->loads != load || self->Loading())
                                       return;
                                   const QVariantList facts = result.toList();
                                   if (facts.size() != 2)
                                       return;
                                   self->impl_->title = facts[0].toString();
                                   if (!written) {
                                       self->impl_->meta.clear();
                                       for (const QVariant& markup : facts[1].toList())
                                           self->impl_->meta.push_back(
                                               markup.toString().toStdString());
                                   }
                               });
}

} // namespace zv
