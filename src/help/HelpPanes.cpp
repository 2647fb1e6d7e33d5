/*
 * Builds the help window's side panes from the help file's sitemaps and from full-text search.
 * SetContents and SetIndex turn sitemap entries into rows that carry their page address under
 * kAddressRole. SetSearch walks those rows to learn which pages exist before it creates its
 * HelpSearch, so it must run after them. Every pane sends a click or activation through Choose,
 * which emits PageRequested only for a valid address. ShowPage works the other way: it uses
 * contentsByPage_ to select the contents entry of the page now shown.
 */
#include "help/HelpPanes.h"

#include "help/HelpScheme.h"
#include "help/HelpSearch.h"
#include "help/Sitemap.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace zv {
namespace {

// Roles on each row: the page's address, and, for index rows, the name folded for search.
constexpr int kAddressRole = Qt::UserRole;
constexpr int kFoldedRole = Qt::UserRole + 1;

// Pages are found by their entry's name, which compiled help files compare without case.
QString PageKey(const QUrl& url) {
    if (url.scheme() != QLatin1String(HelpScheme::kName))
        return {};
    // The decoded path is lowercased, so "/Intro.HTM" and "/intro.htm" reach the same entry.
    // Addresses in any other scheme all share the empty key.
    return url.path(QUrl::FullyDecoded).toLower();
}

// Index entries that hold every word typed into the filter line.
class IndexFilter : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetFilter(const QString& text) {
        words_ = SearchWords(FoldForSearch(text));
        invalidateFilter();
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        // An empty filter shows every row. Otherwise each typed word must appear in the folded
        // name, and note rows are hidden because they have no folded name.
        if (words_.isEmpty())
            return true;
        const QString name = sourceModel()->index(row, 0, parent).data(kFoldedRole).toString();
        return !name.isEmpty() && std::all_of(words_.begin(), words_.end(),
                                              [&](const QString& w) { return name.contains(w); });
    }

  private:
    QStringList words_;
};

QString EntryName(const SitemapEntry& entry) {
    // An entry without a name is listed under its page path.
    return QString::fromUtf8(entry.name.empty() ? entry.local : entry.name);
}

// A line that tells what was left out; it leads nowhere.
QTreeWidgetItem* TreeNote(const QString& text) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    // With no flags the note cannot be selected, and since it carries no address, Choose ignores
    // it.
    item->setFlags(Qt::NoItemFlags);
    return item;
}

QStandardItem* ListNote(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setFlags(Qt::NoItemFlags);
    return item;
}

// What a pane says when its sitemap was too large to read, or was cut.
QStringList LimitNotes(const Sitemap& map, const QString& tooLarge) {
    QStringList notes;
    if (map.tooLarge)
        notes.push_back(tooLarge);
    if (map.cut)
        notes.push_back(HelpPanes::tr("Only the first %1 entries are shown.")
                            .arg(QLocale().toString(static_cast<qulonglong>(kMostSitemapEntries))));
    return notes;
}

} // namespace

HelpPanes::HelpPanes(QWidget* parent) : QTabWidget(parent) {
    setDocumentMode(true);
}

HelpPanes::~HelpPanes() = default;

QUrl HelpPanes::EntryAddress(const std::string& local, const std::string& file) {
    QString text = QString::fromUtf8(local).trimmed();
    // "ms-its:help.chm::/page.htm" and "mk:@MSITStore:help.chm::/page.htm" name a page of a
    // help file: it is looked for in this one.
    const qsizetype pair = text.indexOf(QLatin1String("::"));
    // Everything up to and including the first "::" is dropped, so "ms-its:help.chm::/page.htm"
    // leaves "/page.htm". The .chm named in front is ignored.
    if (pair >= 0)
        text = text.mid(pair + 2);
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.isEmpty())
        return {};
    const QUrl base = HelpScheme::Address(file);
    // Relative names resolve against the sitemap's own entry: with `file` "/sub/toc.hhc",
    // "page.htm" becomes /sub/page.htm in the help scheme. A web address keeps its own scheme and
    // "//other/x" keeps its own host, so both come back invalid.
    const QUrl url = base.resolved(QUrl(text, QUrl::TolerantMode));
    if (!url.isValid() || url.scheme() != base.scheme() || url.host() != base.host())
        return {};
    return url;
}

