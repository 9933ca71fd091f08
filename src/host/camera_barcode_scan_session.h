#pragma once

#include "platform/barcode_scanner.h"

#include <QElapsedTimer>
#include <QPointer>

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoWidget;
template <typename T>
class QFutureWatcher;

// A running scan of the default camera: shows its picture, decodes a frame at
// a time off the event loop and reports the codes it finds.
class CameraBarcodeScanSession : public BarcodeScanSession {
    Q_OBJECT
public:
    explicit CameraBarcodeScanSession(QObject* parent = nullptr);
    ~CameraBarcodeScanSession() override;

    QWidget* preview() override;
    void setTorch(bool on) override;
    bool torchAvailable() const override;
    void stop() override;

    // At most this many frames are decoded per second.
    static constexpr int maxDecodesPerSecond = 5;

private:
    void onFrame(const QVideoFrame& frame);
    void onDecoded();
    void fail(const QString& message);

    QPointer<QVideoWidget> preview_;
    QCamera* camera_ = nullptr;
    QMediaCaptureSession* capture_ = nullptr;
    QFutureWatcher<QStringList>* decoding_ = nullptr;
    QElapsedTimer sinceLastDecode_;
    bool stopped_ = false;
};
