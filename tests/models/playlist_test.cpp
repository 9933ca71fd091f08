#include "models/playlist.h"

#include "models/model_test_support.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

TEST(Playlist, WritesTheManifest)
{
    const QList<PlaylistItem> items{
        PlaylistItem(PlaylistItem::Fields{.id = "i", .type = PlaylistItemType::image, .durationSec = 5,
                                          .fileName = "media_0.jpg", .localFilePath = "/m/a.jpg"})};
    EXPECT_EQ(Playlist("2024-03-05T13:07:09Z", "Accueil", true, items, std::nullopt).toJson().dump(),
              R"({"version":"2024-03-05T13:07:09Z","name":"Accueil","loop":true,"items":[{"id":"i","type":"image","fileName":"media_0.jpg","durationSec":5,"fit":"cover","transition":"fade"}]})");
    EXPECT_EQ(Playlist("v", "", false, {}, parse(R"({"enabled":true,"showClock":true})")).toJson().dump(),
              R"({"version":"v","name":"","loop":false,"items":[],"overlay":{"enabled":true,"showClock":true}})");
}

TEST(Playlist, VersionStampIsUtcToTheSecond)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QString stamp = Playlist::newVersion();
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)").match(stamp).hasMatch()) << stamp.toStdString();
    const QDateTime read = QDateTime::fromString(stamp, Qt::ISODate);
    EXPECT_EQ(read.timeSpec(), Qt::UTC);
    EXPECT_GE(read, before);
    EXPECT_LE(read, QDateTime::currentDateTimeUtc());
}

} // namespace
