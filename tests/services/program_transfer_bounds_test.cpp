// The bounds of a programme file's description are the same on both sides:
// what the export writes the import reads, and what the import would refuse
// the export refuses before writing anything. The description reads as the
// JSON library reads it; copies between file systems go through a buffer.
#include "services/program_transfer.h"

#include "services/file_range_copy.h"
#include "services/program_file_reader.h"
#include "services/program_format_exception.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/statfs.h>

namespace {

using Json = nlohmann::ordered_json;
using Reader = ProgramFileReader;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray programFile(const QByteArray& header)
{
    char length[8];
    qToBigEndian<quint64>(quint64(header.size()), length);
    return QByteArray(Reader::kMagic, Reader::kMagicLength) + QByteArray(length, 8) + header;
}

// An object of `count` distinct keys, made without a look-up per key.
Json objectOfKeys(std::size_t count)
{
    Json::object_t members;
    members.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        members.emplace_back("k" + std::to_string(i), int(i % 7));
    return Json(std::move(members));
}

class ProgramTransferBoundsTest : public ::testing::Test {
protected:
    QString mediaFile(const QString& name, const QByteArray& bytes)
    {
        const QString folder = platform_.mediaDir() + QStringLiteral("/picked");
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        EXPECT_TRUE(writeFile(path, bytes)) << path.toStdString();
        return path;
    }

    ProgramImport roundTrip(const SavedPlaylist& program)
    {
        const QString target = files_.filePath(QStringLiteral("export.vtprog"));
        runTask(ProgramTransfer::prepare(program).writeTo(target), std::chrono::minutes(5));
        return runTask(ProgramTransfer::importFile(target, {}), std::chrono::minutes(5));
    }

    // The message with which prepare() refuses `program`; empty when it
    // does not.
    static QString exportRefusal(const SavedPlaylist& program)
    {
        try {
            ProgramTransfer::prepare(program);
        } catch (const ProgramFormatException& error) {
            return error.message();
        }
        return {};
    }

    // The message with which the import refuses a file of `header`; empty
    // when it reads it.
    QString importRefusal(const QByteArray& header)
    {
        const QString file = files_.filePath(QStringLiteral("crafted.vtprog"));
        EXPECT_TRUE(writeFile(file, programFile(header)));
        try {
            runTask(ProgramTransfer::importFile(file, {}), std::chrono::minutes(5));
        } catch (const ProgramFormatException& error) {
            return error.message();
        }
        return {};
    }

    // A programme of one item whose extra holds `payload` under "donnees".
    static SavedPlaylist programWith(Json payload)
    {
        return SavedPlaylist({.localId = "p1", .name = "Grand", .items = {PlaylistItem({
            .id = "x1", .type = PlaylistItemType::unknown, .rawType = "donnees",
            .extra = Json{{"donnees", std::move(payload)}}})}});
    }

    TestPlatform platform_;
    QTemporaryDir files_;
};

// ---- The bounds, the same on both sides --------------------------------------------

// Each header just at a bound and just past it: the import reads what the
// export's own check lets through and refuses, as unreadable, what it stops.
TEST_F(ProgramTransferBoundsTest, TheImportReadsExactlyWhatTheExportLetsThrough)
{
    const auto header = [](Json payload) {
        Json program = Json{{"localId", "a"}, {"name", "B"}, {"loop", true}, {"items", Json::array()}};
        program["x"] = std::move(payload);
        return Json{{"format", "vorlane-tamblorin-programme"}, {"formatVersion", 1}, {"files", Json::array()},
                    {"program", std::move(program)}};
    };
    // "x" sits at depth 3: in the header, in the programme.
    const auto nested = [](int depth) {
        Json value = Json::array();
        for (int level = 3; level < depth; ++level)
            value = Json::array({std::move(value)});
        return value;
    };
    // The header's own values beside the list: the header, "format",
    // "formatVersion", "files", the programme, "localId", "name", "loop",
    // "items" and the list itself.
    const std::size_t others = 10;
    const auto zeros = [](std::size_t count) { return Json(Json::array_t(count, Json(0))); };
    struct Case {
        const char* what;
        Json header;
        bool read;
    };
    Case cases[] = {
        {"nesting at the bound", header(nested(Reader::kMaxNesting)), true},
        {"nesting past it", header(nested(Reader::kMaxNesting + 1)), false},
        {"keys at the bound", header(objectOfKeys(Reader::kMaxObjectKeys)), true},
        {"keys past it", header(objectOfKeys(Reader::kMaxObjectKeys + 1)), false},
        {"values at the bound", header(zeros(Reader::kMaxHeaderValues - others)), true},
        {"values past it", header(zeros(Reader::kMaxHeaderValues - others + 1)), false},
    };
    for (Case& c : cases) {
        const std::string text = c.header.dump();
        EXPECT_EQ(Reader::withinBounds(c.header, qint64(text.size())), c.read) << c.what;
        EXPECT_EQ(importRefusal(QByteArray::fromStdString(text)),
                  c.read ? QString() : QString::fromUtf8(Reader::kUnreadableHeaderMessage))
            << c.what;
        c.header = Json();
    }
    // A description longer than a file may hold, however simple.
    EXPECT_FALSE(Reader::withinBounds(header(Json("court")), Reader::kMaxHeaderLength + 1));
    EXPECT_TRUE(Reader::withinBounds(header(Json("court")), Reader::kMaxHeaderLength));
}

// A programme at a bound goes out and back in; one key more and the export
// refuses it in French, before anything is written.
TEST_F(ProgramTransferBoundsTest, TheExportRefusesAProgrammePastTheBounds)
{
    const QString target = files_.filePath(QStringLiteral("export.vtprog"));
    const ProgramImport imported = roundTrip(programWith(objectOfKeys(Reader::kMaxObjectKeys)));
    EXPECT_EQ(imported.program.items().first().extra()["donnees"].size(), Reader::kMaxObjectKeys);
    const QByteArray earlier = readFile(target);
    ASSERT_FALSE(earlier.isEmpty());

    EXPECT_EQ(exportRefusal(programWith(objectOfKeys(Reader::kMaxObjectKeys + 1))),
              QString::fromUtf8(ProgramExport::kTooLargeMessage));
    Json deep = Json::array();
    for (int level = 0; level < Reader::kMaxNesting; ++level)
        deep = Json::array({std::move(deep)});
    EXPECT_EQ(exportRefusal(programWith(std::move(deep))), QString::fromUtf8(ProgramExport::kTooLargeMessage));
    EXPECT_EQ(readFile(target), earlier);
}

// The description is read as the JSON library reads it, keys given twice
// included (first place, last value), in small objects and in large ones.
TEST_F(ProgramTransferBoundsTest, TheDescriptionReadsAsTheLibraryReadsIt)
{
    std::string large = "{";
    for (int i = 0; i < 100; ++i)
        large += "\"k" + std::to_string(i % 60) + "\":" + std::to_string(i) + ",";
    large += "\"k3\":{\"k3\":[1,{\"a\":2,\"a\":3}]}}";
    const std::string texts[] = {
        R"({"a":1,"b":2,"a":3})",
        large,
        R"([null,true,false,-12,18446744073709551615,-9223372036854775808,1.5e300,0.25,"é\u00e9\n",{},[],[[{}]]])",
        R"({"":{"":""}," ":"\"quoted\""})",
        R"("a text alone")",
    };
    for (const std::string& text : texts) {
        const std::string program = R"({"format":"vorlane-tamblorin-programme","formatVersion":1,"files":[],)"
                                    R"("program":{"x":)" + text + "}}";
        QByteArray bytes = programFile(QByteArray::fromStdString(program));
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const Reader::Contents contents = Reader::read(buffer, bytes.size());
        EXPECT_EQ(contents.program["x"].dump(), Json::parse(text).dump()) << text;
    }
}