void HelpPanes::SetContents(const Sitemap& contents, const std::string& file) {
    contents_ = new QTreeWidget;
    contents_->setObjectName(QStringLiteral("contents"));
    contents_->setHeaderHidden(true);
    contents_->setUniformRowHeights(true);
    contents_->setColumnCount(1);
    QList<QTreeWidgetItem*> top;
    std::vector<QTreeWidgetItem*> line; // the entries from the top level down to the last one
    for (const SitemapEntry& entry : contents.entries) {
        auto* item = new QTreeWidgetItem(QStringList{EntryName(entry)});
        const QUrl url = EntryAddress(entry.local, file);
        if (url.isValid()) {
            item->setData(0, kAddressRole, url);
            // Only the first entry that names a page is kept, and that is the one ShowPage
            // selects.
            if (!contentsByPage_.contains(PageKey(url)))
                contentsByPage_.insert(PageKey(url), item);
        }
        // Cutting `line` to the entry's depth leaves the entry's parent at the back. Depths 0, 1,
        // 1, 0 make the second and third entries children of the first, and the fourth a top
        // entry. A jump such as 0 then 3 nests the new entry only one level under the last one.
        line.resize(std::min(line.size(), static_cast<size_t>(entry.depth)));
        if (line.empty())
            top.push_back(item);
        else
            line.back()->addChild(item);
        line.push_back(item);
    }
    // Notes go after all the entries, at the top level.
    for (const QString& note :
         LimitNotes(contents, tr("The table of contents is too large to be shown.")))
        top.push_back(TreeNote(note));
    contents_->addTopLevelItems(top);
    // A click and a keyboard activation both go through Choose, which passes over notes and
    // entries without a page.
    auto follow = [this](QTreeWidgetItem* item) { Choose(item->data(0, kAddressRole).toUrl()); };
    connect(contents_, &QTreeWidget::itemClicked, this, follow);
    connect(contents_, &QTreeWidget::itemActivated, this, follow);
    // The contents always take the first tab and become the current one.
    insertTab(0, contents_, tr("Contents"));
    setCurrentIndex(0);
}

void HelpPanes::SetIndex(const Sitemap& index, const std::string& file) {
    auto* pane = new QWidget;
    indexFilter_ = new QLineEdit(pane);
    indexFilter_->setObjectName(QStringLiteral("indexFilter"));
    indexFilter_->setPlaceholderText(tr("Filter"));
    indexFilter_->setClearButtonEnabled(true);
    indexList_ = new QListView(pane);
    indexList_->setObjectName(QStringLiteral("index"));
    indexList_->setUniformItemSizes(true);
    indexList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(indexFilter_);
    layout->addWidget(indexList_);

    index_ = new QStandardItemModel(this);
    QList<QStandardItem*> rows;
    for (const SitemapEntry& entry : index.entries) {
        // Sub-entries are indented under their keyword (a few levels at most).
        const QString name = EntryName(entry);
        // Each level of depth adds four spaces, up to four levels, so depth 2 gives an indent of
        // 8.
        auto* item =
            new QStandardItem(QString(std::min(entry.depth, 4) * 4, QLatin1Char(' ')) + name);
        item->setEditable(false);
        const QUrl url = EntryAddress(entry.local, file);
        if (url.isValid())
            item->setData(url, kAddressRole);
        // The folded name leaves out the indent, so the filter matches only the words.
        item->setData(FoldForSearch(name), kFoldedRole);
        rows.push_back(item);
    }
    for (const QString& note : LimitNotes(index, tr("The index is too large to be shown.")))
        rows.push_back(ListNote(note));
    index_->invisibleRootItem()->appendRows(rows);
    auto* filter = new IndexFilter(this);
    filter->setSourceModel(index_);
    indexShown_ = filter;
    indexList_->setModel(filter);

    connect(indexFilter_, &QLineEdit::textChanged, this,
            [filter](const QString& text) { filter->SetFilter(text); });
    // Enter in the filter line shows the first entry left.
    connect(indexFilter_, &QLineEdit::returnPressed, this, [this] {
        // Rows are walked in their filtered order, and notes and entries without a page are passed
        // over.
        for (int row = 0; row < indexShown_->rowCount(); ++row) {
            const QUrl url = indexShown_->index(row, 0).data(kAddressRole).toUrl();
            if (url.isValid()) {
                indexList_->setCurrentIndex(indexShown_->index(row, 0));
                Choose(url);
                return;
            }
        }
    });
    auto follow = [this](const QModelIndex& entry) { Choose(entry.data(kAddressRole).toUrl()); };
    connect(indexList_, &QListView::clicked, this, follow);
    connect(indexList_, &QListView::activated, this, follow);
    // The index goes right after the contents when there are any. Otherwise it takes the first tab
    // and is shown.
    const int at = contents_ != nullptr ? indexOf(contents_) + 1 : 0;
    insertTab(at, pane, tr("Index"));
    if (contents_ == nullptr)
        setCurrentIndex(at);
}

