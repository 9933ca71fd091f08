#pragma once

#include "platform/barcode_scanner.h"

#include <QPointer>

// A scan session that tests drive: they make it report detections.
class FakeBarcodeScanSession : public BarcodeScanSession {
    Q_OBJECT
public:
    explicit FakeBarcodeScanSession(bool torchAvailable, QObject* parent = nullptr);
    ~FakeBarcodeScanSession() override;

    QWidget* preview() override;
    void setTorch(bool on) override;
    bool torchAvailable() const override { return torchAvailable_; }
    void stop() override { stopped_ = true; }

    // Emits detected(rawTexts) as the camera would; nothing once stopped.
    void emitDetection(const QStringList& rawTexts);
    void emitFailure(const QString& message);

    bool isStopped() const { return stopped_; }
    bool torchOn() const { return torchOn_; }
    const QList<bool>& torchChanges() const { return torchChanges_; }

private:
    QPointer<QWidget> preview_;
    bool torchAvailable_;
    bool stopped_ = false;
    bool torchOn_ = false;
    QList<bool> torchChanges_;
};
