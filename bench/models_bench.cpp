// Reading and writing the stored list of programmes: 2,000 programmes of 50
// items each, the size of a large installation's preference value.
#include "models/module_items.h"
#include "models/saved_playlist.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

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

std::string storedList()
{
    Json list = Json::array();
    for (int p = 0; p < 2000; ++p) {
        QList<PlaylistItem> items;
        for (int i = 0; i < 50; ++i)
            items.append(sampleItem(p, i));
        list.push_back(SavedPlaylist({.localId = QStringLiteral("prog-%1").arg(p),
                                      .name = QStringLiteral("Programme %1").arg(p),
                                      .loop = true,
                                      .items = std::move(items),
                                      .overlay = ProgramOverlay{.enabled = true, .logoLocalPath = "/m/logo.png"},
                                      .roundScreen = false})
                           .toJson());
    }
    return list.dump();
}

const std::string& storedText()
{
    static const std::string text = storedList();
    return text;
}

std::vector<SavedPlaylist> readList(const std::string& text)
{
    const Json list = Json::parse(text);
    std::vector<SavedPlaylist> programmes;
    programmes.reserve(list.size());
    for (const Json& object : list)
        programmes.push_back(SavedPlaylist::fromJson(object));
    return programmes;
}

std::string writeList(const std::vector<SavedPlaylist>& programmes)
{
    Json list = Json::array();
    for (const SavedPlaylist& programme : programmes)
        list.push_back(programme.toJson());
    return list.dump();
}

void BM_StoredProgrammesRoundTrip(benchmark::State& state)
{
    const std::string& text = storedText();
    for (auto _ : state) {
        const std::string written = writeList(readList(text));
        benchmark::DoNotOptimize(written.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_StoredProgrammesRoundTrip)->Unit(benchmark::kMillisecond);

void BM_StoredProgrammesRead(benchmark::State& state)
{
    const std::string& text = storedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(readList(text));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_StoredProgrammesRead)->Unit(benchmark::kMillisecond);

void BM_StoredProgrammesWrite(benchmark::State& state)
{
    const std::vector<SavedPlaylist> programmes = readList(storedText());
    for (auto _ : state)
        benchmark::DoNotOptimize(writeList(programmes));
    state.counters["bytes"] = static_cast<double>(storedText().size());
}
BENCHMARK(BM_StoredProgrammesWrite)->Unit(benchmark::kMillisecond);

} // namespace
