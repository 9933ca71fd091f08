#include "models/legal_board_config.h"

#include "config/app_config.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

LegalRubric rubric(const char* id, std::optional<QString> parentId = std::nullopt)
{
    LegalRubric r;
    r.id = id;
    r.name = QString::fromUtf8(id);
    r.parentId = parentId;
    return r;
}

LegalDocument doc(const char* rubricId, const char* fileName,
                  std::optional<QDate> lastDay = std::nullopt)
{
    LegalDocument d;
    d.id = QString::fromUtf8(fileName);
    d.rubricId = rubricId;
    d.title = "Titre";
    d.publishedAt = QDateTime(QDate(2026, 3, 5), QTime(8, 0));
    d.lastDay = lastDay;
    d.fileName = fileName;
    d.kind = "pdf";
    d.sizeBytes = 100;
    return d;
}

QStringList ids(const QList<LegalRubric>& rubrics)
{
    QStringList out;
    for (const LegalRubric& r : rubrics)
        out << r.id;
    return out;
}

}  // namespace

TEST(LegalBoardConfig, DefaultsHoldTheSixUsualRubrics)
{
    const LegalBoardConfig board = LegalBoardConfig::withDefaults();
    struct Expected {
        const char* name;
        const char* subtitle;
        const char* picto;
        const char* color;
        const char* duration;
    };
    const Expected expected[] = {
        {"État civil", "Publications de mariage", "famille", "#D4588A", "10d"},
        {"Urbanisme", "Permis, déclarations", "maison", "#2F9E62", "2m"},
        {"Marchés publics", "Avis, attributions", "marches", "#2C5D8A", "until"},
        {"Arrêtés et délibérations", nullptr, "marteau", "#7C5CC8", "2m"},
        {"Enquêtes publiques", nullptr, "loupe", "#E58A2A", "until"},
        {"Avis divers", nullptr, "megaphone", "#5F7180", "1m"},
    };
    ASSERT_EQ(board.rubrics.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const LegalRubric& r = board.rubrics[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(r.name, QString::fromUtf8(e.name));
        EXPECT_EQ(r.subtitle, e.subtitle ? std::optional<QString>(QString::fromUtf8(e.subtitle)) : std::nullopt);
        EXPECT_EQ(r.picto, QString::fromUtf8(e.picto));
        EXPECT_EQ(r.color, e.color);
        EXPECT_EQ(r.defaultDuration, e.duration);
        EXPECT_EQ(r.iconBg, "color");
        EXPECT_FALSE(r.iconFileName.has_value());
        EXPECT_FALSE(r.parentId.has_value());
        EXPECT_EQ(QUuid::fromString(r.id).version(), QUuid::Random);
    }
    EXPECT_NE(board.rubrics[0].id, board.rubrics[1].id);
    EXPECT_TRUE(board.documents.isEmpty());
    EXPECT_TRUE(board.files.empty());
    EXPECT_EQ(board.subtitle, "Affichage légal");
    EXPECT_EQ(board.inactivitySec, 90);
}

TEST(LegalBoardConfig, TreeOrderPathsAndCounts)
{
    LegalBoardConfig board;
    board.rubrics = {rubric("A"), rubric("B", "A"), rubric("C"), rubric("D", "B"), rubric("E", "gone")};
    EXPECT_EQ(ids(board.ordered()), (QStringList{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(ids(board.topRubrics()), (QStringList{"A", "C"}));
    EXPECT_EQ(ids(board.childrenOf("A")), (QStringList{"B"}));

    board.rubrics = {rubric("B", "C"), rubric("A"), rubric("C"), rubric("F", "A")};
    EXPECT_EQ(ids(board.ordered()), (QStringList{"A", "F", "C", "B"}));

    // Two rubrics sharing an id are still each listed once.
    board.rubrics = {rubric("A"), rubric("A"), rubric("X", "A")};
    EXPECT_EQ(board.ordered().size(), 3);

    board.rubrics = {rubric("Urbanisme"), rubric("Permis", "Urbanisme"), rubric("Orphelin", "gone")};
    EXPECT_EQ(board.pathOf(board.rubrics[1]), QString::fromUtf8("Urbanisme › Permis"));
    EXPECT_EQ(board.pathOf(board.rubrics[0]), "Urbanisme");
    EXPECT_EQ(board.pathOf(board.rubrics[2]), "Orphelin");
    EXPECT_EQ(board.rubricById(std::nullopt), nullptr);
    EXPECT_EQ(board.rubricById("gone"), nullptr);
    // A rubric changed through its id is the board's own: a copy of the
    // board made before keeps the rubric as it was.
    const LegalBoardConfig before = board;
    board.rubricById("Permis")->parentId.reset();
    EXPECT_FALSE(board.rubrics[1].parentId.has_value());
    EXPECT_EQ(before.rubrics[1].parentId, QStringLiteral("Urbanisme"));
    EXPECT_NE(before.rubrics, board.rubrics);

    board.rubrics = {rubric("top"), rubric("s1", "top"), rubric("s2", "top"), rubric("deep", "s1")};
    board.documents = {doc("top", "1"), doc("top", "2"), doc("s1", "3"), doc("s2", "4"),
                       doc("s2", "5"),  doc("s2", "6"),  doc("deep", "7")};
    EXPECT_EQ(board.documentCount("top"), 2);
    EXPECT_EQ(board.documentCountWithChildren("top"), 6);
    EXPECT_EQ(board.documentCountWithChildren("s1"), 2);
}

TEST(LegalBoardConfig, ExpiredDocumentsAreThosePastTheirLastDay)
{
    LegalBoardConfig board;
    board.documents = {doc("r", "old", QDate(2026, 3, 9)), doc("r", "open"),
                       doc("r", "today", QDate(2026, 3, 10)), doc("r", "older", QDate(2026, 3, 6))};
    QStringList expired;
    for (const LegalDocument& d : board.expiredDocuments(QDateTime(QDate(2026, 3, 10), QTime(12, 0))))
        expired << d.id;
    EXPECT_EQ(expired, (QStringList{"old", "older"}));
}

TEST(LegalBoardConfig, DefaultBoardWireObject)
{
    AppConfig::setOverride("openweathermap_key", "0123456789abcdef0123456789abcdef");
    LegalBoardConfig board = LegalBoardConfig::withDefaults();
    board.communeName = "  Uzès ";
    const auto& r = board.rubrics;
    const QString expected =
        QStringLiteral(
            R"({"communeName":"Uzès","subtitle":"Affichage légal","showClock":true,"ticker":{"mode":"none"},)"
            R"("background":{"color":"#163049"},"inactivitySec":90,"emailEnabled":true,"expiry":"auto",)"
            R"("idleSwitchMin":0,"idleLoop":false,"idleMessage":"Touchez ici pour accéder au contenu souhaité",)"
            R"("rubrics":[)"
            R"({"id":"%1","name":"État civil","subtitle":"Publications de mariage","picto":"famille","iconBg":"color","color":"#D4588A","defaultDuration":"10d"},)"
            R"({"id":"%2","name":"Urbanisme","subtitle":"Permis, déclarations","picto":"maison","iconBg":"color","color":"#2F9E62","defaultDuration":"2m"},)"
            R"({"id":"%3","name":"Marchés publics","subtitle":"Avis, attributions","picto":"marches","iconBg":"color","color":"#2C5D8A","defaultDuration":"until"},)"
            R"({"id":"%4","name":"Arrêtés et délibérations","picto":"marteau","iconBg":"color","color":"#7C5CC8","defaultDuration":"2m"},)"
            R"({"id":"%5","name":"Enquêtes publiques","picto":"loupe","iconBg":"color","color":"#E58A2A","defaultDuration":"until"},)"
            R"({"id":"%6","name":"Avis divers","picto":"megaphone","iconBg":"color","color":"#5F7180","defaultDuration":"1m"}],)"
            R"("documents":[]})")
            .arg(r[0].id, r[1].id, r[2].id, r[3].id, r[4].id, r[5].id);
    EXPECT_EQ(QString::fromStdString(board.toWire().dump()), expected);
    EXPECT_TRUE(board.usedFiles().empty());
    AppConfig::clearOverrides();
}

TEST(LegalBoardConfig, WireObjectNormalisesWhatThePlayerReads)
{
    AppConfig::setOverride("openweathermap_key", "0123456789abcdef0123456789abcdef");
    LegalBoardConfig board;
    board.subtitle = "   ";
    board.logoFileName = "logo.png";
    board.tickerMode = "text";
    board.tickerFeedUrl = "https://example.org/rss";  // left from an earlier "rss" choice
    board.tickerText = "  Bienvenue  ";
    board.backgroundFileName = "fond.jpg";
    board.weatherEnabled = true;
    board.weatherCity = " Uzès,FR ";
    board.keepExpired = true;
    board.idleMessage = "  Touchez\n   ici  ";
    LegalRubric withPicture = rubric("r1");
    withPicture.picto = "maison";
    withPicture.iconFileName = "icone.png";
    withPicture.subtitle = "  Sous-titre ";
    LegalRubric child = rubric("r2", "r1");
    child.subtitle = "   ";
    board.rubrics = {child, withPicture};
    board.documents = {doc("deleted", "perdu.pdf"), doc("r2", "garde.pdf", QDate(2026, 4, 1))};
    board.files = {{"orphelin.pdf", "/m/o"}, {"garde.pdf", "/m/g"}, {"perdu.pdf", "/m/p"},
                   {"fond.jpg", "/m/f"},     {"icone.png", "/m/i"}};

    const QString expected = QStringLiteral(
        R"({"communeName":"","subtitle":"Affichage légal","logoFileName":"logo.png","showClock":true,)"
        R"("ticker":{"mode":"text","text":"Bienvenue"},"background":{"fileName":"fond.jpg","color":"#163049"},)"
        R"("inactivitySec":90,"emailEnabled":true,"weather":{"city":"Uzès,FR","apiKey":"0123456789abcdef0123456789abcdef"},)"
        R"("expiry":"manual","idleSwitchMin":0,"idleLoop":false,"idleMessage":"Touchez ici",)"
        R"("rubrics":[{"id":"r1","name":"r1","subtitle":"Sous-titre","iconFileName":"icone.png","iconBg":"color","color":"#2C5D8A","defaultDuration":"2m"},)"
        R"({"id":"r2","name":"r2","iconBg":"color","color":"#2C5D8A","defaultDuration":"2m","parentId":"r1"}],)"
        R"("documents":[{"id":"garde.pdf","rubricId":"r2","title":"Titre","publishedAt":"2026-03-05T08:00","lastDay":"2026-04-01","fileName":"garde.pdf","kind":"pdf","sizeBytes":100}]})");
    EXPECT_EQ(QString::fromStdString(board.toWire().dump()), expected);

    // The logo is used but missing from files: simply absent.
    const LegalFileMap used = board.usedFiles();
    EXPECT_EQ(used, (LegalFileMap{{"garde.pdf", "/m/g"}, {"fond.jpg", "/m/f"}, {"icone.png", "/m/i"}}));

    // Weather on with a blank city, and an "rss" ticker with a blank address.
    board.weatherCity = "   ";
    board.tickerMode = "rss";
    board.tickerFeedUrl = "  ";
    const auto wire = board.toWire();
    EXPECT_FALSE(wire.contains("weather"));
    EXPECT_EQ(wire["ticker"].dump(), R"({"mode":"rss"})");
    AppConfig::clearOverrides();
}
