#pragma once

#include <QString>
#include <QUrl>

// A port on 127.0.0.1 where connecting hangs, for connect time-out tests.
//
// It listens with a backlog of 0 and never accepts; one connection of its own
// fills the accept queue. Linux then drops every further SYN (the listener's
// queue is full), so a client's connect neither succeeds nor is refused: it
// keeps retrying until its own time-out. Filling the SYN queue itself is not
// needed, and no address other than loopback is involved.
class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    bool isReady() const { return fillerFd_ >= 0; }
    quint16 port() const { return port_; }
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

private:
    int listenFd_ = -1;
    int fillerFd_ = -1;
    quint16 port_ = 0;
};
