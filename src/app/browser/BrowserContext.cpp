/*
 * Holds the one shared browser context as a direct child of the application object, counted and
 * finally deleted by Handle. The constructor sets up a private profile with both scheme handlers,
 * the request interceptor, the offline setup and the bridge script. Panes register a PaneLink and
 * get an id. Each page written to a pane gets a number from one counter shared by all panes, and
 * only the newest kKeptPages stay. Tokens are 1-based indexes into tokens_, standing either for a
 * catalog key with its object's lifetime or for one bare folder.
 */
#include "app/browser/BrowserContext.h"

#include "app/browser/PageAddress.h"
#include "app/browser/PageServer.h"
#include "app/offline/OfflineEngine.h"
#include "catalog/CExplorerPricelist.h"
#include "group/PathNames.h"
#include "platform/ReadScope.h"

#include <QCoreApplication>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

// Resources of a static library are only linked in when something refers to them.
static void InitBrowserResources() {
    Q_INIT_RESOURCE(browser);
}

namespace zv {
namespace {

// Neither pointer orders before the other only when both share one control block, that is, they
// come from the same owning object, even once it has expired.
bool SameObject(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

BrowserContext::Handle::Handle(BrowserContext* context) : context_(context) {
    // Copying is deleted, so the count matches the handles alive.
    ++context_->users_;
}

BrowserContext::Handle::~Handle() {
    if (--context_->users_ == 0)
        delete context_;
}

BrowserContext::Handle BrowserContext::Acquire() {
    QCoreApplication* application = QCoreApplication::instance();
    // Only direct children of the application are searched, so a second Acquire finds the context
    // the first one made.
    auto* context = application->findChild<BrowserContext*>(QString(), Qt::FindDirectChildrenOnly);
    if (context == nullptr)
        context = new BrowserContext(application);
    // Handle can be neither copied nor moved; returning it works through C++17's guaranteed copy
    // elision.
    return Handle(context);
}

BrowserContext::BrowserContext(QObject* parent) : QObject(parent) {
    InitBrowserResources();
    // A profile of our own, kept in memory: no cookies, cache or storage of catalog pages
    // outlive the run, and the default profile stays free for other uses.
    profile_ = new QWebEngineProfile(this);
    server_ = std::make_unique<PageServer>(*this);
    tbxHandler_ = std::make_unique<RefusingHandler>();
    guard_ = std::make_unique<RequestGuard>();
    profile_->installUrlSchemeHandler(PageAddress::kScheme, server_.get());
    profile_->installUrlSchemeHandler(PageAddress::kTbxScheme, tbxHandler_.get());
    profile_->setUrlRequestInterceptor(guard_.get());
    MakeProfileOffline(*profile_);

    // Read from the compiled resources that InitBrowserResources links in.
    QFile source(QStringLiteral(":/zv/browser/bridge.js"));
    source.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setName(QStringLiteral("zavizedu-bridge"));
    script.setSourceCode(QString::fromUtf8(source.readAll()));
    // The script runs before the page's own scripts, in every frame, sharing the page's JavaScript
    // globals.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    profile_->scripts()->insert(script);
}

BrowserContext::~BrowserContext() {
    // The profile goes first: it still refers to the handlers.
    delete profile_;
}

void BrowserContext::HoldDocuments(bool hold) {
    held_ = hold;
    // Requests the server kept waiting while documents were held are answered now.
    if (!hold)
        server_->AnswerWaiting();
}

int BrowserContext::AddPane(PaneLink* link) {
    // nextPane_ only grows, so a removed pane's id is never handed out again.
    const int id = nextPane_++;
    panes_[id] = link;
    return id;
}

void BrowserContext::RemovePane(int pane) {
    panes_.erase(pane);
}

BrowserContext::PaneLink* BrowserContext::Pane(int pane) const {
    auto found = panes_.find(pane);
    return found == panes_.end() ? nullptr : found->second;
}

quint64 BrowserContext::AddPage(PaneLink& link, int token, QByteArray html) {
    const quint64 number = nextPage_++;
    link.pages.push_back({number, token, std::move(html)});
    // A few earlier pages stay, for reloading.
    while (link.pages.size() > kKeptPages)
        link.pages.pop_front();
    return number;
}

const QByteArray* BrowserContext::FindPage(const PaneLink& link, quint64 number, int token) const {
    // Token 0 marks a page of no catalog; any other token must resolve to a still-open catalog.
    if (token != 0 && Catalog(token, link.resolver) == nullptr)
        return nullptr; // closed: its pages went with it
    for (const KeptPage& page : link.pages) {
        if (page.number == number)
            return page.token == token ? &page.html : nullptr;
    }
    return nullptr;
}

int BrowserContext::CatalogToken(const CExplorerPricelist& catalog) {
    const std::weak_ptr<const void> lifetime = catalog.Lifetime();
    auto found = tokenByKey_.find(catalog.Key());
    if (found != tokenByKey_.end()) {
        // A known key is reused only for the very same catalog object. If catalog A with key k had
        // token 3 and was reopened as B, B gets a new token and the key now maps to it, while
        // Catalog returns null for token 3.
        const TokenEntry& entry = tokens_[static_cast<size_t>(found->second) - 1];
        if (SameObject(entry.lifetime, lifetime))
            return found->second;
    }
    tokens_.push_back({catalog.Key(), lifetime, {}});
    const int token = static_cast<int>(tokens_.size());
    tokenByKey_[catalog.Key()] = token;
    return token;
}

int BrowserContext::TokenForFile(const std::string& path, const CExplorerPricelist* catalog) {
    if (catalog != nullptr)
        return ScopedFile(path, catalog->ReadableFolders()) ? CatalogToken(*catalog) : -1;
    const std::string folder = DirectoryOfPath(path);
    // Folder tokens are shared per folder; entries with a key belong to catalogs and are skipped.
    for (size_t index = 0; index < tokens_.size(); ++index) {
        if (tokens_[index].key.empty() && tokens_[index].folder == folder)
            return static_cast<int>(index + 1);
    }
    tokens_.push_back({{}, {}, folder});
    return static_cast<int>(tokens_.size());
}

CExplorerPricelist* BrowserContext::Catalog(int token, const CatalogResolver& resolver) const {
    // Rejects 0, -1 and numbers past the table, and works only with a resolver.
    if (token <= 0 || static_cast<size_t>(token) > tokens_.size() || !resolver)
        return nullptr;
    const TokenEntry& entry = tokens_[static_cast<size_t>(token) - 1];
    if (entry.key.empty() || entry.lifetime.expired())
        return nullptr;
    CExplorerPricelist* catalog = resolver(entry.key);
    if (catalog == nullptr)
        return nullptr;
    // The key may have gone to a catalog opened since; that one has tokens of its own.
    return SameObject(entry.lifetime, catalog->Lifetime()) ? catalog : nullptr;
}

std::vector<std::string> BrowserContext::Roots(int token, const CatalogResolver& resolver) const {
    if (token <= 0 || static_cast<size_t>(token) > tokens_.size())
        return {};
    const TokenEntry& entry = tokens_[static_cast<size_t>(token) - 1];
    // A folder token needs no resolver: its one folder is the whole answer.
    if (entry.key.empty())
        return {entry.folder};
    const CExplorerPricelist* catalog = Catalog(token, resolver);
    if (catalog == nullptr)
        return {}; // closed since: its files are gone or no longer the pages' business
    return catalog->ReadableFolders();
}

} // namespace zv
