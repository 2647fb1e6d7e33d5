#pragma once

#include <QHash>
#include <QTabWidget>
#include <QUrl>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTreeWidget;
class QTreeWidgetItem;

namespace zv {

class HelpSearch;
struct SearchHit;
struct Sitemap;

// The panes beside a help file's page: its table of contents as a tree, its index as a list
// with a filter line, and a full-text search. Names come from the file and are shown as plain
// text. Choosing an entry asks for its page through PageRequested.
class HelpPanes : public QTabWidget {
    Q_OBJECT

  public:
    explicit HelpPanes(QWidget* parent = nullptr);
    ~HelpPanes() override;

    // The contents and the index, read from entry `file` of the help file (their pages are
    // relative to it).
    void SetContents(const Sitemap& contents, const std::string& file);
    void SetIndex(const Sitemap& index, const std::string& file);
    // Searching the pages of the compiled help file `file`, among them those that the contents
    // and the index lead to (so after SetContents and SetIndex).
    void SetSearch(const QString& file);

    // Selects the contents entry of the page at `url`, if it has one.
    void ShowPage(const QUrl& url);

    // The address of a sitemap's page `local` within the help file whose sitemap is entry
    // `file`; invalid for anything outside the file (a web address, another scheme).
    static QUrl EntryAddress(const std::string& local, const std::string& file);

  signals:
    void PageRequested(const QUrl& url);

  private:
    void Search();
    void ShowHits(const QString&, const std::vector<SearchHit>& hits, size_t pages, bool complete);
    void Choose(const QUrl& url);

    QTreeWidget* contents_ = nullptr;
    QHash<QString, QTreeWidgetItem*> contentsByPage_; // the first entry of each page
    QLineEdit* indexFilter_ = nullptr;
    QListView* indexList_ = nullptr;
    QStandardItemModel* index_ = nullptr;
    QSortFilterProxyModel* indexShown_ = nullptr;
    QWidget* searchPane_ = nullptr;
    QLineEdit* searchLine_ = nullptr;
    QListWidget* searchHits_ = nullptr;
    QLabel* searchState_ = nullptr;
    HelpSearch* search_ = nullptr;
};

} // namespace zv
