#pragma once

class QWebEngineProfile;

namespace zv {

// Catalog pages and help files come from other people and are offline content: they load
// only from the program's own schemes and reach no host, not even this one. What the panes
// and the help window share of that; each profile adds its own request filter.

// Engine switches that must be in place before the application object exists: WebRTC can
// send nothing (only through a proxy, and the proxy does not exist), pings, prefetching and
// the engine's own background traffic are off.
void PrepareOfflineEngine();

// Settings of `profile` that would reach out (DNS prefetch, pings, remote access from local
// pages, plugins, script-opened windows) off, and WebRTC hidden from every frame's scripts.
void MakeProfileOffline(QWebEngineProfile& profile);

} // namespace zv
