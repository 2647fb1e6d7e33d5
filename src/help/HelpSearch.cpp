/*
 * Builds and queries an in-memory full-text index of a compiled help file's pages. On the worker
 * thread, PageTextHandler collects each page's title and body text through ReadHtml's callbacks.
 * FoldForSearch and SearchWords then turn that text into folded words, and SearchIndex::Add
 * records per-word page counts until its bounds refuse a page. HelpSearch posts the indexing
 * (once, through Prepare) and every question to the same worker object, so a question runs only
 * after the indexing posted before it has finished. Answers go back to the object's own thread and
 * are emitted only while their serial is still the latest.
 */
#include "help/HelpSearch.h"

#include "help/ChmArchive.h"
#include "help/HtmlReader.h"

#include <QFile>
#include <QSet>

#include <libxml/parser.h>

#include <algorithm>
#include <cstring>

namespace zv {
namespace {

// Elements inside a line of text; any other element parts the words around it.
bool Inline(const char* name) {
    // Matched exactly and case-sensitively, so element names must arrive in the lower case listed
    // here.
    static const char* const kInline[] = {"a",      "abbr", "b",    "big",   "cite", "code",
                                          "em",     "font", "i",    "kbd",   "mark", "nobr",
                                          "q",      "s",    "samp", "small", "span", "strike",
                                          "strong", "sub",  "sup",  "tt",    "u",    "var"};
    return std::any_of(std::begin(kInline), std::end(kInline),
                       [name](const char* tag) { return std::strcmp(name, tag) == 0; });
}

// Keeps the title apart from the body text and drops everything else inside head. Element
// boundaries outside the inline list become one space, so "<p>a</p><p>b</p>" gives "a b" rather
// than "ab". It sets done once the text reaches most_, which makes the reader stop the parser.
class PageTextHandler : public HtmlHandler {
  public:
    explicit PageTextHandler(size_t most) : most_(most) {}

    // Counters rather than flags, so nested or repeated title and head elements balance out.
    void Start(const char* name, const char* const*) override {
        if (std::strcmp(name, "title") == 0)
            ++inTitle_;
        else if (std::strcmp(name, "head") == 0)
            ++inHead_;
        else if (!Inline(name))
            Part();
    }
    void End(const char* name) override {
        // The > 0 guards keep a stray closing tag from driving a counter negative. Such a closing
        // title or head falls through to the last branch and parts words instead.
        if (std::strcmp(name, "title") == 0 && inTitle_ > 0)
            --inTitle_;
        else if (std::strcmp(name, "head") == 0 && inHead_ > 0)
            --inHead_;
        else if (!Inline(name))
            Part();
    }
    void Text(const char* text, size_t length) override {
        if (inTitle_ > 0) {
            // The title is capped at 1024 bytes, and the min keeps each append inside the cap:
            // with 1000 bytes held and 50 arriving, 24 are appended.
            if (title_.size() < 1024)
                title_.append(text, std::min(length, 1024 - title_.size()));
            return;
        }
        if (inHead_ > 0)
            return;
        // The inner min keeps the subtraction from wrapping below zero; with most_ of 0 nothing is
        // ever appended.
        text_.append(text, std::min(length, most_ - std::min(most_, text_.size())));
        if (text_.size() >= most_)
            done = true;
    }

    PageText Result() const {
        PageText page;
        // simplified joins the pieces of a title split over several text nodes, collapsing runs of
        // blanks and trimming the ends.
        page.title = QString::fromUtf8(title_).simplified();
        page.text = QString::fromUtf8(text_);
        return page;
    }

  private:
    // Adds a space only after a non-space and while there is room. Repeated boundaries therefore
    // give one space, a boundary before any text gives none, and the text never grows past most_.
    void Part() {
        if (!text_.empty() && text_.back() != ' ' && text_.size() < most_)
            text_ += ' ';
    }

    size_t most_;
    int inTitle_ = 0;
    int inHead_ = 0;
    std::string title_;
    std::string text_;
};

} // namespace

// KD decomposition splits letters such as "é" into a base letter plus a combining accent, which
// the loop drops; it also splits compatibility forms such as the "ﬁ" ligature into "fi". What
// remains is case folded, so "Élan" becomes "elan" and "Straße" becomes "strasse".
QString FoldForSearch(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            continue; // the accents that decomposition split off
        default:
            break;
        }
        // Letters that do not decompose but are written without their stroke or as two.
        switch (c.unicode()) {
        case 0x00df: // ß
        case 0x1e9e: // ẞ
            folded += QLatin1String("ss");
            continue;
        case 0x00e6: // æ
        case 0x00c6:
            folded += QLatin1String("ae");
            continue;
        case 0x0153: // œ
        case 0x0152:
            folded += QLatin1String("oe");
            continue;
        case 0x00f8: // ø
        case 0x00d8:
            folded += QLatin1Char('o');
            continue;
        case 0x0142: // ł
        case 0x0141:
            folded += QLatin1Char('l');
            continue;
        case 0x0111: // đ
        case 0x0110:
            folded += QLatin1Char('d');
            continue;
        default:
            folded += c.toCaseFolded();
        }
    }
    return folded;
}