// ---- Copies where the kernel cannot copy -------------------------------------------

bool sameFileSystem(const QString& a, const QString& b)
{
    struct statfs first {};
    struct statfs second {};
    return ::statfs(QFile::encodeName(a).constData(), &first) == 0
        && ::statfs(QFile::encodeName(b).constData(), &second) == 0
        && std::memcmp(&first.f_fsid, &second.f_fsid, sizeof first.f_fsid) == 0 && first.f_type == second.f_type;
}

// Between two file systems of different kinds the kernel does not copy: the
// buffer does, at the same offsets, and the export and import stay whole.
TEST_F(ProgramTransferBoundsTest, BetweenFileSystemsTheBufferCopies)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/vt-transfer-XXXXXX"));
    if (!other.isValid() || sameFileSystem(other.path(), platform_.mediaDir() + QStringLiteral("/..")))
        GTEST_SKIP() << "no second file system of another kind";

    QByteArray video(3 * int(FileRangeCopy::kSliceSize / 2) + 5, Qt::Uninitialized);
    for (qsizetype i = 0; i < video.size(); ++i)
        video[i] = char(i * 7 + (i >> 12));
    const QString source = mediaFile(QStringLiteral("clip.mp4"), video);
    {
        QFile from(source);
        QFile to(other.filePath(QStringLiteral("copie")));
        ASSERT_TRUE(from.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        ASSERT_TRUE(to.open(QIODevice::WriteOnly));
        ASSERT_EQ(to.write("avant"), 5);
        FileRangeCopy copier;
        EXPECT_EQ(copier.copy(from, 3, to, 5, video.size() - 3), FileRangeCopy::Result::copied);
        if (copier.inKernel())
            GTEST_SKIP() << "the kernel copies between these file systems";
        // A source that ends early: what it had is copied, at its place.
        EXPECT_EQ(copier.copy(from, video.size() - 2, to, 0, 3), FileRangeCopy::Result::sourceEnded);
        to.close();
        EXPECT_EQ(readFile(to.fileName()), video.right(2) + "ant" + video.mid(3));
    }

    const QString photo = mediaFile(QStringLiteral("photo.jpg"), "photo");
    const SavedPlaylist program({.localId = "p1", .name = "Ailleurs", .items = {
        PlaylistItem({.id = "v1", .type = PlaylistItemType::video, .localFilePath = source}),
        PlaylistItem::image({.id = "i1", .localFilePath = photo})}});
    const ProgramExport prepared = ProgramTransfer::prepare(program);
    const QString target = other.filePath(QStringLiteral("ailleurs.vtprog"));
    runTask(prepared.writeTo(target));
    EXPECT_EQ(readFile(target), prepared.header + video + "photo");
    const ProgramImport imported = runTask(ProgramTransfer::importFile(target, {}));
    EXPECT_EQ(readFile(*imported.program.items()[0].localFilePath()), video);
    EXPECT_EQ(readFile(*imported.program.items()[1].localFilePath()), "photo");
}

}  // namespace
