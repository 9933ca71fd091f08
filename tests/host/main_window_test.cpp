#include "host/camera_barcode_scanner.h"
#include "host/desktop_url_launcher.h"
#include "host/host_application.h"
#include "host/keychain_secure_store.h"
#include "host/main_window.h"
#include "host/qsettings_preference_store.h"
#include "host/qt_file_picker.h"
#include "host/qt_file_selector.h"
#include "platform/app_paths.h"
#include "platform/platform_services.h"
#include "platform/plugin_registry.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        AppPaths::setPreferencesFileForTesting(dir_.filePath(QStringLiteral("preferences.ini")));
        PluginRegistry::instance().clear();
        PlatformServices::clear();
    }
    void TearDown() override
    {
        PluginRegistry::instance().clear();
        PlatformServices::clear();
        AppPaths::setPreferencesFileForTesting({});
    }
    QTemporaryDir dir_;
};

// A view that would like far more room than the window has.
class GreedyView : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return {2400, 1600}; }
};

TEST_F(MainWindowTest, PluginsAndServicesAreRegisteredInOrderBeforeTheEntryPoint)
{
    QStringList keysAtEntry;
    bool servicesAtEntry = false;
    QWidget* given = nullptr;
    MainWindow window([&](QWidget* container) {
        given = container;
        keysAtEntry = PluginRegistry::instance().keys();
        PlatformServices::secureStore();
        PlatformServices::clipboard();
        PlatformServices::networkInterfaces();
        servicesAtEntry = PlatformServices::createMdnsTransport() != nullptr;
    });

    EXPECT_EQ(keysAtEntry, (QStringList{"QtFilePicker", "QtFileSelector", "CameraBarcodeScanner",
                                        "QSettingsPreferenceStore", "DesktopUrlLauncher"}));
    EXPECT_TRUE(servicesAtEntry);
    EXPECT_EQ(given, window.container());
    EXPECT_EQ(window.centralWidget(), window.container());

    PluginRegistry& registry = PluginRegistry::instance();
    EXPECT_NE(dynamic_cast<QtFilePicker*>(&registry.filePicker()), nullptr);
    EXPECT_NE(dynamic_cast<QtFileSelector*>(&registry.fileSelector()), nullptr);
    EXPECT_NE(dynamic_cast<CameraBarcodeScanner*>(&registry.barcodeScanner()), nullptr);
    auto* preferences = dynamic_cast<QSettingsPreferenceStore*>(&registry.preferenceStore());
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(preferences->filePath(), AppPaths::preferencesFile());
    EXPECT_NE(dynamic_cast<DesktopUrlLauncher*>(&registry.urlLauncher()), nullptr);
    auto* secure = dynamic_cast<KeychainSecureStore*>(&PlatformServices::secureStore());
    ASSERT_NE(secure, nullptr);
    EXPECT_EQ(secure->service(), QStringLiteral("Vorlane Tamblorin"));
}

TEST_F(MainWindowTest, WindowKeepsItsOwnFrameWhateverItsContentAsksFor)
{
    MainWindow window([](QWidget* container) {
        auto* layout = new QVBoxLayout(container);
        layout->addWidget(new GreedyView(QStringLiteral("contenu")));
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(20);
    EXPECT_EQ(window.size(), QSize(MainWindow::defaultWidth, MainWindow::defaultHeight));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vorlane Tamblorin"));
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheApplication)
{
    configureHostApplication(*qApp);
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Vorlane"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Vorlane Tamblorin"));

    MainWindow window([](QWidget*) {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);

    QTimer::singleShot(0, &window, &QWidget::close);
    // Should the application stay up without its window, end the loop anyway.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(lastClosed.count(), 1);
}
}  // namespace
