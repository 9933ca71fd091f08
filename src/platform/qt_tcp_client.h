#pragma once

#include "platform/tcp_client.h"

#include <memory>

class QTcpSocket;

// TcpClient over a QTcpSocket, without a proxy.
class QtTcpClient : public TcpClient {
    Q_OBJECT
public:
    explicit QtTcpClient(QObject* parent = nullptr);
    ~QtTcpClient() override;

    QCoro::Task<void> connectToHost(QString host, quint16 port, std::chrono::milliseconds timeout) override;
    void write(const QByteArray& bytes) override;
    QCoro::Task<void> flush(std::chrono::milliseconds timeout) override;
    QCoro::Task<bool> close(std::chrono::milliseconds timeout) override;
    void abort() override;

private:
    struct Step;

    std::shared_ptr<Step> begin(std::chrono::milliseconds timeout);
    void endCurrentStep();

    QTcpSocket* socket_;
    std::weak_ptr<Step> current_;
    bool writeFailed_ = false;
};
