#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace zv {

// The running viewer takes catalogs from later starts: a local socket in the user's own
// instance folder (never a shared one), through which a second start hands over its path
// and ends. The running viewer then comes to the front and adds the catalog.
class HandOverServer : public QObject {
    Q_OBJECT

  public:
    explicit HandOverServer(QObject* parent = nullptr);
    // Listens in `folder` (the folder that holds the instance lock); false when it cannot.
    bool Listen(const QString& folder);

  signals:
    // A later start asked for `path` (empty: just come to the front).
    void handedOver(const QString& path);

  private:
    QLocalServer* server_ = nullptr;
};

// A second start hands `path` to the running viewer; false when no one took it.
bool HandOverToRunning(const QString& folder, const QString& path);

} // namespace zv
