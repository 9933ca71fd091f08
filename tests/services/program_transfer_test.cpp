/*
 * Exercises programme export and import end to end, on real files in temporary folders. Most tests
 * take one of two paths: a SavedPlaylist is prepared, written to a file and imported again, or a
 * file is assembled byte by byte from programFile(), header() and minimalProgram() and then
 * imported or refused. A file is a magic line, an eight-byte big-endian header length, a JSON
 * header, then the media bytes in the order of the header's "files" list. Programme paths are
 * replaced by "vtfile:<id>" references into that list. The fixture keeps picked media one folder
 * below the media folder, so that a flat listing of the latter shows what an import left there.
 */
#include "services/program_transfer.h"

#include "models/legal_board_config.h"
#include "services/local_store.h"
#include "services/program_file_reader.h"
#include "services/program_file_system_exception.h"
#include "services/program_format_exception.h"
#include "support/coro_test_helpers.h"
#include "support/live_heap.h"
#include "support/test_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;
using Reader = ProgramFileReader;

// Makes contents that can be computed again at the check, so no copy of the original has to be
// kept. The seed shifts the whole sequence, which tells files of equal size apart. Multiplying by
// 31 alone would repeat every 256 bytes; mixing in i >> 8 changes each 256-byte run, so a block
// copied to the wrong place shows. With seed 1, byte 0 is 7, while byte 256 is 7 ^ 1 = 6.
QByteArray pattern(qsizetype size, int seed)
{
    // Left uninitialized because the loop below sets each byte from 0 to size - 1; a size of 0
    // gives an empty array.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7) ^ (i >> 8));
    return bytes;
}

// The ASSERT macros return from this helper and not from the calling test: after a failed write
// the test is marked as failed but goes on. This is also why the helper returns void, which those
// macros require.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Truncation matters where a test writes a shorter content over a longer one, as when a photo
    // of 5000 bytes becomes 4999 or 0 bytes.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A programme file of our own making: the magic line, the length of `header`
// (or `declaredLength`), the header and the payload.
QByteArray programFile(const QByteArray& header, const QByteArray& payload = {},
                       std::optional<quint64> declaredLength = std::nullopt)
{
    // The length is eight raw bytes, not text. Passing a declaredLength that differs from the real
    // size is how the tests make a header that claims too much, too little or an impossible
    // amount.
    char length[8];
    qToBigEndian<quint64>(declaredLength.value_or(quint64(header.size())), length);
    return QByteArray(Reader::kMagic, Reader::kMagicLength) + QByteArray(length, 8) + header + payload;
}

// Json::dump() throws on text that is not valid UTF-8, so headers with broken encoding or syntax
// have to go through the overload that takes raw bytes.
QByteArray programFile(const Json& header, const QByteArray& payload = {})
{
    return programFile(QByteArray::fromStdString(header.dump()), payload);
}

// Builds a header that the reader accepts as it stands, so that a test can spoil one key and know
// that this key caused the refusal. The keys stay in the order written here because Json is the
// ordered variant.
Json header(Json program, Json files)
{
    return Json{{"format", "vorlane-tamblorin-programme"},
                {"formatVersion", 1},
                {"exportedAt", "2024-03-05T14:07:09.123"},
                {"program", std::move(program)},
                {"files", std::move(files)}};
}

// The fixed local id "old" is a value that no import may keep: imported programmes get a fresh
// one.
Json minimalProgram(Json items = Json::array())
{
    return Json{{"localId", "old"}, {"name", "Affiches"}, {"loop", true}, {"items", std::move(items)}};
}

// Takes the object by value, so the caller's JSON keeps its keys. Erasing a key that is absent
// does nothing, which lets one list of keys serve items of different types. Comparing the
// resulting text also compares the order of the remaining keys.
std::string dumpWithout(Json object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        object.erase(key);
    return object.dump();
}

// Holds the two folders the tests work with: the platform's media folder, from which exports may
// take files and into which imports copy, and a temporary folder outside it for programme files
// and for paths that must not be exported. source() writes into the first, path() names a file in
// the second without creating it.
class ProgramTransferTest : public ::testing::Test {
protected:
    // Media the operator picked, which the editors keep in the media folder
    // (in a folder of their own here, apart from the copies an import makes).
    QString source(const QString& name, const QByteArray& bytes)
    {
        // A subfolder of the media folder still counts as inside it for the export, while
        // mediaFiles(), which does not descend into folders, leaves it out. Tests also put crafted
        // programme files here for that reason: they do not disturb the count of copies.
        const QString folder = platform_.mediaDir() + QStringLiteral("/picked");
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name;
        writeFile(path, bytes);
        return path;
    }

    QString path(const QString& name) const { return sources_.filePath(name); }

