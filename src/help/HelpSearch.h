#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zv {

// Full-text search over the pages of a help file: every word of the question must occur in a
// page, and pages with more occurrences come first. Words match inside longer words
// ("schraube" finds "Holzschrauben"); case and accents do not count.

// Text as it is compared: case folded, accents dropped, "ß" read as "ss".
QString FoldForSearch(const QString& text);
// The words (runs of letters and digits) of folded text.
QStringList SearchWords(const QString& folded);

struct PageText {
    QString title;
    QString text;
};
// The title and the readable text of an HTML page (no scripts, style sheets or markup), in
// its declared character set, else UTF-8 when valid, else `fallback`; the text is cut after
// `most` bytes.
PageText ReadPageText(const std::string& bytes, const std::string& fallback, size_t most);

struct SearchHit {
    std::string path; // the page's entry
    QString title;    // its title; empty when it has none
    size_t hits = 0;  // occurrences of the question's words
};

// The words of pages, bounded: once kMostWords different words or kMostPostings pairs of word
// and page are held, further pages are refused.
class SearchIndex {
  public:
    static constexpr size_t kMostWords = 500000;
    static constexpr size_t kMostPostings = 8000000;
    // Longer runs of letters (encoded data, say) are not words anyone searches for.
    static constexpr int kLongestWord = 64;

    // False, leaving the index as it was, when the page would take it past its bounds.
    bool Add(const std::string& path, const QString& title, const QString& text);
    // The pages holding every word of `question`, best first, at most `most`.
    std::vector<SearchHit> Find(const QString& question, size_t most) const;
    size_t Pages() const { return pages_.size(); }

  private:
    struct Page {
        std::string path;
        QString title;
    };
    std::vector<Page> pages_;
    QHash<QString, quint32> ids_;
    std::vector<QString> words_;
    // For each word: the pages holding it, with how often.
    std::vector<std::vector<std::pair<quint32, quint32>>> postings_;
    size_t postingCount_ = 0;
};

// Searches the pages of one compiled help file on a thread of its own, so that the window
// keeps answering: the first question (or Prepare) reads the pages into an index, later ones
// use it. Answers come through Found, only for the latest question.
class HelpSearch : public QObject {
    Q_OBJECT

  public:
    static constexpr size_t kMostPages = 10000;
    static constexpr size_t kLargestPage = 4u * 1024 * 1024;
    static constexpr size_t kMostTextPerPage = 1024u * 1024;
    static constexpr size_t kMostBytesRead = 256u * 1024 * 1024;
    static constexpr size_t kMostHits = 500;

    // `named`: the pages the file's contents and index lead to.
    HelpSearch(const QString& file, std::vector<std::string> named, QObject* parent = nullptr);
    // Stops reading pages at the next one and waits for the thread.
    ~HelpSearch() override;

    // Starts reading the pages, if not yet begun.
    void Prepare();
    void Find(const QString& question);

  signals:
    // `pages` were searched; `complete` is false when bounds left pages out or the file
    // could not be read.
    void Found(const QString& question, const std::vector<zv::SearchHit>& hits, size_t pages,
               bool complete);

  private:
    struct State;

    QString file_;
    std::vector<std::string> named_;
    QThread thread_;
    QObject* worker_ = nullptr; // lives in thread_
    std::shared_ptr<State> state_;
    std::atomic<bool> stop_{false};
    quint64 latest_ = 0;
    bool prepared_ = false;
};

} // namespace zv
