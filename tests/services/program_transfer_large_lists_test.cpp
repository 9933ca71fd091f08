// The largest lists the editors make go out in a programme file and back in
// whole: a birthdays list of 150,000 people with 12,000 photos, a legal board
// of 12,000 documents. Each media file is a few bytes, so that the run stays
// short under the sanitizers.
#include "services/program_transfer.h"

#include "models/birthdays_settings.h"
#include "models/legal_board_config.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray tinyContent(int i)
{
    return QByteArray::number(i) + '.';
}

class ProgramTransferLargeListsTest : public ::testing::Test {
protected:
    QString mediaFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder_ + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
        return path;
    }

    ProgramImport roundTrip(const SavedPlaylist& program)
    {
        const QString target = files_.filePath(QStringLiteral("export.vtprog"));
        runTask(ProgramTransfer::prepare(program).writeTo(target), std::chrono::minutes(5));
        return runTask(ProgramTransfer::importFile(target, {}), std::chrono::minutes(5));
    }

    // Each name of `copied` (a file map read back) is in `original`, in the
    // same order, and its copy in the media folder holds the same bytes.
    void expectSameFiles(const Json& copied, const Json& original)
    {
        ASSERT_EQ(copied.size(), original.size());
        auto from = original.items().begin();
        for (const auto& [name, path] : copied.items()) {
            ASSERT_EQ(name, from.key());
            const QString copy = QString::fromStdString(path.get<std::string>());
            ASSERT_TRUE(copy.startsWith(platform_.mediaDir() + QLatin1Char('/'))) << name;
            ASSERT_FALSE(copy.startsWith(folder_)) << name;
            EXPECT_EQ(readFile(copy), readFile(QString::fromStdString(from.value().get<std::string>()))) << name;
            ++from;
        }
    }

    TestPlatform platform_;
    QTemporaryDir files_;
    // Picked media are kept in the media folder: only those are exported.
    const QString folder_ = [this] {
        const QString folder = platform_.mediaDir() + QStringLiteral("/picked");
        QDir().mkpath(folder);
        return folder;
    }();
};

TEST_F(ProgramTransferLargeListsTest, ABirthdaysListOf150000PeopleWith12000PhotosComesBack)
{
    constexpr int kPeople = 150000;
    constexpr int kPhotos = 12000;
    // The item as the birthdays editor saves it (BirthdaysSettings::toItem),
    // made directly: the editor's own making would take most of the run.
    Json::array_t people;
    people.reserve(kPeople);
    Json::object_t photos;
    photos.reserve(kPhotos);
    for (int i = 0; i < kPeople; ++i) {
        BirthdayEntry person;
        person.name = QStringLiteral("Prénom%1").arg(i);
        person.last = QStringLiteral("Nom%1").arg(i);
        person.team = QStringLiteral("Équipe %1").arg(i % 40);
        person.day = 1 + i % 28;
        person.month = 1 + i % 12;
        person.year = 1950 + i % 50;
        if (i < kPhotos) {
            person.photo = QStringLiteral("photo-%1.jpg").arg(i);
            photos.emplace_back(person.photo->toStdString(),
                                mediaFile(*person.photo, tinyContent(i)).toStdString());
        }
        people.push_back(person.toJson());
    }
    Json config = BirthdaysSettings().writeInto(Json::object());
    config["people"] = std::move(people);
    const PlaylistItem item({.id = "b1", .type = PlaylistItemType::unknown, .rawType = "birthdays",
                             .durationSec = 15,
                             .extra = Json{{"birthdays", std::move(config)}, {"_legalFiles", Json(std::move(photos))}}});
    const SavedPlaylist program({.localId = "p1", .name = "Anniversaires", .items = {item}});

    const ProgramImport imported = roundTrip(program);
    EXPECT_EQ(imported.fileCount, kPhotos);
    ASSERT_EQ(imported.program.items().size(), 1);
    const Json& copy = imported.program.items().first().extra();
    // The people travel as they are (photos go by name); the photo map
    // names new copies.
    EXPECT_EQ(copy["birthdays"]["people"].size(), std::size_t(kPeople));
    EXPECT_TRUE(copy["birthdays"] == item.extra()["birthdays"]);
    expectSameFiles(copy["_legalFiles"], item.extra()["_legalFiles"]);
    EXPECT_EQ(copy["_legalFiles"].size(), std::size_t(kPhotos));
}

TEST_F(ProgramTransferLargeListsTest, ALegalBoardOf12000DocumentsComesBack)
{
    constexpr int kDocuments = 12000;
    LegalBoardConfig board = LegalBoardConfig::withDefaults();
    board.communeName = QStringLiteral("Saint-Lô");
    board.documents.reserve(kDocuments);
    std::vector<std::pair<QString, QString>> files;
    for (int i = 0; i < kDocuments; ++i) {
        LegalDocument document;
        document.id = QStringLiteral("d%1").arg(i);
        document.rubricId = board.rubrics.at(i % board.rubrics.size()).id;
        document.title = QStringLiteral("Arrêté n° %1").arg(i);
        document.publishedAt = QDateTime(QDate(2024, 1 + i % 12, 1 + i % 28), QTime(8, 0));
        document.fileName = QStringLiteral("arrete-%1.pdf").arg(i);
        document.kind = QStringLiteral("pdf");
        document.sizeBytes = tinyContent(i).size();
        board.documents.append(document);
        files.emplace_back(document.fileName, mediaFile(document.fileName, tinyContent(i)));
    }
    board.files = LegalFileMap(files.begin(), files.end());  // distinct names
    const PlaylistItem item = board.toItem("lb");
    const SavedPlaylist program({.localId = "p1", .name = "Affichage légal", .items = {item}});

    const ProgramImport imported = roundTrip(program);
    EXPECT_EQ(imported.fileCount, kDocuments);
    ASSERT_EQ(imported.program.items().size(), 1);
    const Json& copy = imported.program.items().first().extra();
    EXPECT_EQ(copy["legal"]["documents"].size(), std::size_t(kDocuments));
    EXPECT_TRUE(copy["legal"] == item.extra()["legal"]);
    expectSameFiles(copy["_legalFiles"], item.extra()["_legalFiles"]);
    EXPECT_EQ(copy["_legalFiles"].size(), std::size_t(kDocuments));
}

}  // namespace
