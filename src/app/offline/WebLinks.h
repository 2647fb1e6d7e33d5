#pragma once

class QUrl;
class QWebEnginePage;

namespace zv {

class UserGesture;

// Addresses that the desktop's browser or mail program may be asked to open.
bool IsWebLink(const QUrl& url);

// Opens `url` in the desktop's browser when a person just acted on that very link of `page`:
// the engine reports a script's click() and its changes of location as clicked links too, so
// a fresh gesture at the window is needed, and the link under the pointer (or the focused
// link, for Enter) must be the one asked for: a script moves neither pointer nor keyboard.
// The check runs in the page; the open, if any, follows a moment later.
void OpenIfPersonFollowed(QWebEnginePage& page, UserGesture& gesture, const QUrl& url);

} // namespace zv