// Runs one position past the end so that a word reaching the end of the text is closed there.
// Surrogates count as letters, which keeps characters outside the basic plane inside their word.
// For example, "a-b1 c" gives "a", "b1" and "c".
QStringList SearchWords(const QString& folded) {
    QStringList words;
    qsizetype start = -1;
    for (qsizetype at = 0; at <= folded.size(); ++at) {
        const bool letter =
            at < folded.size() && (folded[at].isLetterOrNumber() || folded[at].isSurrogate());
        if (letter && start < 0) {
            start = at;
        } else if (!letter && start >= 0) {
            words.push_back(folded.mid(start, at - start));
            start = -1;
        }
    }
    return words;
}

PageText ReadPageText(const std::string& bytes, const std::string& fallback, size_t most) {
    PageTextHandler handler(most);
    ReadHtml(bytes, fallback, handler);
    return handler.Result();
}

// Works in two passes: the first only counts and looks up, so a refused page leaves the index
// untouched, and the second commits. Word length is measured in UTF-16 units.
bool SearchIndex::Add(const std::string& path, const QString& title, const QString& text) {
    QHash<QString, quint32> counts;
    for (const QString& word : SearchWords(FoldForSearch(text))) {
        if (word.size() <= kLongestWord)
            ++counts[word];
    }
    // Each word looked up once: its id, or none yet.
    constexpr quint32 kNew = ~quint32{0};
    std::vector<quint32> ids;
    ids.reserve(static_cast<size_t>(counts.size()));
    size_t added = 0;
    for (auto at = counts.cbegin(); at != counts.cend(); ++at) {
        // ids follows the iteration order of counts, and the commit loop depends on counts being
        // unchanged so that both orders match.
        ids.push_back(ids_.value(at.key(), kNew));
        added += ids.back() == kNew;
    }
    // Each distinct word of the page costs one posting. An index holding 499,990 words is
    // therefore refused a page that brings 20 new ones.
    if (words_.size() + added > kMostWords ||
        postingCount_ + static_cast<size_t>(counts.size()) > kMostPostings)
        return false;

    // A page's id is its position in pages_; only the text is indexed, so callers that want title
    // words found must include them in it.
    const auto page = static_cast<quint32>(pages_.size());
    pages_.push_back({path, title});
    size_t next = 0;
    for (auto at = counts.cbegin(); at != counts.cend(); ++at, ++next) {
        quint32 id = ids[next];
        if (id == kNew) {
            id = static_cast<quint32>(words_.size());
            ids_.insert(at.key(), id);
            words_.push_back(at.key());
            // postings_ grows in step with words_, so one id indexes both.
            postings_.emplace_back();
        }
        // A page appears at most once in a word's list, and pages are appended in increasing id
        // order.
        postings_[id].emplace_back(page, at.value());
    }
    postingCount_ += static_cast<size_t>(counts.size());
    return true;
}

// Each term is matched as a substring of every indexed word by a linear scan, which is what lets
// "schraube" find "holzschrauben". Duplicate terms are removed, since each one must add exactly
// one to a page's found count.
std::vector<SearchHit> SearchIndex::Find(const QString& question, size_t most) const {
    QStringList terms = SearchWords(FoldForSearch(question));
    terms.removeDuplicates();
    if (terms.isEmpty() || pages_.empty())
        return {};
    // Per page: how many of the terms it holds, and how often in all.
    std::vector<quint32> found(pages_.size(), 0);
    std::vector<size_t> hits(pages_.size(), 0);
    std::vector<char> seen(pages_.size());
    for (const QString& term : terms) {
        // seen is reset for each term, so a page counts once per term in found while hits sums
        // every matching word. If "haus" occurs 3 times and "hauses" twice on a page, hits grows
        // by 5 and found by 1.
        std::fill(seen.begin(), seen.end(), 0);
        for (size_t word = 0; word < words_.size(); ++word) {
            if (!words_[word].contains(term))
                continue;
            for (const auto& [page, count] : postings_[word]) {
                hits[page] += count;
                seen[page] = 1;
            }
        }
        for (size_t page = 0; page < pages_.size(); ++page)
            found[page] += seen[page];
    }
    std::vector<SearchHit> result;
    for (size_t page = 0; page < pages_.size(); ++page) {
        if (found[page] == static_cast<quint32>(terms.size()))
            result.push_back({pages_[page].path, pages_[page].title, hits[page]});
    }
    // stable_sort keeps pages with equal hits in index order; truncation comes after sorting, so
    // the best are kept.
    std::stable_sort(result.begin(), result.end(),
                     [](const SearchHit& a, const SearchHit& b) { return a.hits > b.hits; });
    if (result.size() > most)
        result.resize(most);
    return result;
}

