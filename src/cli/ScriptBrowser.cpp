/*
 * Plays a browser pane without a screen: each write, navigation, script run and print is printed
 * as a JSON event tagged with the pane name. The last written HTML or navigated address is kept
 * with its kind. MetaElements, Title and PrintPage read back that kept page. Navigate and
 * NavigateDefault replace it, so Title gives "" until HTML is written again.
 */
#include "cli/ScriptBrowser.h"

#include "catalog/KeyedCollection.h"
#include "platform/RandomAccessFile.h"
#include "view/PageText.h"

namespace zv::cli {

ScriptBrowser::ScriptBrowser(ScriptEvents& events, std::string pane)
    : events_(events), pane_(std::move(pane)) {}

void ScriptBrowser::Write(const std::string& html, CExplorerPricelist*) {
    kind_ = PageKind::Html;
    page_ = html;
    events_.Print({{"event", "write"}, {"pane", pane_}, {"html", html}});
}

void ScriptBrowser::Navigate(const std::string& url, CExplorerPricelist*) {
    kind_ = PageKind::Url;
    page_ = url;
    events_.Print({{"event", "navigate"}, {"pane", pane_}, {"url", url}});
}

void ScriptBrowser::NavigateDefault() {
    kind_ = PageKind::Default;
    page_.clear();
    events_.Print({{"event", "navigate"}, {"pane", pane_}, {"url", "default"}});
}

void ScriptBrowser::RunScript(const std::string& code) {
    events_.Print({{"event", "script"}, {"pane", pane_}, {"code", code}});
}

std::vector<std::string> ScriptBrowser::MetaElements() const {
    if (kind_ == PageKind::Html)
        return MetaTags(page_);
    if (kind_ == PageKind::Url) {
        // A page shown from a file: look at its markup as a browser would load it.
        try {
            RandomAccessFile file(page_);
            constexpr int64_t kMaxPage = 16 * 1024 * 1024;
            // At most 16 MiB from the start of the file is read. A file that cannot be read prints
            // a diagnostic event and yields no meta elements.
            return MetaTags(file.ReadAt(0, std::min(file.Size(), kMaxPage)));
        } catch (const std::exception& e) {
            events_.Print(
                {{"event", "diagnostic"}, {"text", "reading the page " + page_ + ": " + e.what()}});
        }
    }
    return {};
}

std::string ScriptBrowser::Title() const {
    if (kind_ != PageKind::Html)
        return "";
    // The tags are found in the folded copy, then the title is cut from the unfolded page at the
    // same positions so its case is kept.
    const std::string folded = FoldKey(page_);
    size_t start = folded.find("<title");
    size_t open = start == std::string::npos ? start : folded.find('>', start);
    // "<TITLE>Hi</TITLE>" gives start 0, open 6 and close 9, so substr(7, 2) is "Hi". If any tag
    // is missing, the result is "".
    size_t close = open == std::string::npos ? open : folded.find("</title", open);
    if (close == std::string::npos)
        return "";
    return page_.substr(open + 1, close - open - 1);
}

void ScriptBrowser::CallTbxOpen(const std::string& xml) {
    // The XML is passed as a JSON string literal, so its quotes and newlines stay inside one
    // script argument.
    RunScript("tbxOpen(" + JsonText(xml) + ");");
}

void ScriptBrowser::Print(const std::string& header, const std::string& footer) {
    events_.Print({{"event", "print"}, {"pane", pane_}, {"header", header}, {"footer", footer}});
}

void ScriptBrowser::PrintPage() const {
    Json event = {{"event", "page"}};
    switch (kind_) {
    case PageKind::Default:
        event["kind"] = "default";
        break;
    case PageKind::Html:
        event["kind"] = "html";
        event["html"] = page_;
        break;
    case PageKind::Url:
        event["kind"] = "url";
        event["url"] = page_;
        break;
    }
    events_.Print(event);
}

} // namespace zv::cli
