#pragma once
// A TCP relay between a client under test and the server, that the test
// can cut (every connection dropped, new ones refused) and restore on the
// same port: the server "unreachable" without stopping it for the others.

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

class TcpProxy : public QObject {
public:
    TcpProxy(quint16 targetPort)
        : target_(targetPort) {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* in = server_.nextPendingConnection()) {
                auto* out = new QTcpSocket(this);
                in->setParent(this);
                pairs_.push_back({in, out});
                connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
                connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
                connect(out, &QTcpSocket::connected, out, [in, out] { out->write(in->readAll()); });
                connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
                connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
                out->connectToHost(QHostAddress::LocalHost, target_);
            }
        });
    }
    bool listen(quint16 port = 0) {
        if (!server_.listen(QHostAddress::LocalHost, port)) {
            return false;
        }
        port_ = server_.serverPort();
        return true;
    }
    quint16 port() const { return port_; }
    void cut() {
        server_.close();
        for (auto& [in, out] : pairs_) {
            if (in) {
                in->abort();
                in->deleteLater();
            }
            if (out) {
                out->abort();
                out->deleteLater();
            }
        }
        pairs_.clear();
    }
    bool restore() { return listen(port_); }

private:
    QTcpServer server_;
    quint16 target_;
    quint16 port_ = 0;
    std::vector<std::pair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> pairs_;
};