    QStringList mediaFiles() const
    {
        // Hidden files are listed too, so a leftover whose name starts with a dot would be seen as
        // well as an ordinary copy.
        return QDir(platform_.mediaDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QString exportProgram(const SavedPlaylist& program, const QString& name = QStringLiteral("export.vtprog"))
    {
        // Prepares and writes in one go, so sizes are taken just before the copy. Tests that need
        // to change a file between the two steps call prepare() and writeTo() themselves.
        const QString target = path(name);
        runTask(ProgramTransfer::prepare(program).writeTo(target));
        return target;
    }

    ProgramImport import(const QString& file, const QSet<QString>& names = {})
    {
        // `names` are the programme names already taken; the import picks a name outside this set.
        // The default empty set leaves the name free of any suffix.
        return runTask(ProgramTransfer::importFile(file, names));
    }

    // The message of the import of `bytes`, which must fail.
    QString importFailure(const QByteArray& bytes)
    {
        // The crafted file goes into the outside folder, so that a test can require the media
        // folder to be empty after the failure.
        const QString file = path(QStringLiteral("crafted.vtprog"));
        writeFile(file, bytes);
        // Just the format exception is turned into a message. A file system exception leaves this
        // helper and fails the test, which keeps the two kinds of error apart.
        try {
            import(file);
        } catch (const ProgramFormatException& error) {
            return error.message();
        }
        // Reached when import() returned normally; the empty string returned next then also fails
        // the caller's comparison with the expected message.
        ADD_FAILURE() << "the import did not fail";
        return {};
    }

    TestPlatform platform_;
    QTemporaryDir sources_;
};

// ---- Export then import ---------------------------------------------------------

TEST_F(ProgramTransferTest, ExportThenImportGivesTheSameProgrammeWithNewIdsAndCopiedMedia)
{
    // Two dots and capitals in one name: the header must keep "vacances.photos.JPG" as it is,
    // while the copy must end in ".jpg", taken after the last dot and lowered.
    const QString photo = source("vacances.photos.JPG", pattern(70000, 1));
    const QString otherPhoto = source("affiche.png", pattern(3000, 2));
    const QString video = source("clip.MP4", pattern(2 * 1024 * 1024 + 17, 3));  // more than one block
    const QString logo = source("logo.png", pattern(500, 4));
    const QString background = source("salle.jpeg", pattern(900, 5));
    const QString decree = source("arrete-2024.pdf", pattern(12345, 6));
    // A file of zero bytes exists and must be exported like the others: it gets an entry of size 0
    // and a copy of its own, and does not count as missing.
    const QString emptyFile = source("vide.jpg", QByteArray());

    LegalBoardConfig board = LegalBoardConfig::withDefaults();
    board.communeName = QStringLiteral("Saint-Lô");
    LegalDocument document;
    document.id = QStringLiteral("d1");
    document.rubricId = board.rubrics.first().id;
    document.title = QStringLiteral("Arrêté de circulation");
    document.publishedAt = QDateTime(QDate(2024, 3, 1), QTime(8, 0));
    document.fileName = QStringLiteral("arrete-2024.pdf");
    document.kind = QStringLiteral("pdf");
    document.sizeBytes = 12345;
    board.documents.append(document);
    board.files.insert({QStringLiteral("arrete-2024.pdf"), decree});

    // Nine references lead to seven files here: the photo serves two items, and the logo serves
    // both the meeting room and the overlay. This is what makes the checks on shared ids and
    // shared copies below mean something.
    const QList<PlaylistItem> items = {
        PlaylistItem::image({.id = "i1", .durationSec = 8, .localFilePath = photo, .batchGroupId = "b1"}),
        PlaylistItem::image({.id = "i2", .durationSec = 8, .localFilePath = photo, .batchGroupId = "b1"}),
        PlaylistItem::image({.id = "i3", .durationSec = 5, .localFilePath = otherPhoto}),
        PlaylistItem({.id = "v1", .type = PlaylistItemType::video, .fileName = "clip.MP4", .mute = true,
                      .localFilePath = video}),
        PlaylistItem::meetingRoom({.id = "m1", .meetingRoomLabel = "Salle Rivière",
                                   .meetingRoomBgImagePath = background, .localFilePath = logo}),
        PlaylistItem::image({.id = "i4", .durationSec = 3, .localFilePath = emptyFile}),
        board.toItem(QStringLiteral("lb")),
    };
    const SavedPlaylist original({.localId = "p1",
                                  .name = "Affiches",
                                  .loop = false,
                                  .items = items,
                                  .overlay = ProgramOverlay{.enabled = true, .logoLocalPath = logo},
                                  .theme = "clair",
                                  .updatedAt = QDateTime(QDate(2024, 3, 5), QTime(9, 30)),
                                  .lastSentToDeviceId = "dev",
                                  .lastSentVersion = "2024-03-05T08:30:00Z",
                                  .roundScreen = true});

    const ProgramExport prepared = ProgramTransfer::prepare(original);
    EXPECT_EQ(prepared.missingCount, 0);
    // Files are listed in the order in which they are first met, each once. For the meeting room
    // item the local path comes before the background image, hence logo then background; the
    // overlay's logo comes last but is already known. The position gives the id, f0 to f6.
    EXPECT_EQ(prepared.files, QStringList({photo, otherPhoto, video, logo, background, emptyFile, decree}));
    EXPECT_EQ(prepared.sizes, QList<qint64>({70000, 3000, 2 * 1024 * 1024 + 17, 500, 900, 0, 12345}));

    // The header as written: compact JSON, keys in order, references in
    // place of paths, no last-sent fields.
    ASSERT_TRUE(prepared.header.startsWith(QByteArray(Reader::kMagic)));
    const QByteArray headerText = prepared.header.mid(Reader::kPreambleLength);
    // The length field counts the JSON text alone, without the magic line and without its own
    // eight bytes.
    EXPECT_EQ(qFromBigEndian<quint64>(prepared.header.constData() + Reader::kMagicLength),
              quint64(headerText.size()));
    const Json written = Json::parse(headerText.toStdString());
    // Writing the parsed header out again gives the same text, which holds only if the export
    // wrote compact JSON with no stray spaces or bytes after it.
    EXPECT_EQ(written.dump(), headerText.toStdString());
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "formatVersion", "exportedAt", "program", "files"}));
    EXPECT_EQ(written["formatVersion"], 1);
    EXPECT_TRUE(SavedPlaylist::parseStoredTime(QString::fromStdString(written["exportedAt"].get<std::string>())));
    // An entry carries the bare file name, never the folder it came from, and the size measured by
    // prepare().
    EXPECT_EQ(written["files"][0].dump(), R"({"id":"f0","name":"vacances.photos.JPG","size":70000})");
    EXPECT_EQ(written["files"][6].dump(), R"({"id":"f6","name":"arrete-2024.pdf","size":12345})");
    const Json& program = written["program"];
    EXPECT_FALSE(program.contains("lastSentToDeviceId"));
    EXPECT_FALSE(program.contains("lastSentVersion"));
    // Both items that show the photo must point to f0. A second entry for the same path would
    // store its 70000 bytes twice.
    EXPECT_EQ(program["items"][0]["_localFilePath"], "vtfile:f0");
    EXPECT_EQ(program["items"][1]["_localFilePath"], "vtfile:f0");
    EXPECT_EQ(program["items"][4]["_localFilePath"], "vtfile:f3");
    EXPECT_EQ(program["items"][4]["_meetingRoomBgImagePath"], "vtfile:f4");
    EXPECT_EQ(program["items"][6]["_legalFiles"].dump(), R"({"arrete-2024.pdf":"vtfile:f6"})");
    EXPECT_EQ(program["overlay"]["logoLocalPath"], "vtfile:f3");

    const QString file = exportProgram(original);
    // The written file is the header followed by the media with nothing between or after them:
    // here the media add up to 2,183,914 bytes. The header size comes from the first prepare(), so
    // this relies on the second one giving a header of equal length.
    qint64 total = prepared.header.size();
    for (qint64 size : prepared.sizes)
        total += size;
    EXPECT_EQ(QFileInfo(file).size(), total);

    // The taken name differs from "Affiches", so the import has no reason to add a suffix and the
    // name must come back unchanged.
    const ProgramImport imported = import(file, {QStringLiteral("Autre")});
    // fileCount counts copied files and not references: seven, although nine places in the
    // programme refer to them. The seven items are counted separately by itemCount.
    EXPECT_EQ(imported.fileCount, 7);
    EXPECT_EQ(imported.itemCount, 7);
    EXPECT_EQ(mediaFiles().size(), 7);

    const SavedPlaylist& copy = imported.program;
    EXPECT_EQ(copy.name(), "Affiches");
    // A new random id makes the import a programme of its own: stored next to the original, it is
    // added and does not replace it.
    EXPECT_NE(copy.localId(), original.localId());
    EXPECT_EQ(QUuid::fromString(copy.localId()).version(), QUuid::Random);
    // The original was last updated in 2024, so a time within the past minute proves that the
    // import set it anew; the minute allows for a slow run.
    EXPECT_GE(copy.updatedAt(), QDateTime::currentDateTime().addSecs(-60));
    EXPECT_FALSE(copy.lastSentToDeviceId());
    EXPECT_FALSE(copy.lastSentVersion());
    EXPECT_FALSE(copy.loop());
    EXPECT_EQ(copy.theme(), "clair");
    EXPECT_TRUE(copy.roundScreen());
    ASSERT_EQ(copy.items().size(), items.size());

    // Each path is a new copy in the media folder with the same bytes and
    // the extension of the file's name.
    const QString mediaDir = platform_.mediaDir() + QLatin1Char('/');
    // The ASSERT inside returns from the lambda alone, so a missing path fails its own check
    // without dereferencing an empty optional, and the later checks still run.
    const auto checkCopy = [&](const std::optional<QString>& copied, const QString& originalPath,
                               const char* extension) {
        ASSERT_TRUE(copied);
        EXPECT_TRUE(copied->startsWith(mediaDir)) << copied->toStdString();
        EXPECT_TRUE(copied->endsWith(QLatin1String(extension))) << copied->toStdString();
        EXPECT_EQ(readFile(*copied), readFile(originalPath));
    };
    checkCopy(copy.items()[0].fields().localFilePath, photo, ".jpg");
    // One file in the programme becomes one copy on disk, so the two items must hold the very same
    // path and not two copies with equal bytes.
    EXPECT_EQ(copy.items()[0].fields().localFilePath, copy.items()[1].fields().localFilePath);
    checkCopy(copy.items()[2].fields().localFilePath, otherPhoto, ".png");
    checkCopy(copy.items()[3].fields().localFilePath, video, ".mp4");
    checkCopy(copy.items()[4].fields().meetingRoomBgImagePath, background, ".jpeg");
    checkCopy(copy.items()[4].fields().localFilePath, logo, ".png");
    checkCopy(copy.items()[5].fields().localFilePath, emptyFile, ".jpg");
    checkCopy(copy.overlay().logoLocalPath, logo, ".png");
    EXPECT_EQ(copy.overlay().logoLocalPath, copy.items()[4].fields().localFilePath);

    // Apart from ids and paths, every item is the one exported.
    QSet<QString> itemIds;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString id = copy.items()[i].fields().id;
        EXPECT_EQ(QUuid::fromString(id).version(), QUuid::Random) << id.toStdString();
        itemIds.insert(id);
        // The erased keys are those an import must change. What remains, such as type, duration,
        // labels and batch group, is compared as text, item by item in the same order.
        EXPECT_EQ(dumpWithout(copy.items()[i].toLocalJson(), {"id", "_localFilePath", "_meetingRoomBgImagePath", "_legalFiles"}),
                  dumpWithout(items[i].toLocalJson(), {"id", "_localFilePath", "_meetingRoomBgImagePath", "_legalFiles"}));
    }
    // Ids collected in a set: equal sizes mean that no two items were given the same new id.
    EXPECT_EQ(itemIds.size(), items.size());

    LegalBoardConfig board2 = LegalBoardConfig::fromItem(copy.items()[6]);
    ASSERT_EQ(board2.files.size(), 1u);
    checkCopy(board2.files.at(QStringLiteral("arrete-2024.pdf")), decree, ".pdf");
    // The file map of the copy holds new paths and has been checked just above, so the original
    // map is put in its place. The comparison then covers the rest of the board: rubrics,
    // documents and commune name.
    board2.files = LegalFileMap(board.files.begin(), board.files.end());
    EXPECT_EQ(board2, board);

    // The source files are untouched.
    EXPECT_EQ(readFile(video), pattern(2 * 1024 * 1024 + 17, 3));

    // The programme is ready to be stored as it is.
    LocalStore store;
    // Storing and loading again must not change a character of the JSON, which shows that the
    // import leaves no field in a form the store would rewrite.
    runTask(store.upsertPlaylist(copy));
    const QList<SavedPlaylist> reloaded = runTask(store.loadPlaylists());
    ASSERT_EQ(reloaded.size(), 1);
    EXPECT_EQ(reloaded[0].toJson().dump(), copy.toJson().dump());
}

