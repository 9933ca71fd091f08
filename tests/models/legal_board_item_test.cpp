#include "models/legal_board_config.h"
#include "models/legal_board_item.h"
#include "models/playlist_item.h"

#include "config/app_config.h"

#include <gtest/gtest.h>

using json = nlohmann::ordered_json;

namespace {

LegalRubric rubric(const char* id, const char* name, std::optional<QString> parentId = std::nullopt)
{
    LegalRubric r;
    r.id = id;
    r.name = QString::fromUtf8(name);
    r.parentId = parentId;
    return r;
}

LegalDocument doc(const char* id, const char* rubricId, const char* fileName)
{
    LegalDocument d;
    d.id = id;
    d.rubricId = rubricId;
    d.title = "Avis";
    d.publishedAt = QDateTime(QDate(2026, 3, 5), QTime(8, 15, 33));
    d.lastDay = QDate(2026, 3, 20);
    d.fileName = fileName;
    d.kind = "pdf";
    d.sizeBytes = 2048;
    return d;
}

PlaylistItem itemWith(const json& extra)
{
    return PlaylistItem({.id = "i1", .type = PlaylistItemType::unknown, .rawType = QStringLiteral("legal_board"),
                         .extra = extra});
}

class LegalBoardItemTest : public ::testing::Test {
protected:
    void SetUp() override { AppConfig::setOverride("openweathermap_key", "0123456789abcdef0123456789abcdef"); }
    void TearDown() override { AppConfig::clearOverrides(); }
};

}  // namespace

TEST_F(LegalBoardItemTest, ItemCarriesTheBoardAndOnlyItsFiles)
{
    LegalBoardConfig board = LegalBoardConfig::withDefaults();
    board.communeName = "Uzès";
    const PlaylistItem item = board.toItem("item-1");

    EXPECT_TRUE(LegalBoardItem::isLegalBoard(item));
    EXPECT_EQ(item.id(), "item-1");
    EXPECT_FALSE(item.durationSec().has_value());
    EXPECT_EQ(item.extra().dump(), json({{"legal", board.toWire()}, {"_legalFiles", json::object()}}).dump());

    // The player never sees the file map; the local form keeps it.
    const json wire = item.toJson();
    EXPECT_EQ(wire["legal"], board.toWire());
    EXPECT_FALSE(wire.contains("_legalFiles"));
    EXPECT_TRUE(item.toLocalJson().contains("_legalFiles"));

    EXPECT_FALSE(LegalBoardItem::isLegalBoard(PlaylistItem("x", PlaylistItemType::text)));
    EXPECT_FALSE(LegalBoardItem::isLegalBoard(
        PlaylistItem({.id = "x", .type = PlaylistItemType::unknown, .rawType = QStringLiteral("door_sign")})));

    board.logoFileName = "logo.png";
    board.rubrics[0].iconFileName = "icone.png";
    board.documents = {doc("d1", "gone", "perdu.pdf"), doc("d2", board.rubrics[1].id.toUtf8().constData(), "a.pdf")};
    board.files = {{"vieux.png", "/m/v"}, {"a.pdf", "/m/a"}, {"perdu.pdf", "/m/p"}, {"icone.png", "/m/i"},
                   {"logo.png", "/m/l"}};
    EXPECT_EQ(board.toItem("item-1").extra()["_legalFiles"].dump(),
              R"({"a.pdf":"/m/a","icone.png":"/m/i","logo.png":"/m/l"})");
}

TEST_F(LegalBoardItemTest, RoundTripKeepsTheBoardUpToTheWriterNormalisations)
{
    LegalBoardConfig board{
        .communeName = "  Mairie d'Uzès ",
        .subtitle = "  ",
        .logoFileName = "logo.png",
        .showClock = false,
        .tickerMode = "text",
        .tickerFeedUrl = "https://example.org/rss",
        .tickerText = " Bienvenue ",
        .backgroundFileName = "fond.jpg",
        .backgroundColor = "#112233",
        .inactivitySec = 45,
        .emailEnabled = false,
        .weatherEnabled = false,
        .weatherCity = "Uzès,FR",
        .keepExpired = true,
        .idleSwitchMin = 5,
        .idleLoop = true,
        .idleMessage = " Touchez\n  l’écran ",
    };
    LegalRubric child = rubric("r2", "Permis", "r1");
    child.picto = "maison";
    child.iconFileName = "permis.png";
    board.rubrics = {child, rubric("r1", "Urbanisme")};
    board.documents = {doc("d1", "r2", "a.pdf"), doc("d2", "gone", "b.pdf")};
    board.files = {{"a.pdf", "/m/a"}, {"b.pdf", "/m/b"}, {"fond.jpg", "/m/f"}, {"permis.png", "/m/p"},
                   {"logo.png", "/m/l"}, {"vieux.png", "/m/v"}};

    const LegalBoardConfig back = LegalBoardConfig::fromItem(board.toItem("i1"));

    LegalBoardConfig expected = board;
    expected.communeName = "Mairie d'Uzès";
    expected.subtitle = "Affichage légal";
    expected.tickerFeedUrl.reset();
    expected.tickerText = "Bienvenue";
    expected.weatherCity.clear();
    expected.idleMessage = "Touchez l’écran";
    LegalRubric expectedChild = child;
    expectedChild.picto.reset();
    expected.rubrics = {rubric("r1", "Urbanisme"), expectedChild};
    expected.documents = {doc("d1", "r2", "a.pdf")};
    expected.documents[0].publishedAt = QDateTime(QDate(2026, 3, 5), QTime(8, 15));
    expected.files = {{"a.pdf", "/m/a"}, {"fond.jpg", "/m/f"}, {"permis.png", "/m/p"}, {"logo.png", "/m/l"}};
    EXPECT_EQ(back, expected);

    // Weather on with a city survives; with a blank city it reads back off.
    board.weatherEnabled = true;
    EXPECT_EQ(LegalBoardConfig::fromItem(board.toItem("i1")).weatherCity, "Uzès,FR");
    EXPECT_TRUE(LegalBoardConfig::fromItem(board.toItem("i1")).weatherEnabled);
    board.weatherCity = "   ";
    EXPECT_FALSE(LegalBoardConfig::fromItem(board.toItem("i1")).weatherEnabled);
}

