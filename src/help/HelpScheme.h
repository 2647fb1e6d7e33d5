#pragma once

#include <QWebEngineUrlSchemeHandler>

#include <memory>

class QUrl;

namespace zv {

class HelpSource;

// Serves the entries of one help source to the help window's pages under its own scheme, so
// that relative links, style sheets and pictures inside a help file resolve to its entries.
class HelpScheme : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

  public:
    static constexpr const char* kName = "zvhelp";

    // Once, before the application object exists.
    static void Register();
    // The address of `path` ("/dir/page.htm") of the source.
    static QUrl Address(const std::string& path);

    HelpScheme(std::unique_ptr<HelpSource> source, QObject* parent);
    ~HelpScheme() override;
    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The most that the answers still being read by the engine may hold together: a page
    // can ask for the same large entry many times at once.
    static constexpr qint64 kMaxInFlight = 128ll * 1024 * 1024;

  private:
    std::unique_ptr<HelpSource> source_;
    qint64 inFlight_ = 0; // bytes of the answers the engine has not released yet
};

} // namespace zv
