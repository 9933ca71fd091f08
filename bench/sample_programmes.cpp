#include "sample_programmes.h"

#include "models/module_items.h"

using Json = nlohmann::ordered_json;

PlaylistItem sampleItem(int p, int i)
{
    const QString id = QStringLiteral("item-%1-%2").arg(p).arg(i);
    switch (i % 5) {
    case 0:
        return PlaylistItem::image({.id = id, .durationSec = 8,
                                    .localFilePath = QStringLiteral("/home/op/Documents/vorlane_media/%1.jpg").arg(id),
                                    .batchGroupId = QStringLiteral("batch-%1").arg(p)});
    case 1:
        return PlaylistItem(PlaylistItem::Fields{
            .id = id, .type = PlaylistItemType::video, .mute = true,
            .localFilePath = QStringLiteral("/home/op/Documents/vorlane_media/%1.mp4").arg(id)});
    case 2:
        return PlaylistItem::text({.id = id, .durationSec = 10, .text = QStringLiteral("Bienvenue à tous · %1").arg(i),
                                   .bgColor = "#0B3D5C", .textColor = "#FFFFFF", .fontSize = 52.5,
                                   .fontFamily = "Inter", .textAlign = "center"});
    case 3:
        return PlaylistItem::weather({.id = id, .durationSec = 15, .city = "Lyon,FR", .units = "metric", .theme = "light"});
    default:
        return roundItem(Json::parse(R"({"style":"minimal","hands":true,"numerals":"roman","accent":"#FF8800"})"), 12,
                         id, QStringLiteral("round_clock"));
    }
}

QList<SavedPlaylist> samplePlaylists(int count, int itemsEach)
{
    QList<SavedPlaylist> list;
    list.reserve(count);
    for (int p = 0; p < count; ++p) {
        QList<PlaylistItem> items;
        for (int i = 0; i < itemsEach; ++i)
            items.append(sampleItem(p, i));
        list.append(SavedPlaylist({.localId = QStringLiteral("prog-%1").arg(p),
                                   .name = QStringLiteral("Programme %1").arg(p),
                                   .loop = true,
                                   .items = std::move(items),
                                   .overlay = ProgramOverlay{.enabled = true, .logoLocalPath = "/m/logo.png"},
                                   .roundScreen = false}));
    }
    return list;
}