// Many media files are flushed together rather than one by one: each copy
// still holds its own bytes once the import is done.
TEST_F(ProgramTransferTest, AProgrammeOfManyFilesImportsEachCopyWhole)
{
    QList<PlaylistItem> items;
    for (int i = 0; i < 40; ++i) {
        // Size and content both depend on i: photo 0 has 1000 bytes and photo 39 has 2443. A copy
        // that received the bytes of a neighbour, or was cut short, cannot match.
        const QString photo = source(QStringLiteral("photo%1.jpg").arg(i),
                                     pattern(1000 + 37 * i, i));
        items.append(PlaylistItem::image({.id = QStringLiteral("i%1").arg(i), .durationSec = 5, .localFilePath = photo}));
    }
    const SavedPlaylist original({.localId = "p1", .name = "Photos", .items = items});

    const ProgramImport imported = import(exportProgram(original));
    EXPECT_EQ(imported.fileCount, 40);
    ASSERT_EQ(imported.program.items().size(), 40);
    for (int i = 0; i < 40; ++i) {
        const std::optional<QString> copy = imported.program.items()[i].localFilePath();
        ASSERT_TRUE(copy) << i;
        EXPECT_EQ(readFile(*copy), pattern(1000 + 37 * i, i)) << i;
    }
    EXPECT_EQ(imported.copiedFiles.size(), 40);
}

// An export goes ahead without files that no longer exist. Their references vanish from the
// programme, the items that held them stay, and missingCount tells how many distinct paths were
// dropped.
TEST_F(ProgramTransferTest, MissingFilesAreLeftOutAndCounted)
{
    const QString kept = source("garde.jpg", pattern(100, 1));
    const QString gone = source("supprimee.jpg", pattern(100, 2));
    QFile::remove(gone);
    Json files = Json::object();
    files["present.pdf"] = kept.toStdString();
    files["absent.pdf"] = path("absent.pdf").toStdString();
    const PlaylistItem legal = PlaylistItem({.id = "lb", .type = PlaylistItemType::unknown,
                                             .rawType = "legal_board", .extra = Json{{"_legalFiles", files}}});
    const SavedPlaylist original({.localId = "p1", .name = "Affiches",
                                  .items = {PlaylistItem::image({.id = "i1", .localFilePath = gone}),
                                            PlaylistItem::image({.id = "i2", .localFilePath = gone}),
                                            PlaylistItem::image({.id = "i3", .localFilePath = ""}),
                                            PlaylistItem::image({.id = "i4", .localFilePath = kept}), legal},
                                  .overlay = ProgramOverlay{.logoLocalPath = path("logo-absent.png")}});

    const ProgramExport prepared = ProgramTransfer::prepare(original);
    // The three are the deleted photo, named by two items, "absent.pdf" and "logo-absent.png". The
    // empty path of item i3 refers to nothing and is not counted.
    EXPECT_EQ(prepared.missingCount, 3);  // the same missing path counts once
    EXPECT_EQ(prepared.files, QStringList{kept});

    const ProgramImport imported = import(exportProgram(original));
    EXPECT_EQ(imported.fileCount, 1);
    // All five items come back, including the three that have no picture left: losing its media
    // does not remove an item.
    EXPECT_EQ(imported.itemCount, 5);
    const QList<PlaylistItem>& items = imported.program.items();
    EXPECT_FALSE(items[0].fields().localFilePath);
    EXPECT_FALSE(items[1].fields().localFilePath);
    EXPECT_FALSE(items[2].fields().localFilePath);
    ASSERT_TRUE(items[3].fields().localFilePath);
    EXPECT_EQ(readFile(*items[3].fields().localFilePath), pattern(100, 1));
    // The kept photo is used by item i4 and by the legal file map, yet it is listed once, since
    // both share one copy.
    EXPECT_EQ(imported.copiedFiles, QStringList{*items[3].fields().localFilePath});
    Json expectedFiles = Json::object();
    expectedFiles["present.pdf"] = items[3].fields().localFilePath->toStdString();
    // In the file map the whole entry of a missing file goes, name included; it is not kept with
    // an empty or null path.
    EXPECT_EQ(items[4].extra()["_legalFiles"].dump(), expectedFiles.dump());
    EXPECT_FALSE(imported.program.overlay().logoLocalPath);
}

