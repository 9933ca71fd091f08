#pragma once

#include "models/qr_device_result.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class BarcodeScanSession;
class IconButton;
class QLabel;

// The full screen "Scanner le QR code": the camera view of the platform's
// barcode scanner under an aiming frame. The first pairing code read closes
// the screen with its QrDeviceResult; a code that is not one shows "QR code
// invalide (format non reconnu)." and reading goes on. The back action
// closes it without a result. When the camera cannot be used (the scanner
// cannot start, or its session fails), the screen closes with the failure's
// French message as a QString instead. The scan is stopped and released with
// the screen.
class QrScanScreen : public QWidget {
    Q_OBJECT
public:
    explicit QrScanScreen(QWidget* parent = nullptr);
    ~QrScanScreen() override;

    // The pairing code in a QR code's text: a JSON object with the texts
    // "id", "name" and "ip" and the "port" as a whole number or a text holding
    // one (other keys are ignored). The address must be a plain IPv4 address
    // (normalizePlayerAddress) and the port 1 to 65535, as for an address
    // typed by hand; anything else gives none.
    static std::optional<QrDeviceResult> parse(const QString& rawText);

    QString error() const { return error_; }
    bool torchOn() const { return torchOn_; }
    IconButton* torchButton() const { return torch_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onDetect(const QStringList& rawTexts);
    void onFailure(const QString& message);
    void toggleTorch();
    void finish(const QVariant& result);
    void place();

    QPointer<BarcodeScanSession> session_;
    QWidget* view_;
    QPointer<QWidget> preview_;
    QWidget* frame_;
    QLabel* banner_;
    IconButton* torch_;
    bool handled_ = false;
    bool torchOn_ = false;
    QString error_;
};
