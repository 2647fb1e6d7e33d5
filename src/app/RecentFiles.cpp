/*
 * Keeps two ordered path lists in the settings, each stored as the keys File1, File2, … under its
 * own section and read back up to the first empty entry. Paths and Add handle the recent list,
 * capped at kCount. Session and SetSession handle the session list, capped at kSessionCount. The
 * reopen flag is a separate Startup key, stored as "-1" or "0".
 */
#include "app/RecentFiles.h"

#include "app/AppSettings.h"

namespace zv {
namespace {

const QString kRecent = QStringLiteral("Recent");
const QString kSession = QStringLiteral("Session");
// A session is the catalogs open at once: a group's worth at most.
constexpr int kSessionCount = 1000;

} // namespace

QStringList RecentFiles::Paths() const {
    return List(kRecent, kCount);
}

void RecentFiles::Add(const QString& path) {
    if (path.isEmpty())
        return;
    QStringList paths = Paths();
    // A path already listed moves to the front instead of appearing twice, so adding b to [a, b,
    // c] gives [b, a, c]; SetList then cuts the list to kCount, dropping the oldest.
    paths.removeAll(path);
    paths.prepend(path);
    SetList(kRecent, paths, kCount);
}

bool RecentFiles::ReopenSession() const {
    // Any stored value other than "0" counts as on.
    return settings_.Get("Startup", "ReopenSession", "0").toString() != "0";
}

void RecentFiles::SetReopenSession(bool reopen) {
    settings_.Save("Startup", "ReopenSession", reopen ? "-1" : "0");
}

QStringList RecentFiles::Session() const {
    return List(kSession, kSessionCount);
}

void RecentFiles::SetSession(const QStringList& paths) {
    SetList(kSession, paths, kSessionCount);
}

QStringList RecentFiles::List(const QString& section, int count) const {
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        const QString path = settings_.Get(section, "File" + QString::number(i), "").toString();
        // The first empty key ends the list, so entries behind a gap are never read.
        if (path.isEmpty())
            break;
        paths << path;
    }
    return paths;
}

void RecentFiles::SetList(const QString& section, const QStringList& paths, int count) {
    const int stored = static_cast<int>(std::min<qsizetype>(paths.size(), count));
    // The first `stored` keys are written, then the keys after them are blanked until one is found
    // already empty. Shrinking from 5 paths to 3 blanks File4 and File5 and stops at File6.
    for (int i = 1; i <= count; ++i) {
        const QString name = "File" + QString::number(i);
        if (i <= stored)
            settings_.Save(section, name, paths[i - 1]);
        else if (!settings_.Get(section, name, "").toString().isEmpty())
            settings_.Save(section, name, "");
        else
            break;
    }
}

} // namespace zv
