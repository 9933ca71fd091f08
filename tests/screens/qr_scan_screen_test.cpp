#include "platform/barcode_decoder.h"
#include "platform/plugin_registry.h"
#include "screens/qr_scan_screen.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"
#include "ui/icon_button.h"
#include "ui/page_stack.h"
#include "ui/ui_test_helpers.h"

#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QString kCode = QStringLiteral(R"({"id":"ab12","name":"Accueil","ip":"192.168.1.42","port":8090})");

TEST(QrScanScreenParse, AcceptsOnlyPairingCodes)
{
    EXPECT_EQ(QrScanScreen::parse(kCode), (QrDeviceResult{"ab12", "Accueil", "192.168.1.42", 8090}));
    // A port written as text, empty texts, leading zeros and unknown keys.
    EXPECT_EQ(QrScanScreen::parse(R"({"id":"","name":"","ip":"010.001.001.001","port":"8090","x":[1]})"),
              (QrDeviceResult{"", "", "010.001.001.001", 8090}));
    EXPECT_EQ(QrScanScreen::parse(R"({"id":"a","name":"b","ip":"10.0.0.1","port":65535})")->port, 65535);
    EXPECT_EQ(QrScanScreen::parse(R"({"id":"a","name":"b","ip":"10.0.0.1","port":1})")->port, 1);

    const char* refused[] = {
        R"({"id":"a","name":"b","ip":"10.0.0.1","port":8090.5})",
        R"({"id":"a","ip":"10.0.0.1","port":8090})",                 // no name
        R"({"id":7,"name":"b","ip":"10.0.0.1","port":8090})",        // id not a text
        R"({"id":"a","name":"b","ip":"10.0.0.1"})",                  // no port
        R"({"id":"a","name":"b","ip":"10.0.0.1","port":true})",
        R"({"id":"a","name":"b","ip":"10.0.0.1","port":"80a"})",
        R"({"id":"a","name":"b","ip":"10.0.0.1","port":0})",
        R"({"id":"a","name":"b","ip":"10.0.0.1","port":65536})",
        R"({"id":"a","name":"b","ip":"10.0.0.1","port":"70000"})",
        R"({"id":"a","name":"b","ip":"10.0.0.1","port":18446744073709551615})",
        R"({"id":"a","name":"b","ip":"192.168.1.256","port":8090})",
        R"({"id":"a","name":"b","ip":"127.1","port":8090})",
        R"({"id":"a","name":"b","ip":"evil.example.com","port":8090})",
        R"({"id":"a","name":"b","ip":" 10.0.0.1","port":8090})",
        "192.168.1.42",
        R"(["ab12","Accueil","192.168.1.42",8090])",
        "not json at all",
        "",
    };
    for (const char* text : refused)
        EXPECT_EQ(QrScanScreen::parse(QString::fromUtf8(text)), std::nullopt) << text;
}

class QrScanScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        stack = new PageStack(window.get());
        (new QVBoxLayout(window.get()))->addWidget(stack);
        stack->setRoot(new QWidget);
        window->resize(500, 700);
        window->show();
    }

    // Opens the scan screen; the returned task completes with its result.
    QCoro::Task<QVariant> open()
    {
        screen = new QrScanScreen;
        return stack->pushForResult(screen);
    }

    FakeBarcodeScanSession* session() { return platform.barcodeScanner().lastSession(); }

    TestPlatform platform;
    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
    QPointer<QrScanScreen> screen;
};

