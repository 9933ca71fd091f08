#include "platform/app_paths.h"
#include "platform/clipboard.h"
#include "platform/network_interface_source.h"
#include "platform/platform_services.h"
#include "platform/plugin_registry.h"
#include "platform/preference_store.h"
#include "platform/secure_store.h"
#include "support/test_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
TEST(PlatformServices, NothingRegisteredIsALogicError)
{
    PlatformServices::clear();
    EXPECT_THROW(PlatformServices::secureStore(), std::logic_error);
    EXPECT_THROW(PlatformServices::clipboard(), std::logic_error);
    EXPECT_THROW(PlatformServices::networkInterfaces(), std::logic_error);
    EXPECT_THROW(PlatformServices::createMdnsTransport(), std::logic_error);
    EXPECT_THROW(PlatformServices::createTcpClient(), std::logic_error);
}

TEST(TestPlatform, RegistersFakesInTheHostsOrderAndClearsThemAfterwards)
{
    QString documents;
    {
        TestPlatform platform;
        EXPECT_EQ(PluginRegistry::instance().keys(),
                  (QStringList{"ScriptedFilePicker", "FakeFileSelector", "FakeBarcodeScanner", "FakePreferenceStore",
                               "FakeUrlLauncher"}));
        EXPECT_EQ(&PluginRegistry::instance().preferenceStore(), &platform.preferences());
        EXPECT_EQ(&PlatformServices::secureStore(), &platform.secureStore());
        EXPECT_EQ(&PlatformServices::clipboard(), &platform.clipboard());
        EXPECT_EQ(&PlatformServices::networkInterfaces(), &platform.networkInterfaces());
        auto transport = PlatformServices::createMdnsTransport();
        EXPECT_EQ(platform.mdns().lastTransport(), transport.get());

        documents = platform.documentsDir();
        EXPECT_TRUE(QFileInfo(documents).isDir());
        EXPECT_EQ(AppPaths::documentsDir(), documents);
        EXPECT_EQ(AppPaths::mediaDir(), documents + QStringLiteral("/vorlane_media"));
        EXPECT_TRUE(AppPaths::preferencesFile().startsWith(QFileInfo(documents).path()));
    }
    EXPECT_TRUE(PluginRegistry::instance().keys().isEmpty());
    EXPECT_THROW(PlatformServices::secureStore(), std::logic_error);
    EXPECT_FALSE(QFileInfo::exists(documents));
    EXPECT_EQ(AppPaths::documentsDir(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

TEST(NetworkInterfaceSource, KeepsUsableIpv4AddressesInThePlatformsOrder)
{
    NetworkInterfaceInfo lo{QStringLiteral("lo"), QStringLiteral("lo"), {{QStringLiteral("127.0.0.1"), 8}}};
    lo.isLoopback = true;
    const NetworkInterfaceInfo wifi{QStringLiteral("wlan0"), QStringLiteral("wlan0"),
                                    {{QStringLiteral("169.254.3.4"), 16}, {QStringLiteral("192.168.1.20"), 24}}};
    const NetworkInterfaceInfo onlyLinkLocal{QStringLiteral("eth1"), QStringLiteral("eth1"),
                                             {{QStringLiteral("169.254.9.9"), 16}}};
    const NetworkInterfaceInfo docker{QStringLiteral("docker0"), QStringLiteral("docker0"),
                                      {{QStringLiteral("172.17.0.1"), 16}, {QStringLiteral("127.0.0.2"), 8}}};

    const auto kept = NetworkInterfaceSource::withoutLoopbackAndLinkLocal({lo, wifi, onlyLinkLocal, docker});
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].name, QStringLiteral("wlan0"));
    EXPECT_EQ(kept[0].ipv4, (QList<NetworkAddress>{{QStringLiteral("192.168.1.20"), 24}}));
    // Virtual-looking names are the caller's to judge.
    EXPECT_EQ(kept[1].name, QStringLiteral("docker0"));
    EXPECT_EQ(kept[1].ipv4, (QList<NetworkAddress>{{QStringLiteral("172.17.0.1"), 16}}));
}

TEST(FakeSecureStoreAndPreferences, FailuresAreThoseOfTheRealStores)
{
    TestPlatform platform;
    FakePreferenceStore& preferences = platform.preferences();
    preferences.setStringList(QStringLiteral("k"), {QStringLiteral("a")});
    EXPECT_EQ(preferences.getString(QStringLiteral("k")), std::nullopt);
    preferences.setFailWrites(true);
    EXPECT_THROW(preferences.setString(QStringLiteral("k"), QStringLiteral("b")), PreferenceStoreError);
    EXPECT_EQ(preferences.getStringList(QStringLiteral("k")), QStringList{QStringLiteral("a")});

    platform.secureStore().setUnavailable(true);
    bool unavailable = false;
    auto task = [](SecureStore& store, bool* flag) -> QCoro::Task<void> {
        try {
            co_await store.write(QStringLiteral("k"), QStringLiteral("v"));
        } catch (const SecureStoreError& error) {
            *flag = error.kind() == SecureStoreError::Kind::Unavailable;
        }
    }(PlatformServices::secureStore(), &unavailable);
    for (int i = 0; i < 50 && !unavailable; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(unavailable);
    EXPECT_TRUE(platform.secureStore().entries().isEmpty());
}
}  // namespace
