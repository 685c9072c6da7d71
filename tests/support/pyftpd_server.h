#pragma once

#include "forked_process.h"

#include <QStringList>
#include <QTemporaryDir>

// pyftpdlib started on 127.0.0.1 with a free port and a temporary root; the
// port is read back from the server. Stopped when the object goes.
class PyFtpdServer {
public:
    explicit PyFtpdServer(const QStringList& extraArgs = {});
    ~PyFtpdServer();

    bool start();
    void stop();
    // A server again on the same port and root, as after a restart.
    bool restart();
    // Ends the server at once, as a crash would.
    void kill();
    quint16 port() const { return port_; }
    // "ftp://user:password@127.0.0.1:port" followed by `path`.
    QString url(const QString& path = QString()) const;
    QString root() const { return root_.path(); }
    static constexpr const char* User = "tester";
    static constexpr const char* Password = "secret";

private:
    QStringList extraArgs_;
    QTemporaryDir root_;
    ForkedProcess process_;
    quint16 port_ = 0;
};
