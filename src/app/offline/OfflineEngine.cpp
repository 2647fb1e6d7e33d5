#include "app/offline/OfflineEngine.h"

#include <QByteArray>
#include <QString>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace zv {
namespace {

// Pages have no use for peer connections, and they open sockets (TURN over TCP, STUN) that no
// request filter sees. The constructors go before any script of the page runs, in every frame.
const char* const kHideWebRtc = R"(
(function () {
  for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel',
                      'RTCIceTransport', 'RTCSctpTransport', 'RTCDtlsTransport']) {
    try { delete window[name]; } catch (e) {}
    try { Object.defineProperty(window, name, {value: undefined, writable: false,
                                               configurable: false}); } catch (e) {}
  }
})();
)";

} // namespace

void PrepareOfflineEngine() {
    // A page can take a fresh RTCPeerConnection from a new frame before a script of ours runs
    // there. With UDP only through a proxy, and a proxy that does not exist (on a port only
    // root may open; loopback included, which Chromium would otherwise take past it), WebRTC
    // has no way out. The program's own schemes never go through a proxy.
    const QByteArray own = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp"
                           " --webrtc-ip-handling-policy=disable_non_proxied_udp"
                           " --proxy-server=socks5://127.0.0.1:9 --proxy-bypass-list=<-loopback>"
                           " --no-pings --dns-prefetch-disable --disable-background-networking";
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains(own))
        flags = flags.isEmpty() ? own : flags + ' ' + own;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void MakeProfileOffline(QWebEngineProfile& profile) {
    QWebEngineSettings* settings = profile.settings();
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // Addresses of schemes the engine does not know (mailto: among them) reach the page's
    // acceptNavigationRequest only on a person's click; there the page decides.
    settings->setUnknownUrlSchemePolicy(
        QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);

    QWebEngineScript hide;
    hide.setName(QStringLiteral("zavizedu-offline"));
    hide.setSourceCode(QString::fromLatin1(kHideWebRtc));
    hide.setInjectionPoint(QWebEngineScript::DocumentCreation);
    hide.setWorldId(QWebEngineScript::MainWorld);
    hide.setRunsOnSubFrames(true);
    profile.scripts()->insert(hide);
}

} // namespace zv