// An export must not carry away a file that lies outside the media folder, however the path is
// written. Such a file is treated like a missing one: left out, counted, and its reference
// removed.
TEST_F(ProgramTransferTest, OnlyFilesOfTheMediaFolderAreExported)
{
    // A damaged or tampered store names files elsewhere on this machine:
    // directly, through a link inside the media folder, or climbing out of it.
    const QByteArray secret = "root:x:0:0:secret-of-this-machine";
    const QString outside = path("passwd");
    writeFile(outside, secret);
    const QString kept = source("garde.jpg", pattern(100, 1));
    // The link itself lies inside the media folder and its target does not, so a check of the
    // path's text alone would let it through.
    const QString link = platform_.mediaDir() + QStringLiteral("/picked/lien.jpg");
    ASSERT_TRUE(QFile::link(outside, link));
    const QString picked = platform_.mediaDir() + QStringLiteral("/picked");
    // The path starts with the media folder and then climbs out through "..", so it has the right
    // prefix and still ends at the outside file. The two assertions that follow make sure that the
    // path really has this shape and leads there, without which the test would prove nothing.
    const QString climbing = picked + QLatin1Char('/') + QDir(picked).relativeFilePath(outside);
    ASSERT_TRUE(climbing.contains(QLatin1String("/../")));
    ASSERT_EQ(QFileInfo(climbing).canonicalFilePath(), QFileInfo(outside).canonicalFilePath());
    Json files = Json::object();
    files["mots.pdf"] = outside.toStdString();
    const SavedPlaylist original({.localId = "p1", .name = "Affiches",
                                  .items = {PlaylistItem::image({.id = "i1", .localFilePath = outside}),
                                            PlaylistItem::image({.id = "i2", .localFilePath = link}),
                                            PlaylistItem::image({.id = "i3", .localFilePath = climbing}),
                                            PlaylistItem::image({.id = "i4", .localFilePath = kept}),
                                            PlaylistItem({.id = "lb", .type = PlaylistItemType::unknown,
                                                          .rawType = "legal_board",
                                                          .extra = Json{{"_legalFiles", files}}})},
                                  .overlay = ProgramOverlay{.logoLocalPath = "/etc/passwd"}});

    const ProgramExport prepared = ProgramTransfer::prepare(original);
    EXPECT_EQ(prepared.files, QStringList{kept});
    // Four distinct paths: the outside file, the link, the climbing path and the overlay's logo.
    // The first three lead to the same file but are counted by the path as written; the legal
    // document repeats the first and adds nothing.
    EXPECT_EQ(prepared.missingCount, 4);
    // Searches the whole file, header and media alike, for the outside file's content.
    const QByteArray exported = readFile(exportProgram(original));
    EXPECT_FALSE(exported.contains("secret-of-this-machine"));
    EXPECT_FALSE(exported.contains("root:"));
    const ProgramImport imported = import(exportProgram(original, QStringLiteral("again.vtprog")));
    EXPECT_EQ(imported.fileCount, 1);
    EXPECT_FALSE(imported.program.items()[0].fields().localFilePath);
    EXPECT_FALSE(imported.program.items()[1].fields().localFilePath);
    EXPECT_FALSE(imported.program.items()[2].fields().localFilePath);
    EXPECT_TRUE(imported.program.items()[3].fields().localFilePath);
}

// The header announces the sizes measured by prepare(), and readers find each file by adding them
// up. A file that grew or shrank before writeTo() would shift all that follows, so the export must
// fail, and must leave what was at the target as it was.
TEST_F(ProgramTransferTest, AFileThatChangedSizeFailsTheExportAndKeepsTheEarlierFile)
{
    const QString photo = source("photo.jpg", pattern(5000, 1));
    const SavedPlaylist program({.localId = "p1", .name = "Affiches",
                                 .items = {PlaylistItem::image({.id = "i1", .localFilePath = photo})}});
    const QString target = exportProgram(program);
    const QByteArray good = readFile(target);
    ASSERT_FALSE(good.isEmpty());

    // One byte more, one byte less and nothing at all: growth must be noticed as well as a
    // premature end.
    for (const QByteArray& changed : {pattern(5001, 1), pattern(4999, 1), QByteArray()}) {
        const ProgramExport prepared = ProgramTransfer::prepare(program);
        // The change falls between prepare(), which has recorded 5000 bytes, and writeTo(), which
        // then meets another size.
        writeFile(photo, changed);
        try {
            runTask(prepared.writeTo(target));
            ADD_FAILURE() << "a changed file was exported";
        } catch (const ProgramFileSystemException& error) {
            EXPECT_EQ(error.message(), "Une photo ou une vidéo du programme a changé pendant l'export, réessayez");
        }
        // Puts back the first content, so that the next round again prepares with 5000 bytes.
        writeFile(photo, pattern(5000, 1));
        EXPECT_EQ(readFile(target), good);
        // No temporary file of the export is left beside it.
        EXPECT_EQ(QDir(sources_.path()).entryList(QDir::Files), QStringList({"export.vtprog"}));
    }

    // A target that cannot be written fails with the file system's message.
    try {
        // The folder "absent" does not exist and writeTo() must not create it; the failure is of
        // the file system kind, like that of a changed file.
        runTask(ProgramTransfer::prepare(program).writeTo(path("absent/export.vtprog")));
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const ProgramFileSystemException& error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
}

// ---- Names ------------------------------------------------------------------------

TEST(ProgramTransferNames, SuggestedFileName)
{
    // The three long names probe the limit of 80 UTF-16 units. Ninety letters are cut to 80. For
    // 79 letters, two spaces and a letter, the cut leaves a space at the end, which must be
    // trimmed after the cut, leaving 79. An emoji takes two units, 80 and 81, so the cut would
    // split it; the half is dropped and 79 letters remain.
    const QString long90 = QString(90, QLatin1Char('a'));
    const QString spaceAt80 = QString(79, QLatin1Char('b')) + QStringLiteral("  c");
    const QString emojiAt80 = QString(79, QLatin1Char('d')) + QStringLiteral("\U0001F600");
    // Forbidden characters become one underscore each, so "///" gives "___" and is not empty.
    // Spaces and dots are trimmed from the ends, while the dot inside "v1.2" stays. A name with
    // nothing left after that falls back to "programme".
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {QStringLiteral("Affiches d'été"), QStringLiteral("Affiches d'été.vtprog")},
        {QStringLiteral("///"), QStringLiteral("___.vtprog")},
        {QStringLiteral(" . . "), QStringLiteral("programme.vtprog")},
        {QString(), QStringLiteral("programme.vtprog")},
        {QStringLiteral("a<b>c:d\"e/f\\g|h?i*j\tk\x01l"), QStringLiteral("a_b_c_d_e_f_g_h_i_j_k_l.vtprog")},
        {QStringLiteral("  Accueil ... "), QStringLiteral("Accueil.vtprog")},
        {QStringLiteral("v1.2"), QStringLiteral("v1.2.vtprog")},
        {long90, QString(80, QLatin1Char('a')) + QStringLiteral(".vtprog")},
        {spaceAt80, QString(79, QLatin1Char('b')) + QStringLiteral(".vtprog")},
        {emojiAt80, QString(79, QLatin1Char('d')) + QStringLiteral(".vtprog")},
    };
    for (const auto& c : cases) {
        const SavedPlaylist program({.localId = "p", .name = c.name});
        EXPECT_EQ(ProgramTransfer::suggestedFileName(program), c.expected) << c.name.toStdString();
    }
}