TEST_F(LegalBoardItemTest, LenientKeysTakeTheirDefaults)
{
    const json extra = {
        {"legal",
         {{"showClock", "non"}, {"emailEnabled", 0}, {"ticker", "rss"}, {"background", nullptr},
          {"weather", {{"city", "  Alès,FR "}}}, {"expiry", true}, {"idleSwitchMin", 2.5}, {"idleLoop", "true"},
          {"idleMessage", 3}, {"inactivitySec", 45.9}, {"rubrics", {"x", 1, {{"name", "Sans id"}}}},
          {"documents", {"x", {{"rubricId", "r"}}, {{"rubricId", "r"}, {"fileName", "a.pdf"}}}}}},
        {"_legalFiles", {{"a.pdf", "/m/a"}, {"n", 3}, {"b.png", "/m/b"}}},
    };
    const LegalBoardConfig b = LegalBoardConfig::fromItem(itemWith(extra));
    EXPECT_TRUE(b.showClock);
    EXPECT_TRUE(b.emailEnabled);
    EXPECT_EQ(b.tickerMode, "none");
    EXPECT_EQ(b.backgroundColor, "#163049");
    EXPECT_EQ(b.weatherCity, "Alès,FR");
    EXPECT_TRUE(b.weatherEnabled);
    EXPECT_FALSE(b.keepExpired);
    EXPECT_EQ(b.idleSwitchMin, 3);
    EXPECT_FALSE(b.idleLoop);
    EXPECT_EQ(b.idleMessage, "Touchez ici pour accéder au contenu souhaité");
    EXPECT_EQ(b.inactivitySec, 45);
    ASSERT_EQ(b.rubrics.size(), 1);
    EXPECT_EQ(b.rubrics[0].name, "Sans id");
    EXPECT_EQ(b.rubrics[0].defaultDuration, "2m");
    ASSERT_EQ(b.documents.size(), 1);
    EXPECT_EQ(b.documents[0].fileName, "a.pdf");
    EXPECT_EQ(b.files, (LegalFileMap{{"a.pdf", "/m/a"}, {"b.png", "/m/b"}}));

    // No "legal" object: a default board without rubrics that keeps the files.
    const LegalBoardConfig plain =
        LegalBoardConfig::fromItem(itemWith({{"legal", "texte"}, {"_legalFiles", {{"a.pdf", "/m/a"}}}}));
    LegalBoardConfig expected;
    expected.files = {{"a.pdf", "/m/a"}};
    EXPECT_EQ(plain, expected);
    EXPECT_EQ(LegalBoardConfig::fromItem(itemWith(json::object())), LegalBoardConfig{});
}

TEST_F(LegalBoardItemTest, AValueOfTheWrongKindReadsAsAbsent)
{
    // Each stored value of the wrong kind gives the board that the same
    // settings without that key would give; nothing throws.
    struct Row {
        json bad;
        json without;
    };
    const json rubricBase = {{"id", "r"}, {"name", "Urbanisme"}};
    const json docBase = {{"id", "d"}, {"rubricId", "r"}, {"fileName", "a.pdf"}, {"publishedAt", "2026-03-05T08:15"}};
    const auto with = [](json base, const char* key, json value) {
        base[key] = std::move(value);
        return base;
    };
    const Row rows[] = {
        {{{"communeName", 3}}, json::object()},
        {{{"subtitle", true}}, json::object()},
        {{{"logoFileName", json::array()}}, json::object()},
        {{{"ticker", {{"mode", 1}}}}, {{"ticker", json::object()}}},
        {{{"ticker", {{"feedUrl", false}}}}, {{"ticker", json::object()}}},
        {{{"background", {{"color", 0x163049}}}}, {{"background", json::object()}}},
        {{{"weather", {{"city", 5}}}}, {{"weather", json::object()}}},
        {{{"inactivitySec", "90"}}, json::object()},
        {{{"inactivitySec", true}}, json::object()},
        {{{"rubrics", {with(rubricBase, "name", 3)}}}, {{"rubrics", {{{"id", "r"}}}}}},
        {{{"rubrics", {with(rubricBase, "parentId", json::object())}}}, {{"rubrics", {rubricBase}}}},
        {{{"rubrics", {rubricBase}}, {"documents", {with(docBase, "sizeBytes", "1")}}},
         {{"rubrics", {rubricBase}}, {"documents", {docBase}}}},
        {{{"rubrics", {rubricBase}}, {"documents", {with(docBase, "lastDay", 20260305)}}},
         {{"rubrics", {rubricBase}}, {"documents", {docBase}}}},
        {{{"rubrics", {rubricBase}}, {"documents", {with(docBase, "fileName", 7)}}},
         {{"rubrics", {rubricBase}}, {"documents", json::array()}}},
    };
    for (const Row& row : rows) {
        LegalBoardConfig read;
        ASSERT_NO_THROW(read = LegalBoardConfig::fromItem(itemWith({{"legal", row.bad}}))) << row.bad.dump();
        EXPECT_EQ(read, LegalBoardConfig::fromItem(itemWith({{"legal", row.without}}))) << row.bad.dump();
    }
}
