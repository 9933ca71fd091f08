#include "screens/qr_scan_screen.h"

#include "platform/barcode_scanner.h"
#include "platform/plugin_registry.h"
#include "services/player_address.h"
#include "ui/accessible_interfaces.h"
#include "ui/app_bar.h"
#include "ui/icon_button.h"
#include "ui/page_stack.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

const QString kNoCamera = QStringLiteral("Aucune caméra n'est disponible.");
constexpr int kFrameSide = 240;

// The square that shows where to hold the code; codes are read anywhere.
class AimingFrame : public QWidget {
public:
    explicit AimingFrame(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kFrameSide, kFrameSide);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }
};

std::optional<QString> textField(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QrScanScreen::QrScanScreen(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("Scanner le QR code"), this);
    torch_ = new IconButton(QStringLiteral("flash_on"), QStringLiteral("Flash"));
    bar->addAction(torch_);
    connect(torch_, &QToolButton::clicked, this, &QrScanScreen::toggleTorch);
    layout->addWidget(bar);

    view_ = new QWidget(this);
    view_->setObjectName(QStringLiteral("cameraView"));
    view_->setAutoFillBackground(true);
    QPalette dark = view_->palette();
    dark.setColor(QPalette::Window, Qt::black);
    view_->setPalette(dark);
    layout->addWidget(view_, 1);

    frame_ = new AimingFrame(view_);
    banner_ = new QLabel(view_);
    banner_->setObjectName(QStringLiteral("errorBanner"));
    banner_->setTextFormat(Qt::PlainText);
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setWordWrap(true);
    banner_->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 190); color: white; border-radius: 8px;"
                                          " padding: 10px 14px;"));
    banner_->hide();
    exposeAsAlert(banner_);

    BarcodeScanSession* session = nullptr;
    try {
        session = PluginRegistry::instance().barcodeScanner().start(this);
    } catch (...) {
        session = nullptr;
    }
    session_ = session;
    if (!session) {
        // Reported once whoever opened the screen waits for it.
        QMetaObject::invokeMethod(this, [this] { onFailure(kNoCamera); }, Qt::QueuedConnection);
    } else {
        connect(session, &BarcodeScanSession::detected, this, &QrScanScreen::onDetect);
        connect(session, &BarcodeScanSession::failed, this, &QrScanScreen::onFailure);
        if (QWidget* preview = session->preview()) {
            preview_ = preview;
            preview->setParent(view_);
            preview->show();
        }
    }
    frame_->raise();
    banner_->raise();
    view_->installEventFilter(this);
    place();
}

QrScanScreen::~QrScanScreen()
{
    if (session_) {
        session_->stop();
        delete session_.data();
    }
}

std::optional<QrDeviceResult> QrScanScreen::parse(const QString& rawText)
{
    const nlohmann::json json = nlohmann::json::parse(rawText.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto id = textField(json, "id");
    const auto name = textField(json, "name");
    const auto ip = textField(json, "ip");
    if (!id || !name || !ip)
        return std::nullopt;

    // A whole number, or a text that reads as one.
    const auto portValue = json.find("port");
    qint64 port = 0;
    if (portValue == json.end()) {
        return std::nullopt;
    } else if (portValue->is_number_unsigned()) {
        port = portValue->get<quint64>() > 65535u ? -1 : qint64(portValue->get<quint64>());
    } else if (portValue->is_number_integer()) {
        port = portValue->get<qint64>();
    } else if (portValue->is_string()) {
        bool ok = false;
        port = QString::fromStdString(portValue->get<std::string>()).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The same checks as an address typed by hand.
    if (!normalizePlayerAddress(*ip) || port < 1 || port > 65535)
        return std::nullopt;
    return QrDeviceResult{*id, *name, *ip, int(port)};
}

void QrScanScreen::onDetect(const QStringList& rawTexts)
{
    if (handled_)
        return;
    if (rawTexts.isEmpty() || rawTexts.first().isEmpty())
        return;
    const std::optional<QrDeviceResult> result = parse(rawTexts.first());
    if (!result) {
        error_ = QStringLiteral("QR code invalide (format non reconnu).");
        banner_->setText(error_);
        banner_->show();
        place();
        return;
    }
    handled_ = true;
    finish(QVariant::fromValue(*result));
}

void QrScanScreen::onFailure(const QString& message)
{
    if (handled_)
        return;
    handled_ = true;
    finish(message.isEmpty() ? kNoCamera : message);
}

void QrScanScreen::finish(const QVariant& result)
{
    if (session_)
        session_->stop();
    if (PageStack* stack = PageStack::of(this))
        stack->popPage(this, result);
}

void QrScanScreen::toggleTorch()
{
    torchOn_ = !torchOn_;
    if (session_)
        session_->setTorch(torchOn_);
    torch_->setIconName(torchOn_ ? QStringLiteral("flash_off") : QStringLiteral("flash_on"));
}

bool QrScanScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void QrScanScreen::place()
{
    const QRect area = view_->rect();
    if (preview_)
        preview_->setGeometry(area);
    frame_->move(area.center().x() - kFrameSide / 2, area.center().y() - kFrameSide / 2);
    if (banner_->isVisible() || !error_.isEmpty()) {
        const int width = qMax(0, area.width() - 48);
        const int height = banner_->heightForWidth(width);
        banner_->setGeometry(24, area.height() - height - 32, width, qMax(height, 0));
    }
}
