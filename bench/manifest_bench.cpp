// Manifest building for large programmes and schedule bundles, and sending a
// programme with 1 GB of media to a loopback sink through DeviceApi next to
// curl (-F) sending the same parts, with their ratio.

#include "services/device_api.h"
#include "services/manifest_builder.h"
#include "bench_support.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

using Json = nlohmann::ordered_json;

// ---- Building ----------------------------------------------------------------------

// Item i of programme p: photos and videos drawn from a shared pool of files
// (so that many are already registered), texts, meeting rooms with a
// background, and now and then a legal board with its documents.
PlaylistItem sampleItem(int p, int i)
{
    // The pair of p and i keeps the id unique across a whole bundle, even where two items point at
    // the same file.
    const QString id = QStringLiteral("item-%1-%2").arg(p).arg(i);
    const QString folder = QStringLiteral("/Users/op/Documents/vorlane_media/");
    switch (i % 6) {
    case 0:
    case 1:
        // The programme number shifts the choice by 7, so neighbouring programmes overlap: item 7
        // of programme 0 and item 0 of programme 1 both give photo-7.JPG. Within one programme a
        // photo comes back after 1,200 items, the first distance that is a multiple of both 6 and
        // 400.
        return PlaylistItem::image({.id = id, .durationSec = 8,
                                    .localFilePath = folder + QStringLiteral("photo-%1.JPG").arg((p * 7 + i) % 400)});
    case 2:
        return PlaylistItem({.id = id, .type = PlaylistItemType::video, .mute = true,
                             .localFilePath = folder + QStringLiteral("clip-%1.mp4").arg((p + i) % 100)});
    case 3:
        return PlaylistItem::text({.id = id, .durationSec = 10, .text = QStringLiteral("Bienvenue · %1").arg(i),
                                   .bgColor = "#0B3D5C", .textColor = "#FFFFFF"});
    case 4:
        // The background depends on i alone, so it is shared between programmes. i is even in this
        // branch, which leaves ten possible values of i % 20 and so ten images.
        return PlaylistItem({.id = id, .type = PlaylistItemType::meetingRoom, .durationSec = 3600,
                             .meetingRoomLabel = QStringLiteral("Salle %1").arg(i),
                             .meetingRoomBgImagePath = folder + QStringLiteral("salle-%1.png").arg(i % 20)});
    default: {
        // Here i % 30 can only be 5, 11, 17, 23 or 29, so the boards of all programmes together
        // name 50 documents: items 5 and 35 list the same ten.
        Json files = Json::object();
        for (int d = 0; d < 10; ++d)
            files[QStringLiteral("doc-%1-%2.pdf").arg(i % 30).arg(d).toStdString()] =
                (folder + QStringLiteral("legal/doc-%1-%2.pdf").arg(i % 30).arg(d)).toStdString();
        // The board's type is carried as text in rawType, with unknown as the enumerator, and its
        // content as JSON in extra. _legalFiles maps each document's name to its local path.
        return PlaylistItem({.id = id, .type = PlaylistItemType::unknown, .rawType = QStringLiteral("legal_board"),
                             .extra = Json{{"legal", {{"commune", "Vorlane"}}}, {"_legalFiles", std::move(files)}}});
    }
    }
}

// The kinds of item follow a cycle of six, so 200 items make 33 full rounds and two more photos.
// The logo is chosen by p % 5: programmes 0 and 5 have the same one, which gives a bundle shared
// files outside its items too.
SavedPlaylist sampleProgramme(int p, int items)
{
    QList<PlaylistItem> list;
    for (int i = 0; i < items; ++i)
        list.append(sampleItem(p, i));
    return SavedPlaylist({.localId = QStringLiteral("prog-%1").arg(p), .name = QStringLiteral("Programme %1").arg(p),
                          .loop = true, .items = std::move(list),
                          .overlay = ProgramOverlay{.enabled = true,
                                                    .logoLocalPath = QStringLiteral("/m/logo-%1.png").arg(p % 5),
                                                    .newsTickerEnabled = true,
                                                    .newsTickerFeedUrl = "https://actu.example/rss"},
                          .roundScreen = false});
}

