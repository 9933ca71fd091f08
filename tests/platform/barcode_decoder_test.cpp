#include "platform/barcode_decoder.h"
#include "platform/qr_encoder.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>

namespace {
const QString pairingCode = QStringLiteral(R"({"id":"ab12","name":"Accueil","ip":"192.168.1.42","port":8090})");

// A code drawn by another encoder (the qrencode tool), as a camera would see
// it: in the middle of a larger grey frame, in colour.
QImage framedCodeFromQrencode(const QString& text, QTemporaryDir& dir)
{
    const QString file = dir.filePath(QStringLiteral("code.png"));
    QProcess qrencode;
    qrencode.start(QStringLiteral("qrencode"), {QStringLiteral("-s"), QStringLiteral("6"), QStringLiteral("-o"), file, text});
    if (!qrencode.waitForFinished(10000) || qrencode.exitCode() != 0)
        return {};
    const QImage code(file);
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(QColor(120, 130, 140));
    QPainter painter(&frame);
    painter.drawImage((frame.width() - code.width()) / 2, (frame.height() - code.height()) / 2, code);
    return frame;
}

TEST(BarcodeDecoder, ReadsACodeInACameraFrame)
{
    if (QStandardPaths::findExecutable(QStringLiteral("qrencode")).isEmpty())
        GTEST_SKIP() << "qrencode is not installed";
    QTemporaryDir dir;
    const QImage frame = framedCodeFromQrencode(pairingCode, dir);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(decodeBarcodes(frame), QStringList{pairingCode});
    // Turned a quarter, as a camera held sideways gives it.
    EXPECT_EQ(decodeBarcodes(frame.transformed(QTransform().rotate(90))), QStringList{pairingCode});
}

TEST(BarcodeDecoder, NothingInAnImageWithoutCode)
{
    QImage blank(640, 480, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(decodeBarcodes(blank).isEmpty());
    EXPECT_TRUE(decodeBarcodes(QImage()).isEmpty());
}

TEST(QrEncoder, EncodedTextsDecodeToTheSameText)
{
    const QStringList texts{
        pairingCode,
        QStringLiteral("https://exemple.fr/livre-d-or?code=X7"),
        QStringLiteral("Salle « Église » — café crème"),
        QStringLiteral("🙂 日本"),
        QStringLiteral(" espaces "),
    };
    for (const QString& text : texts) {
        const QImage image = encodeQrCode(text, 300);
        ASSERT_FALSE(image.isNull()) << text.toStdString();
        EXPECT_GE(image.width(), 300);
        EXPECT_EQ(image.width(), image.height());
        EXPECT_EQ(decodeBarcodes(image.convertToFormat(QImage::Format_ARGB32)), QStringList{text}) << text.toStdString();
    }
}

TEST(QrEncoder, TooLongTextGivesNoImage)
{
    EXPECT_TRUE(encodeQrCode(QString(8000, QLatin1Char('x')), 300).isNull());
}
}  // namespace