TEST_F(ProgramTransferTest, ImportedNamesAreMadeUnique)
{
    // As the programmes tab does: the names of the stored programmes, then
    // the imported programme stored.
    LocalStore store;
    // The second stored name differs from the first suffixed name just by the case of its first
    // letter. It must not block "Affiches (importé)", so names are compared with case.
    runTask(store.savePlaylists({SavedPlaylist({.localId = "p0", .name = "Affiches"}),
                                 SavedPlaylist({.localId = "p1", .name = "affiches (importé)"})}));
    // The exported programme has the id "p1", like a stored one. Were the id kept,
    // upsertPlaylist() would replace that programme and the final list would be shorter than five.
    const QString file = exportProgram(SavedPlaylist({.localId = "p1", .name = "  Affiches "}));
    for (int i = 0; i < 3; ++i) {
        // The names are read again on each turn, so each import sees the one stored before it. The
        // suffix goes from "(importé)" to "(importé 2)" and then "(importé 3)".
        QSet<QString> names;
        for (const SavedPlaylist& stored : runTask(store.loadPlaylists()))
            names.insert(stored.name());
        const ProgramImport imported = import(file, names);
        EXPECT_EQ(imported.fileCount, 0);
        EXPECT_EQ(imported.itemCount, 0);
        runTask(store.upsertPlaylist(imported.program));
    }
    QStringList stored;
    for (const SavedPlaylist& program : runTask(store.loadPlaylists()))
        stored << program.name();
    EXPECT_EQ(stored, QStringList({"Affiches", "affiches (importé)", "Affiches (importé)", "Affiches (importé 2)",
                                   "Affiches (importé 3)"}));
    // With no names taken there is no suffix, and the spaces around "  Affiches " are gone.
    EXPECT_EQ(import(file).program.name(), "Affiches");

    // An empty name, a blank one, null and a number are all read as no name, without failing the
    // import. The default name that takes their place must be made unique like any other.
    for (const Json& name : {Json(""), Json("   "), Json(nullptr), Json(42)}) {
        Json program = minimalProgram();
        program["name"] = name;
        const QString crafted = source("sans-nom.vtprog", programFile(header(program, Json::array())));
        EXPECT_EQ(import(crafted).program.name(), "Programme importé") << name.dump();
        EXPECT_EQ(import(crafted, {QStringLiteral("Programme importé")}).program.name(),
                  "Programme importé (importé)");
    }
    Json noName = minimalProgram();
    noName.erase("name");
    EXPECT_EQ(import(source("sans-nom.vtprog", programFile(header(noName, Json::array())))).program.name(),
              "Programme importé");
}

// ---- Import of crafted files ----------------------------------------------------------

TEST_F(ProgramTransferTest, CraftedFilesFailWithTheirMessage)
{
    const QString notOurs = QString::fromUtf8(Reader::kNotAProgrammeMessage);
    const QString unreadable = QString::fromUtf8(Reader::kUnreadableHeaderMessage);
    const QString newer = QString::fromUtf8(Reader::kNewerVersionMessage);
    const QString absent = QString::fromUtf8(Reader::kNoProgrammeMessage);
    const QString incomplete = QString::fromUtf8(Reader::kMissingMediaMessage);
    // The texts are spelled out once here, so that changing a constant breaks the test; the table
    // below compares with the constants alone and would not notice.
    EXPECT_EQ(notOurs, "Ce fichier n'est pas un programme exporté par l'appli Vorlane Tamblorin.");
    EXPECT_EQ(unreadable, "Fichier de programme abîmé (description illisible).");
    EXPECT_EQ(newer, "Ce programme vient d'une version plus récente de l'appli : mettez d'abord l'appli à jour.");
    EXPECT_EQ(absent, "Fichier de programme abîmé (programme absent).");
    EXPECT_EQ(incomplete, "Fichier de programme incomplet (photo ou vidéo manquante).");

    const Json good = header(minimalProgram(), Json::array());
    // Each of these three lambdas starts from a fresh copy of the good header and changes one key,
    // so a case is refused for that key and for no other.
    const auto with = [&](const char* key, Json value) {
        Json h = good;
        h[key] = std::move(value);
        return programFile(h);
    };
    const auto without = [&](const char* key) {
        Json h = good;
        h.erase(key);
        return programFile(h);
    };
    // The cases that use this carry a payload of three bytes, "abc", against which the declared
    // sizes are judged.
    const auto withFiles = [&](Json files, const QByteArray& payload) {
        Json h = good;
        h["files"] = std::move(files);
        return programFile(h, payload);
    };
    const QByteArray goodText = QByteArray::fromStdString(good.dump());
    // Valid JSON, but 1000 lists deep. Read in full it would be an array and get the "not a
    // programme" message like the "[]" case; the expected message shows that the depth itself is
    // refused.
    QByteArray deep = QByteArray(1000, '[') + QByteArray(1000, ']');

    // The messages follow the order of the checks: first the magic line, then the header's length
    // and syntax, the format, the version, the programme and file list, and last the sizes. The
    // preamble takes 28 + 8 = 36 bytes, hence the case of 35. In "second size past the end" the
    // first file takes two of three bytes and one is left for a file of two. In "sizes that wrap
    // around" the sum is 2^63, one more than a signed 64-bit number holds.
    const struct {
        const char* what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty file", QByteArray(), notOurs},
        {"35 bytes", programFile(goodText).left(35), notOurs},
        {"other magic", QByteArray("VORLANE-TAMBLORIN-PROGRAMMF\n") + programFile(goodText).mid(28), notOurs},
        {"magic without line feed", QByteArray("VORLANE-TAMBLORIN-PROGRAMME ") + programFile(goodText).mid(28), notOurs},
        {"header length 0", programFile(goodText, {}, 0), unreadable},
        {"header length 64 MiB + 1", programFile(goodText, {}, 64 * 1024 * 1024 + 1), unreadable},
        {"header length past the end", programFile(goodText, {}, quint64(goodText.size()) + 1), unreadable},
        {"header length with the top bit set", programFile(goodText, {}, ~quint64(0)), unreadable},
        {"header length 2^63", programFile(goodText, {}, quint64(1) << 63), unreadable},
        {"not JSON", programFile(QByteArray("{\"format\":")), unreadable},
        {"trailing bytes in the header", programFile(goodText + " x"), unreadable},
        {"byte order mark", programFile("\xEF\xBB\xBF" + goodText), unreadable},
        {"invalid UTF-8", programFile(QByteArray("{\"format\":\"\xC3\x28\"}")), unreadable},
        {"overlong UTF-8", programFile(QByteArray("{\"format\":\"\xC0\xAF\"}")), unreadable},
        {"lone surrogate", programFile(QByteArray("{\"format\":\"\\ud800\"}")), unreadable},
        {"deep nesting", programFile(deep), unreadable},
        {"array", programFile(QByteArray("[]")), notOurs},
        {"other format", with("format", "vorlane-tamblorin-programmes"), notOurs},
        {"format not a text", with("format", 1), notOurs},
        {"no format", without("format"), notOurs},
        {"format version 2", with("formatVersion", 2), newer},
        {"huge format version", with("formatVersion", std::numeric_limits<std::uint64_t>::max()), newer},
        {"format version 1.0", with("formatVersion", 1.0), newer},
        {"format version as text", with("formatVersion", "1"), newer},
        {"no format version", without("formatVersion"), newer},
        {"no programme", without("program"), absent},
        {"programme not an object", with("program", Json::array()), absent},
        {"no files", without("files"), absent},
        {"files not a list", with("files", Json::object()), absent},
        {"size past the end", withFiles(Json::parse(R"([{"id":"f0","name":"a.jpg","size":4}])"), "abc"), incomplete},
        {"second size past the end",
         withFiles(Json::parse(R"([{"id":"f0","size":2},{"id":"f1","size":2}])"), "abc"), incomplete},
        {"id not a text", withFiles(Json::parse(R"([{"id":0,"size":1}])"), "abc"), incomplete},
        {"no id", withFiles(Json::parse(R"([{"size":1}])"), "abc"), incomplete},
        {"no size", withFiles(Json::parse(R"([{"id":"f0"}])"), "abc"), incomplete},
        {"negative size", withFiles(Json::parse(R"([{"id":"f0","size":-1}])"), "abc"), incomplete},
        {"real size", withFiles(Json::parse(R"([{"id":"f0","size":1.0}])"), "abc"), incomplete},
        {"size as text", withFiles(Json::parse(R"([{"id":"f0","size":"1"}])"), "abc"), incomplete},
        {"largest size", withFiles(Json::parse(R"([{"id":"f0","size":9223372036854775807}])"), "abc"), incomplete},
        {"size beyond 64 bits", withFiles(Json::parse(R"([{"id":"f0","size":18446744073709551615}])"), "abc"),
         incomplete},
        {"sizes that wrap around",
         withFiles(Json::parse(R"([{"id":"f0","size":1},{"id":"f1","size":9223372036854775807}])"), "abc"),
         incomplete},
    };
    // The media folder must be empty after each case, so a refused file never leaves a copy
    // behind, not even of an entry that was itself in order.
    for (const auto& c : cases) {
        EXPECT_EQ(importFailure(c.bytes), c.message) << c.what;
        EXPECT_TRUE(mediaFiles().isEmpty()) << c.what;
    }

    // A programme object that cannot be read as a programme fails once its
    // media are copied: the copies are deleted.
    Json broken = good;
    broken["program"] = minimalProgram(Json::parse(R"([{"type":"image","_localFilePath":"vtfile:f0"}])"));
    // A text where a boolean belongs. The header passes the checks of the table above, so the
    // failure comes later, when the programme itself is read.
    broken["program"]["loop"] = "oui";
    broken["files"] = Json::parse(R"([{"id":"f0","name":"a.jpg","size":3}])");
    const QString failure = importFailure(programFile(broken, "abc"));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Import impossible : "))) << failure.toStdString();
    // The prefix is 20 characters long, so a longer message has a cause written after it.
    EXPECT_GT(failure.size(), 20);
    EXPECT_TRUE(mediaFiles().isEmpty());
}

