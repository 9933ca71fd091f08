#include "host/camera_barcode_scan_session.h"

#include "platform/barcode_decoder.h"

#include <QCamera>
#include <QFutureWatcher>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QtConcurrent/QtConcurrentRun>

CameraBarcodeScanSession::CameraBarcodeScanSession(QObject* parent) : BarcodeScanSession(parent)
{
    preview_ = new QVideoWidget;
    // Fill the view and crop what overflows.
    preview_->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
    decoding_ = new QFutureWatcher<QStringList>(this);
    connect(decoding_, &QFutureWatcher<QStringList>::finished, this, &CameraBarcodeScanSession::onDecoded);
    connect(preview_->videoSink(), &QVideoSink::videoFrameChanged, this, &CameraBarcodeScanSession::onFrame);

    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        // Reported once the caller has had the chance to connect.
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("Aucune caméra n'est disponible.")); });
        return;
    }
    camera_ = new QCamera(device, this);
    capture_ = new QMediaCaptureSession(this);
    capture_->setCamera(camera_);
    capture_->setVideoOutput(preview_.data());
    connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString&) {
        if (error != QCamera::NoError)
            fail(QStringLiteral("La caméra ne peut pas être utilisée."));
    });
    camera_->start();
}

CameraBarcodeScanSession::~CameraBarcodeScanSession()
{
    stop();
    delete preview_.data();
}

QWidget* CameraBarcodeScanSession::preview()
{
    return preview_.data();
}

void CameraBarcodeScanSession::setTorch(bool on)
{
    if (camera_ && !stopped_)
        camera_->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
}

bool CameraBarcodeScanSession::torchAvailable() const
{
    return camera_ && camera_->isTorchModeSupported(QCamera::TorchOn);
}

void CameraBarcodeScanSession::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    if (preview_)
        disconnect(preview_->videoSink(), nullptr, this, nullptr);
    if (camera_)
        camera_->stop();
}

void CameraBarcodeScanSession::onFrame(const QVideoFrame& frame)
{
    if (stopped_ || decoding_->isRunning() || !frame.isValid())
        return;
    if (sinceLastDecode_.isValid() && sinceLastDecode_.elapsed() < 1000 / maxDecodesPerSecond)
        return;
    sinceLastDecode_.start();
    const QImage image = frame.toImage();
    if (image.isNull())
        return;
    decoding_->setFuture(QtConcurrent::run([image] { return decodeBarcodes(image); }));
}

void CameraBarcodeScanSession::onDecoded()
{
    if (stopped_)
        return;
    const QStringList texts = decoding_->result();
    if (!texts.isEmpty())
        emit detected(texts);
}

void CameraBarcodeScanSession::fail(const QString& message)
{
    emit failed(message);
}
