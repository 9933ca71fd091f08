#include "models/legal_document.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace {

LegalDocument document(QDateTime publishedAt, std::optional<QDate> lastDay)
{
    LegalDocument d;
    d.id = "d1";
    d.rubricId = "r1";
    d.title = "Arrêté";
    d.publishedAt = publishedAt;
    d.lastDay = lastDay;
    d.fileName = "a.pdf";
    d.kind = "pdf";
    return d;
}

}  // namespace

TEST(LegalDocument, StateFollowsTheDisplayPeriod)
{
    // Europe/Paris leaves summer time on 25 October 2026 at 03:00.
    qputenv("TZ", "Europe/Paris");
    tzset();
    const QDateTime published(QDate(2026, 10, 20), QTime(8, 0));
    const LegalDocument bounded = document(published, QDate(2026, 11, 4));
    const LegalDocument endless = document(published, std::nullopt);
    const LegalDocument sameDay = document(published, QDate(2026, 10, 20));

    struct Case {
        const LegalDocument* doc;
        QDateTime now;
        const char* state;
    };
    const Case cases[] = {
        {&bounded, published.addSecs(-60), "scheduled"},
        {&bounded, published, "shown"},
        {&bounded, QDateTime(QDate(2026, 11, 4), QTime(23, 59, 59)), "shown"},
        {&bounded, QDateTime(QDate(2026, 11, 5), QTime(0, 0)), "removed"},
        {&endless, published.addYears(30), "shown"},
        {&endless, published.addSecs(-1), "scheduled"},
        {&sameDay, QDateTime(QDate(2026, 10, 20), QTime(23, 59)), "shown"},
        {&sameDay, QDateTime(QDate(2026, 10, 21), QTime(0, 0)), "removed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.doc->stateAt(c.now), QString::fromUtf8(c.state)) << c.now.toString(Qt::ISODate).toStdString();

    // The end is local midnight in winter time (UTC+1), not 24-hour steps
    // counted from summer time.
    const QDateTime endUtc(QDate(2026, 11, 4), QTime(23, 0), Qt::UTC);
    EXPECT_EQ(bounded.stateAt(endUtc.addSecs(-1)), "shown");
    EXPECT_EQ(bounded.stateAt(endUtc), "removed");
    qunsetenv("TZ");
    tzset();
}

TEST(LegalDocument, DateTexts)
{
    EXPECT_EQ(LegalDocument::frDay(QDate(2026, 3, 5)), "05/03/2026");
    EXPECT_EQ(LegalDocument::frDay(QDate(987, 12, 25)), "25/12/987");
    EXPECT_EQ(LegalDocument::isoDay(QDate(2026, 3, 5)), "2026-03-05");
    EXPECT_EQ(LegalDocument::isoMinute(QDateTime(QDate(2026, 3, 5), QTime(8, 7, 59))), "2026-03-05T08:07");
}

TEST(LegalDocument, JsonRoundTripAndReadingRules)
{
    LegalDocument d = document(QDateTime(QDate(2026, 3, 5), QTime(8, 0, 42)), QDate(2026, 3, 15));
    d.sizeBytes = 5'000'000'000;
    const auto j = d.toJson();
    EXPECT_EQ(j.dump(), R"({"id":"d1","rubricId":"r1","title":"Arrêté","publishedAt":"2026-03-05T08:00",)"
                        R"("lastDay":"2026-03-15","fileName":"a.pdf","kind":"pdf","sizeBytes":5000000000})");
    const auto back = LegalDocument::fromJson(j);
    ASSERT_TRUE(back.has_value());
    LegalDocument expected = d;
    expected.publishedAt = QDateTime(QDate(2026, 3, 5), QTime(8, 0));  // cut to the minute
    EXPECT_EQ(*back, expected);

    using json = nlohmann::ordered_json;
    EXPECT_FALSE(LegalDocument::fromJson(json{{"rubricId", "r1"}}).has_value());
    EXPECT_FALSE(LegalDocument::fromJson(json{{"fileName", "a.pdf"}, {"rubricId", nullptr}}).has_value());

    const auto minimal = LegalDocument::fromJson(
        json{{"rubricId", "r1"}, {"fileName", "SCAN.PDF"}, {"publishedAt", "hier"}, {"sizeBytes", 12.9}});
    ASSERT_TRUE(minimal.has_value());
    EXPECT_EQ(minimal->kind, "pdf");
    EXPECT_EQ(minimal->title, "Document");
    EXPECT_EQ(minimal->sizeBytes, 12);
    EXPECT_FALSE(minimal->lastDay.has_value());
    EXPECT_LE(qAbs(minimal->publishedAt.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(QUuid::fromString(minimal->id).version(), QUuid::Random);
    EXPECT_EQ(LegalDocument::fromJson(json{{"rubricId", "r1"}, {"fileName", "plan.png"}})->kind, "image");
    EXPECT_EQ(LegalDocument::fromJson(json{{"rubricId", "r1"}, {"fileName", "a"}, {"sizeBytes", 1e300}})->sizeBytes,
              std::numeric_limits<qint64>::max());

    for (const json& bad : {json{{"rubricId", "r1"}, {"fileName", 3}},
                            json{{"rubricId", "r1"}, {"fileName", "a"}, {"title", false}},
                            json{{"rubricId", "r1"}, {"fileName", "a"}, {"sizeBytes", "12"}},
                            json{{"rubricId", "r1"}, {"fileName", "a"}, {"sizeBytes", true}},
                            json{{"rubricId", "r1"}, {"fileName", "a"}, {"publishedAt", 20260305}}}) {
        EXPECT_THROW(LegalDocument::fromJson(bad), nlohmann::ordered_json::type_error) << bad.dump();
    }
}

TEST(LegalDocument, EveryDateWrittenIsReadBackOverTheEdgeYears)
{
    // A stored document keeps its dates whatever their year: nothing falls
    // back to "now" and no last day is dropped on the next load.
    for (const int year : {1, 9, 99, 999, 1000, 2026, 9999, 10000, 123456, -1, -44}) {
        SCOPED_TRACE(year);
        const LegalDocument d = document(QDateTime(QDate(year, 2, 28), QTime(23, 59)), QDate(year, 12, 31));
        const nlohmann::ordered_json j = d.toJson();
        const auto back = LegalDocument::fromJson(j);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->publishedAt, d.publishedAt) << j.dump();
        EXPECT_EQ(back->lastDay, d.lastDay) << j.dump();
    }
    // Four digits from year 0 to 9999, as every reader of the ISO form takes.
    EXPECT_EQ(document(QDateTime(QDate(999, 1, 2), QTime(8, 5)), QDate(33, 1, 2)).toJson().at("publishedAt"),
              "0999-01-02T08:05");
    EXPECT_EQ(document(QDateTime(QDate(999, 1, 2), QTime(8, 5)), QDate(33, 1, 2)).toJson().at("lastDay"),
              "0033-01-02");
}