// Version numbers below the current one are accepted, negative ones included, and a missing
// "exportedAt" does no harm. What the reader does not need is passed over.
TEST_F(ProgramTransferTest, OlderVersionsAndOddEntriesAreRead)
{
    for (const Json& version : {Json(0), Json(-3), Json(1)}) {
        // Entries of the file list that are not objects take no bytes of the payload: "f1" comes
        // second in the list but starts at offset 0 and gets "abc". The bytes after the last
        // declared file are ignored.
        Json h = header(minimalProgram(Json::parse(R"([{"type":"image","_localFilePath":"vtfile:f1"}])")),
                        Json::parse(R"(["skipped", {"id":"f1","name":"x.jpg","size":3}, null])"));
        h["formatVersion"] = version;
        h.erase("exportedAt");
        const ProgramImport imported = import(source("ancien.vtprog", programFile(h, "abcTRAILING")));
        EXPECT_EQ(imported.fileCount, 1);
        EXPECT_EQ(imported.itemCount, 1);
        ASSERT_EQ(imported.program.items().size(), 1);
        EXPECT_EQ(readFile(*imported.program.items()[0].fields().localFilePath), "abc") << version.dump();
    }
}

// An import keeps a legal file entry when its name is a plain file name and its value refers to a
// listed file. The rest are dropped one by one, without failing the import.
TEST_F(ProgramTransferTest, OnlyPlainLegalFileNamesAndKnownReferencesAreKept)
{
    Json legal = Json::object();
    legal["arrete_2024-v2.pdf"] = "vtfile:f0";
    legal["../evil.pdf"] = "vtfile:f0";
    legal["."] = "vtfile:f0";
    legal[".."] = "vtfile:f0";
    legal["dossier/arrete.pdf"] = "vtfile:f0";
    legal["dossier\\arrete.pdf"] = "vtfile:f0";
    legal["arrêté.pdf"] = "vtfile:f0";
    legal["avec espace.pdf"] = "vtfile:f0";
    legal[""] = "vtfile:f0";
    // The limit lies at 255: this name of 256 is dropped, the next one of 255 is kept.
    legal[std::string(256, 'a')] = "vtfile:f0";
    legal[std::string(255, 'b')] = "vtfile:f1";
    legal["..."] = "vtfile:f1";
    // Three values that lead to no file, though their names are fine: an id absent from the list,
    // a number, and a path of this machine where a reference is due.
    legal["inconnu.pdf"] = "vtfile:f9";
    legal["nombre.pdf"] = 3;
    legal["chemin.pdf"] = "/etc/passwd";
    // The raw path must be dropped and not used as it is, or a programme file could make an item
    // point to any file of the machine that imports it. The background uses a proper reference and
    // is kept.
    Json item = Json{{"id", "old"}, {"type", "legal_board"}, {"_localFilePath", "/etc/passwd"},
                     {"_meetingRoomBgImagePath", "vtfile:f1"}, {"_legalFiles", legal}};
    Json program = minimalProgram(Json::array({item}));
    // A reference with an empty id leads nowhere: the logo is dropped, while the rest of the
    // overlay, such as "enabled", stays.
    program["overlay"] = Json{{"enabled", true}, {"logoLocalPath", "vtfile:"}};
    const QByteArray file = programFile(
        header(program, Json::parse(R"([{"id":"f0","name":"a.pdf","size":2},{"id":"f1","name":"b.png","size":1}])")),
        "abc");

    const ProgramImport imported = import(source("legal.vtprog", file));
    ASSERT_EQ(imported.program.items().size(), 1);
    const PlaylistItem::Fields fields = imported.program.items()[0].fields();
    EXPECT_NE(fields.id, "old");
    EXPECT_FALSE(fields.localFilePath);
    ASSERT_TRUE(fields.meetingRoomBgImagePath);
    EXPECT_EQ(readFile(*fields.meetingRoomBgImagePath), "c");
    const Json& kept = fields.extra["_legalFiles"];
    std::vector<std::string> names;
    for (const auto& [name, value] : kept.items())
        names.push_back(name);
    // Any letters, accents and spaces included; no separator, control
    // character, "." or ".." and at most 255 bytes.
    EXPECT_EQ(names, (std::vector<std::string>{"arrete_2024-v2.pdf", "arrêté.pdf", "avec espace.pdf",
                                               std::string(255, 'b'), "..."}));
    // The payload "abc" is split by the declared sizes: f0 takes "ab" and f1 takes "c".
    EXPECT_EQ(readFile(QString::fromStdString(kept["arrete_2024-v2.pdf"].get<std::string>())), "ab");
    // The legal file and the background image both refer to f1, so they must share one path.
    EXPECT_EQ(kept[std::string(255, 'b')], fields.meetingRoomBgImagePath->toStdString());
    EXPECT_FALSE(imported.program.overlay().logoLocalPath);
    EXPECT_TRUE(imported.program.overlay().enabled);
}

