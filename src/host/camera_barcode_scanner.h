#pragma once

#include "platform/barcode_scanner.h"

// BarcodeScanner through Qt Multimedia's default camera; frames are decoded
// with ZXing.
class CameraBarcodeScanner : public BarcodeScanner {
public:
    QString pluginName() const override { return QStringLiteral("CameraBarcodeScanner"); }
    BarcodeScanSession* start(QObject* parent) override;
};
