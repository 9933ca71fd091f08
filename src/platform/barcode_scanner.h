#pragma once

#include "platform/platform_plugin.h"

#include <QObject>
#include <QStringList>

class QWidget;

// A running camera scan. Emits the raw texts of every detection until stopped
// or destroyed.
class BarcodeScanSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QWidget* preview() = 0;  // the camera view, owned by the session
    virtual void setTorch(bool on) = 0;
    virtual bool torchAvailable() const = 0;
    virtual void stop() = 0;
signals:
    void detected(const QStringList& rawTexts);
    void failed(const QString& message);
};

// Camera barcode scanner for QR codes.
class BarcodeScanner : public PlatformPlugin {
public:
    virtual BarcodeScanSession* start(QObject* parent) = 0;
};
