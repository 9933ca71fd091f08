#include "support/fake_player.h"

#include <gtest/gtest.h>

FakePlayer::FakePlayer(QObject* parent) : FakeHttpServer(parent)
{
    EXPECT_TRUE(listen()) << "the fake player could not listen on 127.0.0.1";
    setInfo(defaultInfo());
    setReply("POST", QStringLiteral("/playlist"), Reply::json({{"status", "ok"}}));
    setReply("POST", QStringLiteral("/command"), Reply::json({{"ok", true}}));
    setDefaultReply(Reply::json({{"message", "Route inconnue"}}, 404));
}

nlohmann::ordered_json FakePlayer::defaultInfo()
{
    return {{"id", "fake-player"},      {"name", "Écran de test"}, {"width", 1920},
            {"height", 1080},           {"appVersion", "1.0.0"},   {"orientationMode", "auto"},
            {"faceCount", 1},           {"screenType", "landscape"}};
}

void FakePlayer::setInfo(const nlohmann::ordered_json& info)
{
    setReply("GET", QStringLiteral("/info"), Reply::json(info));
}