void HelpPanes::SetSearch(const QString& file) {
    // The pages the contents and the index lead to, for files whose listing misses some.
    std::vector<std::string> named;
    QSet<QString> seen;
    // Each path is kept once, compared without case, in the spelling first met. Invalid addresses,
    // such as notes or entries outside the file, add nothing.
    auto name = [&](const QUrl& url) {
        const QString path = url.path(QUrl::FullyDecoded);
        if (url.isValid() && !seen.contains(path.toLower())) {
            seen.insert(path.toLower());
            named.push_back(path.toStdString());
        }
    };
    if (contents_ != nullptr) {
        // The iterator visits nested entries as well as the top level.
        for (QTreeWidgetItemIterator it(contents_); *it != nullptr; ++it)
            name((*it)->data(0, kAddressRole).toUrl());
    }
    if (index_ != nullptr) {
        // The index model holds only top-level rows, so this loop reaches every index entry.
        for (int row = 0; row < index_->rowCount(); ++row)
            name(index_->item(row)->data(kAddressRole).toUrl());
    }
    search_ = new HelpSearch(file, std::move(named), this);
    searchPane_ = new QWidget;
    searchLine_ = new QLineEdit(searchPane_);
    searchLine_->setObjectName(QStringLiteral("searchQuery"));
    searchLine_->setPlaceholderText(tr("Words to find"));
    searchLine_->setClearButtonEnabled(true);
    auto* start = new QPushButton(tr("Search"), searchPane_);
    searchState_ = new QLabel(searchPane_);
    searchState_->setObjectName(QStringLiteral("searchState"));
    searchState_->setTextFormat(Qt::PlainText);
    searchState_->setWordWrap(true);
    searchHits_ = new QListWidget(searchPane_);
    searchHits_->setObjectName(QStringLiteral("searchResults"));
    searchHits_->setUniformItemSizes(true);
    auto* row = new QHBoxLayout;
    row->addWidget(searchLine_);
    row->addWidget(start);
    auto* layout = new QVBoxLayout(searchPane_);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addLayout(row);
    layout->addWidget(searchState_);
    layout->addWidget(searchHits_);

    connect(searchLine_, &QLineEdit::returnPressed, this, &HelpPanes::Search);
    connect(start, &QPushButton::clicked, this, &HelpPanes::Search);
    connect(search_, &HelpSearch::Found, this, &HelpPanes::ShowHits);
    auto follow = [this](QListWidgetItem* item) { Choose(item->data(kAddressRole).toUrl()); };
    connect(searchHits_, &QListWidget::itemClicked, this, follow);
    connect(searchHits_, &QListWidget::itemActivated, this, follow);
    // The pages are read once the pane is first looked at, not before it is wanted.
    connect(this, &QTabWidget::currentChanged, this, [this] {
        // Prepare runs on every switch to this pane, not only the first.
        if (currentWidget() == searchPane_)
            search_->Prepare();
    });
    addTab(searchPane_, tr("Search"));
}

void HelpPanes::Search() {
    const QString question = searchLine_->text().simplified();
    searchHits_->clear();
    // A question that folds to no search words is not sent. The old hits are already cleared.
    if (SearchWords(FoldForSearch(question)).isEmpty()) {
        searchState_->setText(tr("Type the words to find."));
        return;
    }
    searchState_->setText(tr("Searching..."));
    search_->Find(question);
}

void HelpPanes::ShowHits(const QString&, const std::vector<SearchHit>& hits, size_t pages,
                         bool complete) {
    searchHits_->clear();
    for (const SearchHit& hit : hits) {
        const QUrl url = HelpScheme::Address(hit.path);
        QString title = hit.title;
        // A page without a title takes the name of its first contents entry, or else its file
        // name, so "/sub/a.htm" is shown as "a.htm".
        if (title.isEmpty()) {
            const QTreeWidgetItem* entry = contentsByPage_.value(PageKey(url));
            title = entry != nullptr ? entry->text(0)
                                     : QFileInfo(QString::fromStdString(hit.path)).fileName();
        }
        auto* item = new QListWidgetItem(title, searchHits_);
        item->setData(kAddressRole, url);
    }
    QString state = hits.empty()       ? tr("No page holds all of these words.")
                    : hits.size() == 1 ? tr("1 page found.")
                                       : tr("%1 pages found.").arg(hits.size());
    // Reaching kMostHits is taken to mean the list was capped.
    if (hits.size() >= HelpSearch::kMostHits)
        state += QLatin1Char(' ') + tr("Only the best %1 are listed.").arg(hits.size());
    // An incomplete search over zero pages means none could be read, and this message replaces the
    // count. Otherwise a note is added: 3 hits with 500 pages read gives "3 pages found. Only the
    // first 500 pages were searched."
    if (!complete && pages == 0)
        state = tr("The pages of this help file cannot be read.");
    else if (!complete)
        state += QLatin1Char(' ') + tr("Only the first %1 pages were searched.").arg(pages);
    searchState_->setText(state);
}

void HelpPanes::Choose(const QUrl& url) {
    if (url.isValid())
        emit PageRequested(url);
}

void HelpPanes::ShowPage(const QUrl& url) {
    if (contents_ == nullptr)
        return;
    QTreeWidgetItem* item = contentsByPage_.value(PageKey(url));
    // A page with no contents entry leaves nothing selected, rather than a stale entry.
    if (item == nullptr) {
        contents_->clearSelection();
        return;
    }
    // Every folded parent is opened first, so the item can be shown and scrolled to.
    for (QTreeWidgetItem* above = item->parent(); above != nullptr; above = above->parent())
        above->setExpanded(true);
    contents_->setCurrentItem(item);
    contents_->scrollToItem(item);
}

} // namespace zv
