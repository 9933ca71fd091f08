#pragma once

#include "platform/barcode_scanner.h"
#include "support/fake_barcode_scan_session.h"

#include <QPointer>

// BarcodeScanner whose sessions are FakeBarcodeScanSession.
class FakeBarcodeScanner : public BarcodeScanner {
public:
    QString pluginName() const override { return QStringLiteral("FakeBarcodeScanner"); }
    BarcodeScanSession* start(QObject* parent) override;

    void setTorchAvailable(bool available) { torchAvailable_ = available; }

    int startCount() const { return int(sessions_.size()); }
    // The session started last; null when none was started or it is gone.
    FakeBarcodeScanSession* lastSession() const;
    const QList<QPointer<FakeBarcodeScanSession>>& sessions() const { return sessions_; }

private:
    bool torchAvailable_ = true;
    QList<QPointer<FakeBarcodeScanSession>> sessions_;
};
