#pragma once

#include <libxml/tree.h>

#include <functional>
#include <memory>
#include <string>

namespace zv {

// A rendered page parsed as a browser reads it (entities decoded, markup repaired), for
// reading and rewriting the addresses in it.
class HtmlPage {
  public:
    explicit HtmlPage(const std::string& html);
    ~HtmlPage();
    HtmlPage(const HtmlPage&) = delete;
    HtmlPage& operator=(const HtmlPage&) = delete;

    // Every href, src and background attribute, in document order: the element, the
    // attribute's name (lower case) and its value.
    void ForEachAddress(const std::function<void(xmlNodePtr element, const std::string& attribute,
                                                 const std::string& value)>& visit) const;
    static void SetAttribute(xmlNodePtr element, const std::string& name, const std::string& value);
    static void RemoveAttribute(xmlNodePtr element, const std::string& name);

    // Puts markup at the start of the body (made when the page has none).
    void InsertAtBodyStart(const std::string& markup);
    // The page as UTF-8 HTML, saying it is UTF-8.
    std::string Html() const;

  private:
    struct Document;
    std::unique_ptr<Document> doc_;
};

} // namespace zv
