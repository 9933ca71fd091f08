#include "support/fake_barcode_scanner.h"

BarcodeScanSession* FakeBarcodeScanner::start(QObject* parent)
{
    auto* session = new FakeBarcodeScanSession(torchAvailable_, parent);
    sessions_ << session;
    return session;
}

FakeBarcodeScanSession* FakeBarcodeScanner::lastSession() const
{
    return sessions_.isEmpty() ? nullptr : sessions_.last().data();
}
