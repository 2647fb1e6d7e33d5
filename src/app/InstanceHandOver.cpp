/*
 * A local socket lets a later start pass one line of text to the process already running. The
 * server listens in the given folder with access for the user only. It reads one newline-ended
 * line from each connection, answers "ok", disconnects and emits handedOver with the line.
 * HandOverToRunning is the client side: it connects, writes the path as one line and counts the
 * handover as done only when the answer starts with "ok". Each of its waits gives up after
 * kWaitMs.
 */
#include "app/InstanceHandOver.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

namespace zv {
namespace {

QString SocketPath(const QString& folder) {
    return folder + "/zavizedu.socket";
}

// A path, a line of text: far more than any path, far less than memory.
constexpr qint64 kMaxRequest = 64 * 1024;
// Each wait of the client (connect, write, each read) has this bound, so a reply arriving in
// pieces can take longer in all.
constexpr int kWaitMs = 3000;

} // namespace

HandOverServer::HandOverServer(QObject* parent) : QObject(parent) {}

bool HandOverServer::Listen(const QString& folder) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // This process holds the instance lock: a socket left there is a crashed run's.
    QLocalServer::removeServer(SocketPath(folder));
    if (!server_->listen(SocketPath(folder)))
        return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // The socket deletes itself once it disconnects, so a queued readyRead must check that
            // it still exists.
            QPointer<QLocalSocket> guarded(socket);
            connect(socket, &QLocalSocket::readyRead, this, [this, guarded] {
                if (!guarded)
                    return;
                if (!guarded->canReadLine()) {
                    // A partial line waits for more bytes, but a sender that piles up more than
                    // kMaxRequest bytes without a newline is cut off, which bounds what is
                    // buffered.
                    if (guarded->bytesAvailable() > kMaxRequest)
                        guarded->abort();
                    return;
                }
                const QString path =
                    QString::fromUtf8(guarded->readLine(kMaxRequest)).chopped(1).trimmed();
                guarded->write("ok\n");
                guarded->flush();
                guarded->disconnectFromServer();
                emit handedOver(path);
            });
        }
    });
    return true;
}

bool HandOverToRunning(const QString& folder, const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath(folder));
    if (!socket.waitForConnected(kWaitMs))
        return false;
    QByteArray request = path.toUtf8();
    // The server reads only up to the first newline, so a newline inside the path would split the
    // request.
    request.replace('\n', ' ');
    socket.write(request + "\n");
    if (!socket.waitForBytesWritten(kWaitMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kWaitMs))
            return false;
    }
    return socket.readLine(16).startsWith("ok");
}

} // namespace zv
