#pragma once

#include "app/browser/BrowserPane.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWebEngineProfile;

namespace zv {

class PageServer;
class RefusingHandler;
class RequestGuard;

// What the program's panes share: one web profile with the page scheme's handler, the
// injected page script and the file request redirector installed once; the panes that pages
// are served for; and the tokens that stand for catalogs in page addresses. It belongs to the
// application object and lives while at least one pane holds it.
class BrowserContext : public QObject {
    Q_OBJECT

  public:
    using CatalogResolver = BrowserPane::CatalogResolver;

    // A page written to a pane, kept for the engine to load (and reload).
    struct KeptPage {
        quint64 number = 0;
        int token = 0; // of the catalog whose page it is, 0 for none
        QByteArray html;
    };

    // One pane as the page server sees it.
    struct PaneLink {
        CatalogResolver resolver;
        // A TBX address the pane's page followed, exactly as written.
        std::function<void(const QString&)> follow;
        // The pages written last, newest at the back.
        std::deque<KeptPage> pages;
        // The beginning of a payload sent in pieces.
        QByteArray partialPayload;
    };

    // Keeps the context alive while held; the last handle deletes it.
    class Handle {
      public:
        explicit Handle(BrowserContext* context);
        ~Handle();
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        BrowserContext* operator->() const { return context_; }

      private:
        BrowserContext* context_;
    };

    // The program's context, made on first use.
    static Handle Acquire();

    QWebEngineProfile* Profile() const { return profile_; }

    // Registers a pane; the link must stay valid until RemovePane.
    int AddPane(PaneLink* link);
    void RemovePane(int pane);
    PaneLink* Pane(int pane) const;
    // Keeps `html` as the pane's newest page, written for the catalog of `token`, and
    // answers its number.
    quint64 AddPage(PaneLink& link, int token, QByteArray html);
    // A kept page, only when it was written for the catalog of `token` and that catalog is
    // still open: one catalog never gets another's pages.
    const QByteArray* FindPage(const PaneLink& link, quint64 number, int token) const;

    // The token of an open catalog: the same for every page of this catalog object, never
    // that of an earlier catalog with the same key.
    int CatalogToken(const CExplorerPricelist& catalog);
    // The token under which the file at `path` is shown: that of `catalog` when the file is
    // one the catalog may read, none (-1) when it is not; without a catalog, a token for the
    // file's own folder alone.
    int TokenForFile(const std::string& path, const CExplorerPricelist* catalog);
    // The catalog a token stands for, if it stands for one that is still open.
    CExplorerPricelist* Catalog(int token, const CatalogResolver& resolver) const;
    // See BrowserPane::HoldDocuments.
    void HoldDocuments(bool hold);
    bool DocumentsHeld() const { return held_; }

    // The folders whose files pages of that token may load.
    std::vector<std::string> Roots(int token, const CatalogResolver& resolver) const;

  private:
    explicit BrowserContext(QObject* parent);
    ~BrowserContext() override;

    struct TokenEntry {
        std::string key;                    // a catalog,
        std::weak_ptr<const void> lifetime; // this very one, or
        std::string folder;                 // one folder
    };
    static constexpr size_t kKeptPages = 8;

    int users_ = 0;
    bool held_ = false;
    QWebEngineProfile* profile_ = nullptr;
    std::unique_ptr<PageServer> server_;
    std::unique_ptr<RefusingHandler> tbxHandler_;
    std::unique_ptr<RequestGuard> guard_;
    std::map<int, PaneLink*> panes_;
    int nextPane_ = 1;
    quint64 nextPage_ = 1;
    std::vector<TokenEntry> tokens_; // token n is tokens_[n - 1]
    std::map<std::string, int> tokenByKey_;
};

} // namespace zv