// Times the build together with the conversion to JSON and its text. The programme is made once
// before the loop, so the cost of making the sample stays out of the figure.
void BM_BuildLargeProgramme(benchmark::State& state)
{
    const SavedPlaylist programme = sampleProgramme(0, int(state.range(0)));
    qsizetype files = 0;
    for (auto _ : state) {
        const ManifestBuildResult result = ManifestBuilder::build(programme);
        const std::string text = result.playlist.toJson().dump();
        benchmark::DoNotOptimize(text.data());
        // The input is the same in each iteration, so the count left by the last one is the one
        // reported.
        files = result.files.size();
    }
    state.counters["items"] = double(state.range(0));
    state.counters["uploads"] = double(files);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildLargeProgramme)->Arg(5000)->Unit(benchmark::kMillisecond);

// Each programme gets 200 items and one slot. With the argument 100, one iteration builds a
// manifest from 20,000 items, many of them naming files that other programmes name too.
void BM_BuildBundle(benchmark::State& state)
{
    const int count = int(state.range(0));
    QList<SavedPlaylist> programmes;
    DeviceSchedule schedule(QStringLiteral("player"));
    for (int p = 0; p < count; ++p) {
        programmes.append(sampleProgramme(p, 200));
        schedule.programIds.append(programmes.back().localId());
        // The slots differ only in their id and programme: they all cover the same days and hours,
        // so the schedule overlaps itself completely.
        schedule.slotList.append(ScheduleSlot(QStringLiteral("%1").arg(p), programmes.back().localId(), {1, 2, 3, 4, 5},
                                              "08:00", "12:00", std::nullopt, std::nullopt, "Matin", 0, true));
    }
    // front() needs a list that is not empty, so the benchmark's argument must be at least 1.
    schedule.defaultProgramId = programmes.front().localId();
    qsizetype files = 0;
    for (auto _ : state) {
        const BundleBuildResult result = ManifestBuilder::buildBundle(programmes, schedule);
        const std::string text = result.manifest.dump();
        benchmark::DoNotOptimize(text.data());
        files = result.files.size();
    }
    state.counters["programmes"] = double(count);
    state.counters["uploads"] = double(files);
    state.SetItemsProcessed(state.iterations() * count * 200);
}
BENCHMARK(BM_BuildBundle)->Arg(100)->Unit(benchmark::kMillisecond);

// ---- Sending ------------------------------------------------------------------------




