#pragma once

#include "config/app_config.h"
#include "support/coro_test_helpers.h"
#include "support/fake_http_server.h"

#include <QStringList>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <chrono>

// Points every public search service at one loopback fake and gives each a
// fake key, so that a test can check that no message shows a key.
class SearchServiceTest : public ::testing::Test {
protected:
    using Reply = FakeHttpServer::Reply;

    // How a failure case is arranged: a reply of the fake, a refused
    // connection, or a fake that never answers.
    enum class Failure { Reply, Refused, Timeout };

    static constexpr std::chrono::milliseconds shortTimeout{300};

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        pointAt(server.port());
        AppConfig::setOverride("openweathermap_key", "owmkey0123456789abcdef0123456789ab");
        AppConfig::setOverride("google_api_key", "AIzaFakeGoogleKey0123456789abcdefghijk");
        AppConfig::setOverride("sncf_token", "5e2d7c10-aaaa-4bbb-8ccc-0123456789ab");
        AppConfig::setOverride("twelve_data_key", "tdkey0123456789abcdef0123456789ab");
        AppConfig::setOverride("unsplash_access_key", "UnsplashFakeAccessKey0123456789abcdefghijkl");
    }

    void TearDown() override { AppConfig::clearOverrides(); }

    static void pointAt(quint16 port)
    {
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        for (const char* name : {"openweathermap_base", "google_places_base", "sncf_base", "twelve_data_base",
                                 "unsplash_base"})
            AppConfig::setOverride(name, base);
    }

    // A loopback port where nothing listens any more.
    static quint16 closedPort()
    {
        QTcpServer listener;
        EXPECT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
        const quint16 port = listener.serverPort();
        listener.close();
        return port;
    }

    // Arranges a failure for requests to method + path.
    void arrange(Failure failure, const QByteArray& method, const QString& path, const Reply& reply = {})
    {
        switch (failure) {
        case Failure::Reply:
            server.setReply(method, path, reply);
            break;
        case Failure::Refused:
            pointAt(closedPort());
            break;
        case Failure::Timeout: {
            Reply silent;
            silent.neverAnswer = true;
            server.setReply(method, path, silent);
            break;
        }
        }
    }

    // The message of the Exception that the task fails with.
    template<class Exception, class T>
    static QString failureOf(QCoro::Task<T>&& task)
    {
        try {
            runTask(std::move(task));
        } catch (const Exception& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }

    static void expectNoKey(const QString& message)
    {
        for (const char* key : {"owmkey0123456789abcdef0123456789ab", "AIzaFakeGoogleKey0123456789abcdefghijk",
                                "5e2d7c10-aaaa-4bbb-8ccc-0123456789ab", "tdkey0123456789abcdef0123456789ab",
                                "UnsplashFakeAccessKey0123456789abcdefghijkl", "127.0.0.1"})
            EXPECT_FALSE(message.contains(QLatin1String(key))) << message.toStdString();
    }

    FakeHttpServer server;
};
