#include "host/camera_barcode_scanner.h"

#include "host/camera_barcode_scan_session.h"

BarcodeScanSession* CameraBarcodeScanner::start(QObject* parent)
{
    return new CameraBarcodeScanSession(parent);
}
