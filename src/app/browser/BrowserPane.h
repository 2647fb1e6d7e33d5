#pragma once

#include "view/Browser.h"

#include <QWebEngineView>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QPrinter;
class QWebEngineLoadingInfo;

namespace zv {

class CExplorerPricelist;

// A browser pane for catalog pages on Qt WebEngine: pages are written in place (served from
// memory under the program's own scheme), their support files load, the page's scripts see
// the catalog's data document as Data and its user data as user, and every TBX:// address
// the page follows is handed over with its text exactly as the page wrote it.
class BrowserPane : public QWebEngineView, public Browser {
    Q_OBJECT

  public:
    // Finds an open catalog by key; null once the catalog is closed.
    using CatalogResolver = std::function<CExplorerPricelist*(const std::string& key)>;

    // Registers the page scheme and sets the engine's switches that keep pages offline; must
    // run before the QApplication object exists.
    static void RegisterSchemes();

    // `name` tells panes apart ("detail", "user").
    explicit BrowserPane(const QString& name, CatalogResolver resolver, QWidget* parent = nullptr);
    ~BrowserPane() override;

    // Browser
    void Write(const std::string& html, CExplorerPricelist* catalog) override;
    void Navigate(const std::string& url, CExplorerPricelist* catalog) override;
    void NavigateDefault() override;
    bool Loading() const override;
    void RunScript(const std::string& code) override;
    std::vector<std::string> MetaElements() const override;
    std::string Title() const override;
    void CallTbxOpen(const std::string& xml) override;
    void Print(const std::string& header, const std::string& footer) override;
    void CopySelection() override;

    // While held, the pages' requests that read or change a catalog's documents (Data, user,
    // followed links) wait; they are answered once released. For work that reads the
    // documents on another thread.
    void HoldDocuments(bool hold);

    // Prints the page on `printer` (already set up; no dialog) with the header and footer
    // text on every sheet; printFinished tells when it is done. The printer is kept for this
    // one print and released before printFinished. Print uses it after its dialog.
    void PrintTo(std::unique_ptr<QPrinter> printer, const std::string& header,
                 const std::string& footer);

    // Actions the pane's context menu offers before the page's own (the window's Back and
    // Forward); the page's own navigation is never offered.
    void SetMenuActions(QList<QAction*> actions);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  signals:
    // The page followed a TBX:// address (link, location change, window.open, navigate()).
    // The catalog's user data already holds the page's latest changes when this arrives.
    void tbxLinkFollowed(const QString& url);
    // A page finished loading (written, navigated or the default page).
    void pageLoaded(bool ok);
    // A print started by Print or PrintTo is done (ok: every page went to the printer).
    void printFinished(bool ok);

  private:
    void StartLoad(const QUrl& url);
    void LoadEnded(const QWebEngineLoadingInfo& info);
    // Reads the title and meta elements of the page now shown.
    void ReadPageFacts(const QUrl& url);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zv