// What the thread works on; only the thread touches it after the start.
struct HelpSearch::State {
    SearchIndex index;
    // Starts true; only the indexing task sets it false, when bounds or a failed open leave pages
    // out.
    bool complete = true;
};

// worker_ has no parent, so it can be moved to thread_; lambdas posted to it run there, and it is
// deleted through deleteLater once the thread finishes.
HelpSearch::HelpSearch(const QString& file, std::vector<std::string> named, QObject* parent)
    : QObject(parent), file_(file), named_(std::move(named)), state_(std::make_shared<State>()) {
    // Once on this thread before the worker's: libxml2's first use sets up shared state.
    xmlInitParser();
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    // Low priority keeps indexing from competing with the window's thread.
    thread_.start(QThread::LowPriority);
}

HelpSearch::~HelpSearch() {
    // Set before quitting, so an indexing task in progress returns at its next page instead of
    // holding up wait().
    stop_ = true;
    thread_.quit();
    thread_.wait();
}

// Runs once. named_ is moved into the task and stays empty afterwards. The task gets a pointer to
// stop_, which remains valid because the destructor waits for the thread before the members go.
void HelpSearch::Prepare() {
    if (prepared_)
        return;
    prepared_ = true;
    const QString file = file_;
    std::vector<std::string> named = std::move(named_);
    std::shared_ptr<State> state = state_;
    std::atomic<bool>* stop = &stop_;
    QMetaObject::invokeMethod(worker_, [file, named = std::move(named), state, stop] {
        std::string error;
        std::unique_ptr<ChmArchive> archive =
            ChmArchive::Open(QFile::encodeName(file).toStdString(), error);
        if (archive == nullptr) {
            state->complete = false;
            return;
        }
        // One more than allowed tells whether pages were left out. The listing of some files
        // misses entries (chmcmd's, when they have many), so pages the contents and the index
        // name are added when it lacks them.
        std::vector<std::string> pages = archive->Pages(kMostPages + 1);
        // Compared in lower case, so a named page differing only in case from a listed one is not
        // added twice.
        QSet<QString> listed;
        for (const std::string& page : pages)
            listed.insert(QString::fromStdString(page).toLower());
        for (const std::string& page : named) {
            if (pages.size() > kMostPages)
                break;
            if (!listed.contains(QString::fromStdString(page).toLower())) {
                listed.insert(QString::fromStdString(page).toLower());
                pages.push_back(page);
            }
        }
        // Getting kMostPages + 1 names (for example 10001) tells that pages were left out: the
        // list is cut to 10000 and marked incomplete.
        if (pages.size() > kMostPages) {
            pages.resize(kMostPages);
            state->complete = false;
        }
        size_t read = 0;
        for (const std::string& path : pages) {
            if (*stop)
                return;
            // An unknown size counts as 0, so such a page is read.
            if (archive->Size(path).value_or(0) > kLargestPage)
                continue;
            std::optional<std::string> bytes = archive->Read(path);
            if (!bytes)
                continue;
            // Counts the bytes of all pages read; once past the bound, indexing ends with the
            // pages added so far kept.
            read += bytes->size();
            if (read > kMostBytesRead) {
                state->complete = false;
                return;
            }
            const PageText page = ReadPageText(*bytes, archive->Encoding(), kMostTextPerPage);
            // The title goes in front of the text so its words are found; a refusal from Add ends
            // indexing.
            if (!state->index.Add(path, page.title, page.title + QLatin1Char(' ') + page.text)) {
                state->complete = false;
                return;
            }
        }
    });
}

// Prepare comes first so the indexing is queued ahead of this question on the worker.
void HelpSearch::Find(const QString& question) {
    Prepare();
    const quint64 serial = ++latest_;
    std::shared_ptr<State> state = state_;
    QMetaObject::invokeMethod(worker_, [this, state, question, serial] {
        std::vector<SearchHit> hits = state->index.Find(question, kMostHits);
        const size_t pages = state->index.Pages();
        const bool complete = state->complete;
        // Back on the window's thread; dropped if this object is gone by then.
        QMetaObject::invokeMethod(
            this, [this, question, hits = std::move(hits), pages, complete, serial] {
                // latest_ is written and read only on this object's thread, so an older answer
                // arriving after a newer question is dropped.
                if (serial == latest_)
                    emit Found(question, hits, pages, complete);
            });
    });
}

} // namespace zv