TEST_F(QrScanScreenTest, AnInvalidCodeShowsTheBannerAndTheFirstValidCodeIsTheOnlyResult)
{
    auto task = open();
    ASSERT_TRUE(session());
    EXPECT_TRUE(session()->preview()->isVisibleTo(screen));
    auto* banner = screen->findChild<QLabel*>("errorBanner");
    EXPECT_FALSE(banner->isVisible());

    session()->emitDetection({});    // nothing read
    session()->emitDetection({""});  // a code without text
    EXPECT_FALSE(banner->isVisible());
    session()->emitDetection({"https://exemple.fr"});
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), "QR code invalide (format non reconnu).");
    EXPECT_EQ(banner->textFormat(), Qt::PlainText);
    EXPECT_FALSE(session()->isStopped()) << "reading goes on";

    QSignalSpy popped(stack, &PageStack::pagePopped);
    QPointer<FakeBarcodeScanSession> s = session();
    s->emitDetection({kCode, "ignored second code of the same frame"});
    // A detection already on its way when the first code closed the screen.
    emit s->detected({R"({"id":"zz","name":"Autre","ip":"10.0.0.9","port":8090})"});
    const QVariant result = runTask(std::move(task));
    ASSERT_TRUE(result.canConvert<QrDeviceResult>());
    EXPECT_EQ(result.value<QrDeviceResult>(), (QrDeviceResult{"ab12", "Accueil", "192.168.1.42", 8090}));
    EXPECT_EQ(popped.count(), 1);
    uitest::flushDeletes();
    EXPECT_TRUE(screen.isNull());
    EXPECT_TRUE(s.isNull()) << "the scan is released with the screen";
}

TEST_F(QrScanScreenTest, TheFlashButtonSwitchesTheTorchAndBackGivesNoResult)
{
    auto task = open();
    IconButton* flash = screen->torchButton();
    EXPECT_EQ(flash->accessibleName(), "Flash");
    QTest::mouseClick(flash, Qt::LeftButton);
    QTest::mouseClick(flash, Qt::LeftButton);
    QTest::mouseClick(flash, Qt::LeftButton);
    EXPECT_EQ(session()->torchChanges(), QList<bool>({true, false, true}));
    stack->back();
    EXPECT_FALSE(runTask(std::move(task)).isValid());
}

TEST_F(QrScanScreenTest, ACameraFailureClosesTheScreenWithItsMessage)
{
    auto task = open();
    session()->emitFailure("Aucune caméra n'est disponible.");
    const QVariant result = runTask(std::move(task));
    EXPECT_EQ(result.typeId(), QMetaType::QString);
    EXPECT_EQ(result.toString(), "Aucune caméra n'est disponible.");

    // No scanner at all.
    PluginRegistry::instance().clear();
    EXPECT_EQ(runTask(open()).toString(), "Aucune caméra n'est disponible.");
}

// Codes drawn by another encoder, read back by the decoder the camera uses,
// then handed to the screen as a detection.
TEST_F(QrScanScreenTest, ReadsCodesMadeByQrencode)
{
    if (QStandardPaths::findExecutable("qrencode").isEmpty())
        GTEST_SKIP() << "qrencode is not installed";
    QTemporaryDir dir;
    auto decodeImageOf = [&](const QString& text) {
        const QString file = dir.filePath("code.png");
        QProcess qrencode;
        qrencode.start("qrencode", {"-s", "6", "-o", file, text});
        EXPECT_TRUE(qrencode.waitForFinished(10000) && qrencode.exitCode() == 0);
        return decodeBarcodes(QImage(file));
    };

    auto task = open();
    const QString portAsText = R"({"id":"salle-2","name":"Salle « 2 »","ip":"10.1.2.3","port":"8091"})";
    for (const QString& invalid : {QString(R"({"id":"a","name":"b","ip":"10.1.2.3","port":99999})"),
                                   QString("WIFI:S:Accueil;T:WPA;P:secret;;")}) {
        const QStringList texts = decodeImageOf(invalid);
        ASSERT_EQ(texts, QStringList{invalid});
        session()->emitDetection(texts);
        EXPECT_EQ(screen->error(), "QR code invalide (format non reconnu).");
    }
    session()->emitDetection(decodeImageOf(portAsText));
    const QVariant result = runTask(std::move(task));
    EXPECT_EQ(result.value<QrDeviceResult>(), (QrDeviceResult{"salle-2", "Salle « 2 »", "10.1.2.3", 8091}));
}

} // namespace
