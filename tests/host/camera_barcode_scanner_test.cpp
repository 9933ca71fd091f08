#include "host/camera_barcode_scan_session.h"
#include "host/camera_barcode_scanner.h"
#include "platform/qr_encoder.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
TEST(CameraBarcodeScanner, WithoutCameraTheSessionReportsAFailure)
{
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    CameraBarcodeScanner scanner;
    EXPECT_EQ(scanner.pluginName(), QStringLiteral("CameraBarcodeScanner"));
    QObject owner;
    BarcodeScanSession* session = scanner.start(&owner);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->parent(), &owner);
    QSignalSpy failed(session, &BarcodeScanSession::failed);
    QSignalSpy detected(session, &BarcodeScanSession::detected);
    ASSERT_TRUE(failed.wait(2000));
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("Aucune caméra n'est disponible."));
    EXPECT_TRUE(detected.isEmpty());

    // The view and the switches still work, and the view goes with the session.
    std::unique_ptr<QWidget> screen = std::make_unique<QWidget>();
    QWidget* preview = session->preview();
    ASSERT_NE(preview, nullptr);
    preview->setParent(screen.get());
    EXPECT_FALSE(session->torchAvailable());
    session->setTorch(true);
    session->stop();
    QPointer<QWidget> watch(preview);
    delete session;
    EXPECT_TRUE(watch.isNull());
}
}  // namespace

namespace {
QVideoFrame frameOf(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_BGRA8888));
    frame.map(QVideoFrame::WriteOnly);
    for (int y = 0; y < image.height(); ++y)
        memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), size_t(image.width()) * 4);
    frame.unmap();
    return frame;
}

// Frames reaching the camera view are decoded and each code found is reported
// with its raw text; once stopped, nothing more is reported.
TEST(CameraBarcodeScanner, FramesOfTheViewAreDecoded)
{
    CameraBarcodeScanner scanner;
    QObject owner;
    BarcodeScanSession* session = scanner.start(&owner);
    auto* view = qobject_cast<QVideoWidget*>(session->preview());
    ASSERT_NE(view, nullptr);
    QSignalSpy detected(session, &BarcodeScanSession::detected);

    const QString code = QStringLiteral(R"({"id":"ab12","name":"Hall","ip":"10.0.0.7","port":"8090"})");
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(170, 90, encodeQrCode(code, 300));
    painter.end();
    view->videoSink()->setVideoFrame(frameOf(picture));
    ASSERT_TRUE(detected.wait(5000));
    EXPECT_EQ(detected.first().first().toStringList(), QStringList{code});

    session->stop();
    detected.clear();
    QTest::qWait(1000 / CameraBarcodeScanSession::maxDecodesPerSecond + 50);
    view->videoSink()->setVideoFrame(frameOf(picture));
    EXPECT_FALSE(detected.wait(500));
}
}  // namespace
