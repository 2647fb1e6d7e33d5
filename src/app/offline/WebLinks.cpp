#include "app/offline/WebLinks.h"

#include "app/offline/UserGesture.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace zv {
namespace {

// The address of the link a person acted on: the one under the pointer (inside frames too)
// or, for a key, the focused one. Run in a world of its own, where the page's scripts cannot
// change what the DOM's functions answer.
const char* const kLinkQuery = R"((function (key, x, y) {
  let doc = document, element = null;
  for (;;) {
    element = key ? doc.activeElement : doc.elementFromPoint(x, y);
    let inner = null;
    try { inner = element && element.contentDocument; } catch (e) {}
    if (!inner || (element.tagName !== 'IFRAME' && element.tagName !== 'FRAME'))
      break;
    const box = element.getBoundingClientRect();
    x -= box.left + element.clientLeft;
    y -= box.top + element.clientTop;
    doc = inner;
  }
  const link = element && element.closest ? element.closest('a[href], area[href]') : null;
  return link && typeof link.href === 'string' ? link.href : '';
})(%1, %2, %3))";

bool IsScheme(const QUrl& url, const char* name) {
    return url.scheme().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

bool IsWebLink(const QUrl& url) {
    return IsScheme(url, "http") || IsScheme(url, "https") || IsScheme(url, "mailto");
}

void OpenIfPersonFollowed(QWebEnginePage& page, UserGesture& gesture, const QUrl& url) {
    const std::optional<UserGesture::Gesture> fresh = gesture.Fresh();
    if (!fresh)
        return;
    const double zoom = page.zoomFactor() > 0 ? page.zoomFactor() : 1.0;
    const QString query = QString::fromLatin1(kLinkQuery)
                              .arg(fresh->key ? "true" : "false")
                              .arg(fresh->position.x() / zoom)
                              .arg(fresh->position.y() / zoom);
    QPointer<UserGesture> watch(&gesture);
    const quint64 serial = fresh->serial;
    page.runJavaScript(query, QWebEngineScript::ApplicationWorld,
                       [watch, serial, url](const QVariant& href) {
                           if (watch && QUrl(href.toString()) == url && watch->Use(serial))
                               QDesktopServices::openUrl(url);
                       });
}

} // namespace zv