// The same multipart request with curl: the manifest, then each upload under
// its name.
QStringList curlArguments(const QString& manifestPath, const QList<PlaylistUploadFile>& files, const QUrl& url)
{
    // Proxies are turned off for every host, so that a proxy set in the environment cannot come
    // between curl and the loopback sink. The answer's body is thrown away, and errors are still
    // printed in silent mode.
    QStringList arguments = {QStringLiteral("-sS"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                             QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-F"),
                             QStringLiteral("manifest=@%1;type=application/json;filename=manifest.json")
                                 .arg(manifestPath)};
    for (const PlaylistUploadFile& file : files) {
        // The two-argument arg() fills both places in one pass, so a percent sign in the name is
        // not taken for a placeholder. The fixed video type suits this benchmark, whose uploads
        // are all clips.
        arguments << QStringLiteral("-F")
                  << QStringLiteral("%1=@%2;type=video/mp4;filename=%1").arg(file.name, file.localPath);
    }
    arguments << url.toString();
    return arguments;
}

// Each iteration sends the same files twice, first through DeviceApi and then with curl, and only
// the first run counts as the iteration's time. A failed step ends the benchmark with an error, so
// no rate is computed from a partial upload.
void BM_SendProgrammeOneGigabyte(benchmark::State& state)
{
    ensureBenchApplication();
    constexpr int kFiles = 4;
    // The size is 64-bit so that the total is computed in 64 bits as well: four files make
    // 1,073,741,824 bytes, but eight would already overflow a 32-bit int.
    constexpr qint64 kFileSize = qint64(256) << 20;
    constexpr qint64 kTotal = kFiles * kFileSize;

    // The temporary folder and its files go away with it.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    QList<PlaylistItem> items;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = dir.filePath(QStringLiteral("clip-%1.mp4").arg(i));
        if (!writePatternFile(path, kFileSize, i)) {
            state.SkipWithError("cannot write the media files");
            return;
        }
        items.append(PlaylistItem({.id = QStringLiteral("v%1").arg(i), .type = PlaylistItemType::video,
                                   .durationSec = 30, .localFilePath = path}));
    }
    const SavedPlaylist programme({.localId = "prog", .name = "Un gigaoctet", .loop = true, .items = items,
                                   .overlay = ProgramOverlay{}, .roundScreen = false});

    UploadSink sink(QStringLiteral("/playlist"));
    if (!sink.listening()) {
        state.SkipWithError("the sink cannot listen");
        return;
    }
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        std::fprintf(stderr, "curl not found: only DeviceApi is measured\n");

    DeviceApi api;
    double apiSeconds = 0;
    double curlSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The build and the conversion to JSON are inside the timed part; curl below is given the
        // finished manifest.
        const ManifestBuildResult built = ManifestBuilder::build(programme);
        const Json manifest = built.playlist.toJson();
        const auto sent =
            waitForOutcome(api.sendManifest(QStringLiteral("127.0.0.1"), sink.port(), manifest, built.files));
        if (!sent.ok()) {
            state.SkipWithError(sent.failure.c_str());
            return;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        // The body also holds the manifest and the multipart headers, so a whole upload is
        // strictly larger than the media. A body of exactly kTotal bytes would mean that something
        // is missing.
        if (sink.takeBodySize() <= kTotal) {
            state.SkipWithError("DeviceApi's upload did not arrive whole");
            return;
        }
        apiSeconds += seconds;
        // Manual timing needs a time for each iteration, so this comes before the continue that
        // skips curl.
        state.SetIterationTime(seconds);

        if (curl.isEmpty())
            continue;
        const QString manifestPath = dir.filePath(QStringLiteral("manifest.json"));
        QFile manifestFile(manifestPath);
        if (!manifestFile.open(QIODevice::WriteOnly) ||
            manifestFile.write(QByteArray::fromStdString(manifest.dump())) < 0) {
            state.SkipWithError("cannot write the manifest for curl");
            return;
        }
        // Closing flushes QFile's buffer; otherwise curl could read a manifest that is cut short.
        manifestFile.close();
        QProcess process;
        timer.restart();
        process.start(curl, curlArguments(manifestPath, built.files, sink.url()));
        // This blocks the thread without running its event loop, so the sink must be able to
        // receive without it. After ten minutes it gives up, and the return then destroys the
        // process object, which kills curl.
        const bool finished = process.waitForFinished(600000);
        const double curlRun = double(timer.nsecsElapsed()) / 1e9;
        if (!finished || process.exitCode() != 0 || sink.takeBodySize() <= kTotal) {
            state.SkipWithError("curl's upload did not arrive whole");
            return;
        }
        curlSeconds += curlRun;
    }

    // Decimal megabytes of media only, without the multipart framing: two iterations make about
    // 2,147 MB, so 4 seconds in total would give about 537 MB/s.
    const double megabytes = double(kTotal) * double(state.iterations()) / 1e6;
    state.SetBytesProcessed(kTotal * qint64(state.iterations()));
    state.counters["device_api_MB_per_s"] = megabytes / apiSeconds;
    // Stays zero when curl was not found; the test avoids a division by zero and leaves both
    // counters out.
    if (curlSeconds > 0) {
        state.counters["curl_MB_per_s"] = megabytes / curlSeconds;
        state.counters["device_api_vs_curl"] = curlSeconds / apiSeconds;  // > 1: DeviceApi is faster
    }
}
// Manual time is needed because the loop's own clock would also count curl's run.
BENCHMARK(BM_SendProgrammeOneGigabyte)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
