#include "models/birthday_entry.h"
#include "models/birthdays_settings.h"
#include "models/module_items.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

std::optional<BirthdayEntry> read(const char* json, const QHash<QString, QString>& photos = {})
{
    return BirthdayEntry::fromJson(Json::parse(json), photos);
}

TEST(BirthdayEntry, ReadsStoredEntriesWithTheirGuards)
{
    const auto ninon = read(R"({"name": " Ninon ", "day": 29, "month": 2})");
    ASSERT_TRUE(ninon);
    EXPECT_EQ(ninon->name, "Ninon");
    EXPECT_EQ(ninon->day, 29);
    EXPECT_EQ(ninon->month, 2);
    EXPECT_FALSE(ninon->year);

    struct Case {
        const char* json;
        bool kept;
        int day;
        std::optional<int> year;
    };
    const std::vector<Case> table{
        {R"({"name": "A", "day": 31, "month": 4})", false, 0, {}},
        {R"({"name": "", "day": 1, "month": 1})", false, 0, {}},
        {R"({"name": "   ", "day": 1, "month": 1})", false, 0, {}},
        {R"({"name": 5, "day": 1, "month": 1})", false, 0, {}},
        {R"({"name": "A", "day": 12.7, "month": 1})", true, 12, {}},
        {R"({"name": "A", "day": "12", "month": 1})", false, 0, {}},
        {R"({"name": "A", "day": 1, "month": 13})", false, 0, {}},
        {R"({"name": "A", "day": 1, "month": 0.9})", false, 0, {}},
        {R"({"name": "A", "day": 1e300, "month": 1})", false, 0, {}},
        {R"({"name": "A", "day": 1, "month": 1, "year": 1900})", true, 1, {}},
        {R"({"name": "A", "day": 1, "month": 1, "year": 1901})", true, 1, 1901},
        {R"({"name": "A", "day": 1, "month": 1, "year": 2999})", true, 1, 2999},
        {R"({"name": "A", "day": 1, "month": 1, "year": 1990.9})", true, 1, 1990},
        {R"({"name": "A", "day": 1, "month": 1, "year": "1990"})", true, 1, {}},
        {R"({"name": "A", "day": 1, "month": 1, "year": 1e30})", true, 1, {}},
        {R"(["A", 1, 1])", false, 0, {}},
        {R"("Ninon")", false, 0, {}},
    };
    for (const Case& c : table) {
        const auto entry = read(c.json);
        ASSERT_EQ(entry.has_value(), c.kept) << c.json;
        if (entry) {
            EXPECT_EQ(entry->day, c.day) << c.json;
            EXPECT_EQ(entry->year, c.year) << c.json;
        }
    }
}

TEST(BirthdayEntry, KeepsAPhotoOnlyWhenItsFileIsKnown)
{
    const QHash<QString, QString> photos{{"person_1.jpg", "/media/person_1.jpg"}};
    const auto withPhoto = read(R"({"name": "A", "day": 1, "month": 1, "photo": " person_1.jpg "})", photos);
    ASSERT_TRUE(withPhoto);
    EXPECT_EQ(withPhoto->photo, "person_1.jpg");
    EXPECT_EQ(withPhoto->photoPath, "/media/person_1.jpg");

    const auto unknown = read(R"({"name": "A", "day": 1, "month": 1, "photo": "person_2.jpg"})", photos);
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->photo);
    EXPECT_FALSE(unknown->photoPath);
}

TEST(BirthdayEntry, WritesItsJsonInOrder)
{
    BirthdayEntry full{.name = "Ninon", .last = "De La Côte", .team = "Compta", .day = 3, .month = 3, .year = 1990,
                       .photo = QString("person_1.jpg"), .photoPath = QString("/m/person_1.jpg")};
    EXPECT_EQ(full.toJson().dump(),
              R"({"name":"Ninon","last":"De La Côte","team":"Compta","day":3,"month":3,"year":1990,"photo":"person_1.jpg"})");
    const BirthdayEntry bare{.name = "Gildas", .day = 7, .month = 11};
    EXPECT_EQ(bare.toJson().dump(), R"({"name":"Gildas","day":7,"month":11})");
    EXPECT_EQ(full.fullName(), "Ninon De La Côte");
    EXPECT_EQ(bare.fullName(), "Gildas");
    EXPECT_EQ(full.identityKey(), "ninon|de la cote|3|3");
    // What is written reads back the same.
    EXPECT_EQ(BirthdayEntry::fromJson(full.toJson(), {{"person_1.jpg", "/m/person_1.jpg"}}), full);
}

TEST(BirthdayEntry, SortsByMonthDayAndFoldedName)
{
    QList<BirthdayEntry> people{
        {.name = "Zoé", .day = 5, .month = 3},
        {.name = "eric", .day = 2, .month = 1},
        {.name = "Émile", .day = 2, .month = 1},
        {.name = "Anne", .day = 1, .month = 12},
        {.name = "Bob", .day = 30, .month = 1},
    };
    BirthdayEntry::sort(people);
    QStringList names;
    for (const BirthdayEntry& p : people)
        names << p.name;
    EXPECT_EQ(names, (QStringList{"Émile", "eric", "Bob", "Zoé", "Anne"}));
}