// Hostile or unusual programme files: what is kept, what is copied, and how
// long it takes.
TEST_F(ProgramTransferTest, ImportTableOfNamesKeysAndLengths)
{
    const auto legalItem = [](const Json& legal) {
        return Json::array({Json{{"type", "legal_board"}, {"_legalFiles", legal}}});
    };
    const Json files = Json::parse(R"([{"id":"f0","name":"a.pdf","size":1},{"id":"f1","name":"b.pdf","size":1}])");

    struct Case {
        const char* what;
        Json program;
        std::vector<std::string> keptNames;  // in "_legalFiles"
        int copies;                          // files left in the media folder
    };
    // Both names hold letters beyond ASCII and both files are used, so two copies are expected.
    Json unicode = Json::object();
    unicode["Arrêté municipal n°12.pdf"] = "vtfile:f0";
    unicode["公告 2024.pdf"] = "vtfile:f1";
    Json unsafe = Json::object();
    unsafe["arrete.pdf"] = "vtfile:f0";
    unsafe["../../.bashrc"] = "vtfile:f1";  // only this refers to f1
    unsafe["saut\nligne.pdf"] = "vtfile:f1";
    unsafe[std::string("tab\tulation.pdf")] = "vtfile:f1";
    Json control = Json::object();
    control[std::string("bip\x07.pdf")] = "vtfile:f1";
    control["ok.pdf"] = "vtfile:f0";
    const Case cases[] = {
        {"Unicode names", minimalProgram(legalItem(unicode)), {"Arrêté municipal n°12.pdf", "公告 2024.pdf"}, 2},
        {"unsafe names copy nothing", minimalProgram(legalItem(unsafe)), {"arrete.pdf"}, 1},
        {"control characters", minimalProgram(legalItem(control)), {"ok.pdf"}, 1},
    };
    for (const Case& c : cases) {
        // Copies of the previous case would add to this one's count. The removal also takes the
        // folder of picked files, so it must come before source(), which makes that folder again.
        QDir(platform_.mediaDir()).removeRecursively();
        const ProgramImport imported = import(source("table.vtprog", programFile(header(c.program, files), "xy")));
        const PlaylistItem::Fields fields = imported.program.items()[0].fields();
        std::vector<std::string> names;
        for (const auto& [name, value] : fields.extra["_legalFiles"].items())
            names.push_back(name);
        EXPECT_EQ(names, c.keptNames) << c.what;
        // A listed file that no kept entry refers to is not copied. In the second case f1 is named
        // by rejected entries alone, so one copy is made out of two files.
        EXPECT_EQ(mediaFiles().size(), c.copies) << c.what;
        EXPECT_EQ(imported.fileCount, c.copies) << c.what;
    }

    // An object of hundreds of thousands of keys is refused as unreadable
    // before any of it is built (ordered objects would take minutes to build
    // it: the test's own time limit would end it).
    {
        // The text comes to about 3.5 million bytes, less than the header accepted in the next
        // block, so it is the number of keys and not the length that gets it refused.
        std::string many = R"({"format":"vorlane-tamblorin-programme","formatVersion":1,"files":[],"program":{"extra":{)";
        for (int i = 0; i < 300000; ++i)
            many += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
        many += "}}}";
        EXPECT_EQ(importFailure(programFile(QByteArray::fromStdString(many))),
                  QString::fromUtf8(ProgramFileReader::kUnreadableHeaderMessage));
    }

    // A name of megabytes is kept whole.
    {
        Json program = minimalProgram();
        program["name"] = std::string(4 * 1024 * 1024, 'N');
        const ProgramImport imported = import(source("long.vtprog", programFile(header(program, Json::array()))));
        EXPECT_EQ(imported.program.name().size(), 4 * 1024 * 1024);
    }
}

TEST_F(ProgramTransferTest, AHeaderOfCountlessEmptyListsIsRefusedInBoundedMemory)
{
    // 60 MiB of empty lists: some 20 million values, each tens of bytes once
    // read. Nothing like a programme; refused before it costs gigabytes.
    std::string text = R"({"format":"vorlane-tamblorin-programme","formatVersion":1,"files":[],)"
                       R"("program":{"localId":"x","name":"Listes","loop":true,"items":[)";
    // Each list after the first takes three characters with its comma, about 60 million bytes in
    // all, which stays below the 64 MiB that a header may have. On a 64-bit build a JSON value
    // takes 16 bytes, so 20 million of them need 320 million bytes, more than the 300 MiB allowed
    // below even before the lists themselves are counted.
    const std::size_t lists = 20 * 1000 * 1000;
    text.reserve(text.size() + lists * 3 + 8);
    for (std::size_t i = 0; i < lists; ++i)
        text += i ? ",[]" : "[]";
    text += "]}}";
    const QString file = path(QStringLiteral("listes.vtprog"));
    writeFile(file, programFile(QByteArray::fromStdString(text)));
    text = {};

    // Measured once the text is built and the file written, so that the peak shows the growth
    // caused by the import alone.
    const qint64 baseline = liveHeapBytes();
    qint64 peak = baseline;
    // The timer fires in this thread's event loop while runTask() waits for the import, and keeps
    // the highest value seen. importFailure() is of no use here: it writes the file itself, which
    // would fall within the measured time.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, liveHeapBytes()); });
    sampler.start(2);
    QString message;
    try {
        import(file);
    } catch (const ProgramFormatException& error) {
        message = error.message();
    }
    sampler.stop();
    EXPECT_EQ(message, QString::fromUtf8(Reader::kUnreadableHeaderMessage));
    EXPECT_LT(peak - baseline, 300LL * 1024 * 1024);
    EXPECT_TRUE(mediaFiles().isEmpty());
}

