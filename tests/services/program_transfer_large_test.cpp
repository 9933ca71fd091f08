// A programme with a video of just over 2 GiB goes out and back in with the
// live heap bounded: media are streamed, never held whole.
#include "services/program_transfer.h"

#include "support/coro_test_helpers.h"
#include "support/test_platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC ships the runtime but not this header.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Past 2^31, so that any 32-bit size or offset would show.
constexpr qint64 kVideoSize = 2LL * 1024 * 1024 * 1024 + 4093;
constexpr qint64 kMaxHeapGrowth = 64LL * 1024 * 1024;

// Marks written into the otherwise sparse video, at its start, across 2^31
// and at its end.
const QList<std::pair<qint64, QByteArray>>& marks()
{
    static const QList<std::pair<qint64, QByteArray>> list = {
        {0, "début"}, {(1LL << 31) - 3, "milieu"}, {kVideoSize - 3, "fin"}};
    return list;
}

QByteArray readAt(const QString& path, qint64 offset, qint64 count)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return file.read(count);
}

TEST(ProgramTransferLarge, TwoGigabyteExportAndImportKeepTheHeapBounded)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "live heap is measured with AddressSanitizer's allocator only";
#else
    TestPlatform platform;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Picked media are kept in the media folder: only those are exported.
    ASSERT_TRUE(QDir().mkpath(platform.mediaDir() + QStringLiteral("/picked")));
    const QString video = platform.mediaDir() + QStringLiteral("/picked/grand.MP4");
    {
        QFile file(video);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kVideoSize));  // sparse: made without writing 2 GiB
        for (const auto& [offset, bytes] : marks()) {
            ASSERT_TRUE(file.seek(offset));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
    }
    ASSERT_EQ(QFileInfo(video).size(), kVideoSize);
    const SavedPlaylist program({.localId = "p1", .name = "Grand film",
                                 .items = {PlaylistItem({.id = "v1", .type = PlaylistItemType::video,
                                                         .fileName = "grand.MP4", .localFilePath = video})}});
    const QString target = dir.filePath(QStringLiteral("grand.vtprog"));

    // The event loop samples the live heap while the workers copy: it keeps
    // running all along.
    const std::size_t baseline = __sanitizer_get_current_allocated_bytes();
    std::size_t peak = baseline;
    int ticks = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        peak = std::max(peak, __sanitizer_get_current_allocated_bytes());
        ++ticks;
    });
    sampler.start(5);

    QElapsedTimer clock;
    clock.start();
    const ProgramExport prepared = ProgramTransfer::prepare(program);
    runTask(prepared.writeTo(target), 10min);
    const qint64 exportMs = clock.restart();
    const int exportTicks = ticks;
    const ProgramImport imported = runTask(ProgramTransfer::importFile(target, {}), 10min);
    const qint64 importMs = clock.elapsed();
    sampler.stop();
    peak = std::max(peak, __sanitizer_get_current_allocated_bytes());

    std::printf("export %lld ms, import %lld ms, live heap growth %.1f MiB\n", static_cast<long long>(exportMs),
                static_cast<long long>(importMs), double(peak - baseline) / (1024.0 * 1024.0));
    EXPECT_LT(peak - baseline, std::size_t(kMaxHeapGrowth));
    EXPECT_GT(exportTicks, 0);
    EXPECT_GT(ticks - exportTicks, 0);

    EXPECT_EQ(QFileInfo(target).size(), prepared.header.size() + kVideoSize);
    ASSERT_EQ(imported.fileCount, 1);
    const QString copy = imported.program.items().at(0).fields().localFilePath.value_or(QString());
    ASSERT_TRUE(copy.startsWith(platform.mediaDir() + QLatin1Char('/'))) << copy.toStdString();
    EXPECT_TRUE(copy.endsWith(QLatin1String(".mp4")));
    EXPECT_EQ(QFileInfo(copy).size(), kVideoSize);
    for (const auto& [offset, bytes] : marks())
        EXPECT_EQ(readAt(copy, offset, bytes.size()), bytes) << offset;
    EXPECT_EQ(readAt(copy, 1LL << 30, 4), QByteArray(4, '\0'));

    // Nothing else was left behind (no temporary file of the export), and
    // the large files go now rather than with the folders.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"grand.vtprog"}));
    EXPECT_EQ(QDir(platform.mediaDir()).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(QFile::remove(copy));
    EXPECT_TRUE(QFile::remove(target));
    EXPECT_TRUE(QFile::remove(video));
#endif
}

}  // namespace