TEST(BirthdaysSettings, ReadsDefaultsAndStoredValues)
{
    const BirthdaysSettings empty = BirthdaysSettings::read(Json::object(), {});
    EXPECT_TRUE(empty.people.isEmpty());
    EXPECT_EQ(empty.message, "Toute l'équipe vous souhaite une belle journée");
    EXPECT_TRUE(empty.weekend);
    EXPECT_EQ(empty.nameStyle, "first");
    EXPECT_EQ(empty.yearStyle, "none");
    EXPECT_EQ(empty.background, QColor(0xEF, 0xE7, 0xFF));

    const Json stored = Json::parse(R"({
        "people": [{"name": "B", "day": 2, "month": 2}, "x", {"name": "A", "day": 1, "month": 2}],
        "message": "", "weekend": false, "nameStyle": "full", "yearStyle": "year", "bg": "#112233"})");
    const BirthdaysSettings s = BirthdaysSettings::read(stored, {});
    ASSERT_EQ(s.people.size(), 2);
    EXPECT_EQ(s.people[0].name, "A");
    EXPECT_EQ(s.message, "");
    EXPECT_FALSE(s.weekend);
    EXPECT_EQ(s.nameStyle, "full");
    EXPECT_EQ(s.yearStyle, "year");
    EXPECT_EQ(s.background, QColor(0x11, 0x22, 0x33));

    const BirthdaysSettings wrongKinds = BirthdaysSettings::read(
        Json::parse(R"({"people": {}, "message": 3, "weekend": "oui", "nameStyle": "nick",
                        "yearStyle": "ans", "showAge": true, "bg": 12})"),
        {});
    EXPECT_EQ(wrongKinds.message, "Toute l'équipe vous souhaite une belle journée");
    EXPECT_TRUE(wrongKinds.weekend);
    EXPECT_EQ(wrongKinds.nameStyle, "first");
    EXPECT_EQ(wrongKinds.yearStyle, "age");
    EXPECT_EQ(wrongKinds.background, QColor(0xEF, 0xE7, 0xFF));
}

TEST(BirthdaysSettings, WritesTheWireMapKeepingUnknownKeys)
{
    const Json stored = Json::parse(R"({"showAge": true, "custom": 1, "message": ""})");
    BirthdaysSettings s = BirthdaysSettings::read(stored, {});
    s.people = {{.name = "Ninon", .day = 3, .month = 3}};
    const Json written = s.writeInto(stored);
    EXPECT_EQ(written.dump(),
              R"({"showAge":true,"custom":1,"message":"Toute l'équipe vous souhaite une belle journée",)"
              R"("people":[{"name":"Ninon","day":3,"month":3}],"weekend":true,"nameStyle":"first",)"
              R"("yearStyle":"age","bg":"#EFE7FF"})");
}

TEST(BirthdaysSettings, BuildsNewAndEditedItemsWithTheirPhotoFiles)
{
    BirthdaysSettings s;
    s.people = {{.name = "A", .day = 1, .month = 1, .photo = QString("p.jpg"), .photoPath = QString("/m/p1.jpg")},
                {.name = "B", .day = 2, .month = 1},
                {.name = "C", .day = 3, .month = 1, .photo = QString("p.jpg"), .photoPath = QString("/m/p2.jpg")}};
    const PlaylistItem round = s.toItem(Json::object(), 20, std::nullopt, true);
    EXPECT_EQ(round.id(), "");
    EXPECT_EQ(round.rawType(), "round_birthdays");
    EXPECT_EQ(round.durationSec(), 20);
    EXPECT_TRUE(round.extra().contains("round"));
    EXPECT_EQ(round.extra().at("_legalFiles").dump(), R"({"p.jpg":"/m/p2.jpg"})");

    const PlaylistItem initial = infoModuleItem(Json::object(), 15, std::nullopt, "birthdays")
                                     .copyWith({.id = QString("id-1"),
                                                .extra = Json::parse(R"({"birthdays": {"custom": 2},
                                                    "_legalFiles": {"old.jpg": "/m/old.jpg"}, "headerClock": true})")});
    BirthdaysSettings none;
    none.people = {{.name = "B", .day = 2, .month = 1}};
    const PlaylistItem edited = none.toItem(initial.moduleConfig(), 30, initial, false);
    EXPECT_EQ(edited.id(), "id-1");
    EXPECT_EQ(edited.rawType(), "birthdays");
    EXPECT_FALSE(edited.extra().contains("_legalFiles"));
    EXPECT_EQ(edited.extra().at("headerClock"), true);
    EXPECT_EQ(edited.extra().at("birthdays").at("custom"), 2);
    EXPECT_EQ(edited.extra().at("birthdays").at("people").size(), 1u);
    // Players never see the local file map.
    EXPECT_FALSE(edited.toJson().contains("_legalFiles"));
}

TEST(BirthdaysSettings, ReadsOnlyTextEntriesOfTheFileMap)
{
    const PlaylistItem item = infoModuleItem(Json::object(), 15, std::nullopt, "birthdays")
                                  .copyWith({.extra = Json::parse(R"({"_legalFiles": {"a.jpg": "/m/a.jpg", "b.jpg": 3}})")});
    const QHash<QString, QString> files = BirthdaysSettings::storedFiles(item);
    EXPECT_EQ(files, (QHash<QString, QString>{{"a.jpg", "/m/a.jpg"}}));
}

}  // namespace
