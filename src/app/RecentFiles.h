#pragma once

#include <QStringList>

namespace zv {

class AppSettings;

// The catalogs and groups opened last (newest first, at most kCount), and the catalogs open
// when the viewer was closed, kept in the settings.
class RecentFiles {
  public:
    static constexpr int kCount = 8;

    explicit RecentFiles(AppSettings& settings) : settings_(settings) {}

    QStringList Paths() const;
    void Add(const QString& path);

    // Whether the viewer reopens the catalogs of its last session when started without one.
    bool ReopenSession() const;
    void SetReopenSession(bool reopen);
    QStringList Session() const;
    void SetSession(const QStringList& paths);

  private:
    QStringList List(const QString& section, int count) const;
    void SetList(const QString& section, const QStringList& paths, int count);

    AppSettings& settings_;
};

} // namespace zv