TEST_F(ProgramTransferTest, ExtensionsComeFromTheFileNameAlone)
{
    // The extension is what follows the last dot of the last path part, in lower case, when it is
    // short and made of ASCII letters and digits. "gzipped" with 7 characters passes and
    // "gzipped12" with 9 does not. Both kinds of slash end a folder name, so the dots in
    // "dossier.photos/image" and "C:\Mes.Documents\affiche" do not count.
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"scan.JPEG", ".jpeg"},
        {"archive.tar.gzipped12", ""},
        {"archive.tar.gzipped", ".gzipped"},
        {"film.Mp4", ".mp4"},
        {"dossier.photos/image", ""},
        {"C:\\Mes.Documents\\affiche", ""},
        {"sans-extension", ""},
        {"fini-par-un-point.", ""},
        {"bizarre.jp-g", ""},
        {"photo.jpé", ""},
    };
    Json items = Json::array();
    Json files = Json::array();
    QByteArray payload;
    int index = 0;
    for (const auto& c : cases) {
        const std::string id = "f" + std::to_string(index++);
        items.push_back(Json{{"type", "image"}, {"_localFilePath", "vtfile:" + id}});
        files.push_back(Json{{"id", id}, {"name", c.name}, {"size", 1}});
        // The index has already moved on when the byte is made, so the first file holds 'b' and
        // the tenth 'k'. The check below adds 1 to match.
        payload += char('a' + index);
    }
    // No name, and a name that is not a text.
    items.push_back(Json{{"type", "image"}, {"_localFilePath", "vtfile:g0"}});
    // A missing name or one of the wrong type does not fail the import; the copy just gets no
    // extension.
    files.push_back(Json{{"id", "g0"}, {"size", 1}});
    items.push_back(Json{{"type", "image"}, {"_localFilePath", "vtfile:g1"}});
    files.push_back(Json{{"id", "g1"}, {"name", 4}, {"size", 1}});
    payload += "yz";

    const ProgramImport imported = import(source("noms.vtprog", programFile(header(minimalProgram(items), files), payload)));
    ASSERT_EQ(imported.program.items().size(), qsizetype(std::size(cases)) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QFileInfo copy(*imported.program.items()[qsizetype(i)].fields().localFilePath);
        // A UUID written without braces has 36 characters, so the first 36 are the random name of
        // the copy and whatever follows is the extension. No part of the name in the file ends up
        // on disk except that extension.
        const QString uuid = copy.fileName().left(36);
        EXPECT_EQ(QUuid::fromString(uuid).version(), QUuid::Random) << cases[i].name;
        EXPECT_EQ(copy.fileName().mid(36), cases[i].extension) << cases[i].name;
        EXPECT_EQ(readFile(copy.filePath()), QByteArray(1, char('a' + i + 1))) << cases[i].name;
    }
    EXPECT_EQ(QFileInfo(*imported.program.items()[qsizetype(std::size(cases))].fields().localFilePath).fileName().size(), 36);
    EXPECT_EQ(QFileInfo(*imported.program.items().back().fields().localFilePath).fileName().size(), 36);
}

// The later entry wins for the reference, and the earlier one is not copied. Its two bytes are
// still skipped: the second file begins at offset 2 of "abc" and holds "c".
TEST_F(ProgramTransferTest, TwoEntriesWithOneIdResolveToTheLaterCopy)
{
    const QByteArray file = programFile(
        header(minimalProgram(Json::parse(R"([{"type":"image","_localFilePath":"vtfile:f0"}])")),
               Json::parse(R"([{"id":"f0","name":"a.jpg","size":2},{"id":"f0","name":"b.jpg","size":1}])")),
        "abc");
    const ProgramImport imported = import(source("double.vtprog", file));
    EXPECT_EQ(imported.fileCount, 1);
    EXPECT_EQ(readFile(*imported.program.items()[0].fields().localFilePath), "c");
}

TEST_F(ProgramTransferTest, AMediaFolderThatCannotBeMadeFailsTheImport)
{
    const QByteArray file = programFile(
        header(minimalProgram(Json::parse(R"([{"type":"image","_localFilePath":"vtfile:f0"}])")),
               Json::parse(R"([{"id":"f0","name":"a.jpg","size":3}])")),
        "abc");
    // An ordinary file takes the place of the folder, so the folder cannot be made. Nothing may
    // call source() before this line, as that would create the folder.
    writeFile(platform_.mediaDir(), "a file where the folder should be");
    const QString message = importFailure(file);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Import impossible : "))) << message.toStdString();
    // The failed import must not remove or overwrite the file that stands in its way.
    EXPECT_EQ(readFile(platform_.mediaDir()), "a file where the folder should be");
}

TEST_F(ProgramTransferTest, AFileThatCannotBeOpenedFailsWithTheFileSystemError)
{
    // A missing programme file says nothing about its format, so the error must be the file
    // system's and not one of the messages about damaged programmes. Both exceptions are caught to
    // name the mistake if the kinds are mixed up.
    try {
        import(path("absent.vtprog"));
        ADD_FAILURE() << "imported a missing file";
    } catch (const ProgramFormatException&) {
        ADD_FAILURE() << "a missing file is no format error";
    } catch (const ProgramFileSystemException& error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
}

// ---- Seed corpus of the programme file fuzzer ---------------------------------------------

// The committed seeds are exports of this code and must stay importable.
// VT_WRITE_PROGRAM_FILE_SEEDS=<folder> writes them again.
TEST_F(ProgramTransferTest, FuzzSeedsAreImportableExports)
{
    const QByteArray seedDir = qgetenv("VT_WRITE_PROGRAM_FILE_SEEDS");
    if (!seedDir.isEmpty()) {
        // The three seeds cover an empty programme, one with a shared photo and a missing one, and
        // a legal board whose logo file is also the overlay's. The files are a few dozen bytes
        // long, which keeps the seeds small.
        const QString photo = source("photo.JPG", pattern(40, 1));
        const QString logo = source("logo.png", pattern(24, 2));
        LegalBoardConfig board = LegalBoardConfig::withDefaults();
        board.logoFileName = QStringLiteral("blason.png");
        board.files.insert({QStringLiteral("blason.png"), logo});
        const QList<SavedPlaylist> seeds = {
            SavedPlaylist({.localId = "p1", .name = "Vide"}),
            SavedPlaylist({.localId = "p2", .name = "Photos",
                           .items = {PlaylistItem::image({.id = "i1", .durationSec = 8, .localFilePath = photo}),
                                     PlaylistItem::image({.id = "i2", .durationSec = 8, .localFilePath = photo}),
                                     PlaylistItem::image({.id = "i3", .localFilePath = path("absent.jpg")})}}),
            SavedPlaylist({.localId = "p3", .name = "Mairie", .items = {board.toItem("lb")},
                           .overlay = ProgramOverlay{.enabled = true, .logoLocalPath = logo}}),
        };
        const QStringList names = {"empty.vtprog", "photos.vtprog", "legal_board.vtprog"};
        // The target folder must already exist, since writeTo() fails for a missing one.
        for (qsizetype i = 0; i < seeds.size(); ++i)
            runTask(ProgramTransfer::prepare(seeds[i]).writeTo(QString::fromLocal8Bit(seedDir) + "/" + names[i]));
    }

    const QString corpus = qEnvironmentVariable("VT_TEST_SOURCE_DIR") + QStringLiteral("/tests/fuzz/corpus/program_file");
    // The seeds are read from the source tree, not from the folder written above; the new ones are
    // checked here when that folder is the corpus itself.
    const QStringList seeds = QDir(corpus).entryList({QStringLiteral("*.vtprog")}, QDir::Files);
    // This comes after the writing step, so seeds can be written even when the source folder is
    // not set. The skip ends the test before the empty list could fail the count below.
    if (qEnvironmentVariableIsEmpty("VT_TEST_SOURCE_DIR"))
        GTEST_SKIP() << "VT_TEST_SOURCE_DIR is not set";
    // Without this lower bound an empty or misplaced corpus would pass, as the loop would have
    // nothing to import.
    EXPECT_GE(seeds.size(), 3);
    for (const QString& seed : seeds)
        EXPECT_NO_THROW(import(corpus + QLatin1Char('/') + seed)) << seed.toStdString();
}

}  // namespace
