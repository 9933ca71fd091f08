#include "support/test_platform.h"

#include "platform/app_paths.h"
#include "platform/platform_services.h"
#include "platform/plugin_registry.h"
#include "platform/qt_tcp_client.h"

#include <QDir>

TestPlatform::TestPlatform()
    : filePicker_(std::make_shared<ScriptedFilePicker>()),
      fileSelector_(std::make_shared<FakeFileSelector>()),
      barcodeScanner_(std::make_shared<FakeBarcodeScanner>()),
      preferences_(std::make_shared<FakePreferenceStore>()),
      urlLauncher_(std::make_shared<FakeUrlLauncher>()),
      secureStore_(std::make_shared<FakeSecureStore>()),
      clipboard_(std::make_shared<FakeClipboard>()),
      networkInterfaces_(std::make_shared<FakeNetworkInterfaceSource>())
{
    PluginRegistry& registry = PluginRegistry::instance();
    registry.clear();
    registry.registerPlugin(filePicker_);
    registry.registerPlugin(fileSelector_);
    registry.registerPlugin(barcodeScanner_);
    registry.registerPlugin(preferences_);
    registry.registerPlugin(urlLauncher_);

    PlatformServices::clear();
    PlatformServices::setSecureStore(secureStore_);
    PlatformServices::setClipboard(clipboard_);
    PlatformServices::setNetworkInterfaceSource(networkInterfaces_);
    PlatformServices::setMdnsTransportFactory(mdns_.factory());
    // Real sockets: tests point them at servers on 127.0.0.1.
    PlatformServices::setTcpClientFactory([] { return std::make_unique<QtTcpClient>(); });

    QDir(root_.path()).mkpath(QStringLiteral("Documents"));
    AppPaths::setDocumentsDirForTesting(root_.filePath(QStringLiteral("Documents")));
    AppPaths::setPreferencesFileForTesting(root_.filePath(QStringLiteral("AppData/preferences.ini")));
}

TestPlatform::~TestPlatform()
{
    PluginRegistry::instance().clear();
    PlatformServices::clear();
    AppPaths::setDocumentsDirForTesting({});
    AppPaths::setPreferencesFileForTesting({});
}

QString TestPlatform::documentsDir() const
{
    return AppPaths::documentsDir();
}

QString TestPlatform::mediaDir() const
{
    return AppPaths::mediaDir();
}
