#include "support/fake_barcode_scan_session.h"

#include <QWidget>

FakeBarcodeScanSession::FakeBarcodeScanSession(bool torchAvailable, QObject* parent)
    : BarcodeScanSession(parent), torchAvailable_(torchAvailable)
{
}

FakeBarcodeScanSession::~FakeBarcodeScanSession()
{
    delete preview_.data();
}

QWidget* FakeBarcodeScanSession::preview()
{
    if (!preview_) {
        preview_ = new QWidget;
        preview_->setObjectName(QStringLiteral("fakeCameraPreview"));
    }
    return preview_.data();
}

void FakeBarcodeScanSession::setTorch(bool on)
{
    torchOn_ = on;
    torchChanges_ << on;
}

void FakeBarcodeScanSession::emitDetection(const QStringList& rawTexts)
{
    if (!stopped_)
        emit detected(rawTexts);
}

void FakeBarcodeScanSession::emitFailure(const QString& message)
{
    emit failed(message);
}
