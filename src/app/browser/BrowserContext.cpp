#include "app/browser/BrowserContext.h"

#include "app/browser/PageAddress.h"
#include "app/browser/PageServer.h"
#include "app/browser/SupportFiles.h"
#include "catalog/CExplorerPricelist.h"
#include "group/PathNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

// Resources of a static library are only linked in when something refers to them.
static void InitBrowserResources() {
    Q_INIT_RESOURCE(browser);
}

namespace zv {

BrowserContext::Handle::Handle(BrowserContext* context) : context_(context) {
    ++context_->users_;
}

BrowserContext::Handle::~Handle() {
    if (--context_->users_ == 0)
        delete context_;
}

BrowserContext::Handle BrowserContext::Acquire() {
    QCoreApplication* application = QCoreApplication::instance();
    auto* context = application->findChild<BrowserContext*>(QString(), Qt::FindDirectChildrenOnly);
    if (context == nullptr)
        context = new BrowserContext(application);
    return Handle(context);
}

BrowserContext::BrowserContext(QObject* parent) : QObject(parent) {
    InitBrowserResources();
    // A profile of our own, kept in memory: no cookies, cache or storage of catalog pages
    // outlive the run, and the default profile stays free for other uses.
    profile_ = new QWebEngineProfile(this);
    server_ = std::make_unique<PageServer>(*this);
    tbxHandler_ = std::make_unique<RefusingHandler>();
    redirector_ = std::make_unique<FileRedirector>();
    profile_->installUrlSchemeHandler(PageAddress::kScheme, server_.get());
    profile_->installUrlSchemeHandler(PageAddress::kTbxScheme, tbxHandler_.get());
    profile_->setUrlRequestInterceptor(redirector_.get());

    QFile source(QStringLiteral(":/zv/browser/bridge.js"));
    source.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setName(QStringLiteral("zavizedu-bridge"));
    script.setSourceCode(QString::fromUtf8(source.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    profile_->scripts()->insert(script);
}

BrowserContext::~BrowserContext() {
    // The profile goes first: it still refers to the handlers.
    delete profile_;
}

int BrowserContext::AddPane(PaneLink* link) {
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

quint64 BrowserContext::AddPage(PaneLink& link, QByteArray html) {
    const quint64 number = nextPage_++;
    link.pages.emplace_back(number, std::move(html));
    // A few earlier pages stay, for going back and reloading.
    while (link.pages.size() > kKeptPages)
        link.pages.pop_front();
    return number;
}

const QByteArray* BrowserContext::FindPage(const PaneLink& link, quint64 number) const {
    for (const auto& [pageNumber, html] : link.pages) {
        if (pageNumber == number)
            return &html;
    }
    return nullptr;
}

int BrowserContext::CatalogToken(const std::string& key) {
    if (key.empty())
        return 0;
    auto found = tokenByKey_.find(key);
    if (found != tokenByKey_.end())
        return found->second;
    tokens_.push_back({key, {}});
    const int token = static_cast<int>(tokens_.size());
    tokenByKey_.emplace(key, token);
    return token;
}

int BrowserContext::TokenForFile(const std::string& path, const CatalogResolver& resolver) {
    // The newest catalogs first: the file most likely belongs to the one just shown.
    for (size_t index = tokens_.size(); index > 0; --index) {
        const int token = static_cast<int>(index);
        if (tokens_[index - 1].key.empty())
            continue;
        if (AllowedFile(path, Roots(token, resolver)))
            return token;
    }
    const std::string folder = DirectoryOfPath(path);
    for (size_t index = 0; index < tokens_.size(); ++index) {
        if (tokens_[index].key.empty() && tokens_[index].folder == folder)
            return static_cast<int>(index + 1);
    }
    tokens_.push_back({{}, folder});
    return static_cast<int>(tokens_.size());
}

CExplorerPricelist* BrowserContext::Catalog(int token, const CatalogResolver& resolver) const {
    if (token <= 0 || static_cast<size_t>(token) > tokens_.size() || !resolver)
        return nullptr;
    const TokenEntry& entry = tokens_[static_cast<size_t>(token) - 1];
    return entry.key.empty() ? nullptr : resolver(entry.key);
}

std::vector<std::string> BrowserContext::Roots(int token, const CatalogResolver& resolver) const {
    if (token <= 0 || static_cast<size_t>(token) > tokens_.size())
        return {};
    const TokenEntry& entry = tokens_[static_cast<size_t>(token) - 1];
    if (entry.key.empty())
        return {entry.folder};
    const CExplorerPricelist* catalog = Catalog(token, resolver);
    if (catalog == nullptr)
        return {}; // closed since: its files are gone or no longer the pages' business
    std::string folder = DirectoryOfPath(catalog->Path());
    if (folder.empty())
        folder = "."; // a catalog named without a folder lies in the current one
    return {catalog->SupportDir(), folder};
}

} // namespace zv
