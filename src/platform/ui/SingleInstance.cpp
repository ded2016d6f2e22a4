#include "platform/ui/SingleInstance.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>

#include "platform/PrivateUmask.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/WindowActivation.h"
#include "platform/ui/WndImpl.h"

namespace {
constexpr char kRequest[] = "front\n";
}

struct SingleInstance::Listener {
    QLocalServer server;
    std::string windowProperty;

    void OnConnection() {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            // Any connection is the request; its bytes are read and dropped.
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (CWnd* window = FindWindowWithProp(windowProperty)) BringWindowToFront(window);
        }
    }
};

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() { Release(); }

std::string SingleInstance::SocketPath() const {
    const std::string& lockFile = m_mutex.LockFile();
    return lockFile.empty() ? std::string() : lockFile + ".socket";
}

SingleInstance::Result SingleInstance::Claim(const std::string& mutexName, const std::string& windowProperty) {
    Release();
    switch (m_mutex.Create(mutexName)) {
    case NamedMutex::Result::AlreadyExists: return Result::Other;
    case NamedMutex::Result::Failed: return Result::Failed;
    case NamedMutex::Result::Created: break;
    }
    ui_detail::EnsureApplication();
    auto listener = std::make_unique<Listener>();
    listener->windowProperty = windowProperty;
    // Beside the lock file held, never where the folder looked at anew would
    // put it: a folder that failed its check meanwhile would leave a bare
    // name, made in the shared temporary folder.
    const QString path = QString::fromStdString(SocketPath());
    // Holding the mutex, a socket left there is a dead copy's.
    QLocalServer::removeServer(path);
    listener->server.setSocketOptions(QLocalServer::UserAccessOption);
    // The socket is made in a folder of its own first: a umask that took
    // the user's rights from that folder would leave no socket at all.
    bool listening;
    {
        const PrivateUmask privateUmask;
        listening = listener->server.listen(path);
    }
    if (listening) {
        Listener* raw = listener.get();
        QObject::connect(&listener->server, &QLocalServer::newConnection, &listener->server,
                         [raw] { raw->OnConnection(); });
        m_listener = std::move(listener);
    }
    // Without the socket the program still runs alone; a later start just
    // ends without bringing this window forward.
    return Result::First;
}

bool SingleInstance::ActivateRunning(int timeoutMs) const {
    const std::string socketPath = SocketPath();
    if (socketPath.empty()) return false;
    ui_detail::EnsureApplication();
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath));
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::Release() {
    m_listener.reset();
    m_mutex.Close();
}
