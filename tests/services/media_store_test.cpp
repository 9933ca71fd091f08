#include "services/media_store.h"

#include "platform/app_paths.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

class MediaStoreTest : public ::testing::Test {
protected:
    // Writes a file under the documents folder's "sources" and gives its path.
    QString source(const QString& relative, const QByteArray& content)
    {
        const QString path = platform_.documentsDir() + QStringLiteral("/sources/") + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList mediaEntries() const
    {
        return QDir(platform_.mediaDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    TestPlatform platform_;
};

TEST(MediaStoreExtension, ComesFromTheFileNameAlone)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/photos/Vacances.JPEG", ".jpeg"},
        {"/photos/IMG_0001.JPG", ".jpg"},
        {"/photos/clip.Mp4", ".mp4"},
        {"/photos/archive.tar.GZ", ".gz"},
        {"/photos/photo", ""},
        {"/photos/photo.", ""},
        {"/home/jean.dupont/photo", ""},
        {"/home/jean.dupont/photo.png", ".png"},
        {"photo.webp", ".webp"},
        {"", ""},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(MediaStore::extensionOf(QString::fromUtf8(path)), QString::fromUtf8(extension)) << path;
}

TEST_F(MediaStoreTest, PersistCopiesUnderTheIdAndTheLowerCaseExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Photo.JPEG", "id1.jpeg"},
        {"sans_point", "id2"},
        {"fini_par_point.", "id3"},
        {"jean.dupont/photo", "id4"},
    };
    ASSERT_FALSE(QFileInfo::exists(platform_.mediaDir()));
    int n = 0;
    for (const auto& [name, expected] : cases) {
        const QByteArray content = QByteArray("contenu ") + name;
        const QString id = QStringLiteral("id%1").arg(++n);
        const QString copy = runTask(MediaStore::persist(source(QString::fromUtf8(name), content), id));
        EXPECT_EQ(copy, platform_.mediaDir() + QLatin1Char('/') + QString::fromUtf8(expected)) << name;
        EXPECT_EQ(contentOf(copy), content) << name;
    }

    // The same id and extension replace the earlier copy.
    const QString again = runTask(MediaStore::persist(source(QStringLiteral("autre.jpeg"), "nouveau"), "id1"));
    EXPECT_EQ(contentOf(again), QByteArray("nouveau"));
    EXPECT_EQ(mediaEntries(), (QStringList{"id1.jpeg", "id2", "id3", "id4"}));
}

TEST_F(MediaStoreTest, PersistBytesAlwaysWritesAJpgAndNewPathWritesNothing)
{
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const QString path = runTask(MediaStore::persistBytes(png, QStringLiteral("1700000000000")));
    EXPECT_EQ(path, platform_.mediaDir() + QStringLiteral("/1700000000000.jpg"));
    EXPECT_EQ(contentOf(path), png);

    EXPECT_EQ(runTask(MediaStore::newPath(QStringLiteral(".mp4"), QStringLiteral("abc"))),
              platform_.mediaDir() + QStringLiteral("/abc.mp4"));
    EXPECT_EQ(runTask(MediaStore::newPath(QString(), QStringLiteral("abc"))), platform_.mediaDir() + QStringLiteral("/abc"));
    EXPECT_EQ(mediaEntries(), QStringList{QStringLiteral("1700000000000.jpg")});
}

TEST_F(MediaStoreTest, FailuresLeaveNoPartialFileAndKeepTheEarlierOne)
{
    // A source that cannot be read.
    runTask(MediaStore::persist(source(QStringLiteral("a.png"), "ancien"), QStringLiteral("a")));
    EXPECT_THROW(runTask(MediaStore::persist(platform_.documentsDir() + QStringLiteral("/absent.png"), QStringLiteral("a"))),
                 MediaStoreException);
    EXPECT_THROW(runTask(MediaStore::persist(platform_.documentsDir(), QStringLiteral("dossier"))), MediaStoreException);
    EXPECT_EQ(contentOf(platform_.mediaDir() + QStringLiteral("/a.png")), QByteArray("ancien"));

    // A destination that cannot be written (a folder holds its name).
    QDir(platform_.mediaDir()).mkdir(QStringLiteral("b.jpg"));
    EXPECT_THROW(runTask(MediaStore::persist(source(QStringLiteral("b.jpg"), QByteArray(3 << 20, 'x')), QStringLiteral("b"))),
                 MediaStoreException);
    EXPECT_THROW(runTask(MediaStore::persistBytes("octets", QStringLiteral("b"))), MediaStoreException);
    EXPECT_EQ(mediaEntries(), (QStringList{"a.png", "b.jpg"}));
    EXPECT_TRUE(QFileInfo(platform_.mediaDir() + QStringLiteral("/b.jpg")).isDir());

    // A media folder that cannot be made.
    source(QStringLiteral("fichier"), "pas un dossier");
    AppPaths::setDocumentsDirForTesting(platform_.documentsDir() + QStringLiteral("/sources/fichier"));
    EXPECT_THROW(runTask(MediaStore::persistBytes("octets", QStringLiteral("c"))), MediaStoreException);
    EXPECT_THROW(runTask(MediaStore::newPath(QStringLiteral(".jpg"), QStringLiteral("c"))), MediaStoreException);
    try {
        runTask(MediaStore::newPath(QStringLiteral(".jpg"), QStringLiteral("c")));
    } catch (const MediaStoreException& e) {
        EXPECT_STREQ(e.what(), "Impossible de créer le dossier des médias.");
    }
}

TEST_F(MediaStoreTest, LargeCopyKeepsTheEventLoopRunning)
{
    const QString path = platform_.documentsDir() + QStringLiteral("/grande_video.MOV");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < 50; ++i) {
            chunk.fill(static_cast<char>('a' + i % 26));
            chunk[i] = '#';
            file.write(chunk);
            hash.addData(chunk);
        }
    }

    int ticks = 0;
    int ticksWhileCopying = -1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(5);

    auto task = MediaStore::persist(path, QStringLiteral("video"));
    // The copy runs off the event loop: the call comes back before it ends.
    EXPECT_FALSE(task.isReady());
    auto watched = [](QCoro::Task<QString> copy, int& ticks, int& seen) -> QCoro::Task<QString> {
        QString result = co_await std::move(copy);
        seen = ticks;
        co_return result;
    }(std::move(task), ticks, ticksWhileCopying);
    const QString copy = runTask(std::move(watched), std::chrono::seconds(60));
    EXPECT_GT(ticksWhileCopying, 0);

    EXPECT_EQ(copy, platform_.mediaDir() + QStringLiteral("/video.mov"));
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    QCryptographicHash copied(QCryptographicHash::Sha1);
    copied.addData(&out);
    EXPECT_EQ(out.size(), qint64(50) << 20);
    EXPECT_EQ(copied.result(), hash.result());
}

}  // namespace
