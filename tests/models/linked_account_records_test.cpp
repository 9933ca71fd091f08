#include "models/canva_connection.h"
#include "models/canva_design.h"
#include "models/meta_connection.h"
#include "models/meta_result.h"
#include "models/meta_target.h"
#include "models/ms365_connection.h"
#include "models/tiktok_connection.h"

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;

namespace {

Json parse(const char* text)
{
    return Json::parse(text);
}

TEST(LinkRecords, JsonFormsKeepTheirKeyOrder)
{
    EXPECT_EQ(CanvaConnection({"c", "s", "Atelier"}).toJson().dump(), R"({"id":"c","secret":"s","name":"Atelier"})");
    EXPECT_EQ(MetaConnection({"m", "s", std::nullopt}).toJson().dump(), R"({"id":"m","secret":"s"})");
    EXPECT_EQ(MetaConnection({"m", "s", MetaPage{"p", "Mairie", "", false}}).toJson().dump(),
              R"({"id":"m","secret":"s","page":{"id":"p","name":"Mairie","instagram":"","hasInstagram":false}})");
    EXPECT_EQ(TikTokConnection({"t", "s", "", true, false}).toJson().dump(),
              R"({"id":"t","secret":"s","name":"","canList":true,"canUpload":false})");
    EXPECT_EQ(Ms365Connection({"o", "s", "K", "Mairie", {"mairie.fr"}}).toJson().dump(),
              R"({"id":"o","secret":"s","screenKey":"K","name":"Mairie","domains":["mairie.fr"]})");
    // Read back whole.
    const Ms365Connection org{"o", "s", "K", "Mairie", {"mairie.fr", "ville.fr"}};
    EXPECT_EQ(Ms365Connection::fromJson(org.toJson()), org);
    const MetaConnection meta{"m", "s", MetaPage{"p", "Mairie", "mairie", true}};
    EXPECT_EQ(MetaConnection::fromJson(meta.toJson()), meta);
}

TEST(LinkRecords, RecordsNeedATextIdAndSecret)
{
    for (const char* text : {R"({"secret": "s"})", R"({"id": "x"})", R"({"id": 4, "secret": "s"})",
                             R"({"id": "x", "secret": null})", "4", R"(["x", "s"])", "null"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(CanvaConnection::fromJson(parse(text)));
        EXPECT_FALSE(MetaConnection::fromJson(parse(text)));
        EXPECT_FALSE(TikTokConnection::fromJson(parse(text)));
        EXPECT_FALSE(Ms365Connection::fromJson(parse(text)));
    }
    const auto canva = CanvaConnection::fromJson(parse(R"({"id": "c", "secret": "s", "name": 3})"));
    ASSERT_TRUE(canva);
    EXPECT_EQ(canva->name, "");
    EXPECT_EQ(canva->withName("Studio"), (CanvaConnection{"c", "s", "Studio"}));
}

TEST(LinkRecords, MetaPages)
{
    const struct {
        const char* json;
        std::optional<MetaPage> page;
    } cases[] = {
        {R"({"id": "p", "name": "  Mairie  ", "instagram": "mairie", "hasInstagram": false})",
         MetaPage{"p", "Mairie", "mairie", true}},
        {R"({"id": "p", "name": "   "})", MetaPage{"p", "Page Facebook", "", false}},
        {R"({"id": "p", "hasInstagram": true})", MetaPage{"p", "Page Facebook", "", true}},
        {R"({"id": "p", "instagram": 5, "hasInstagram": 1})", MetaPage{"p", "Page Facebook", "", false}},
        {R"({"id": 9, "name": "Mairie"})", std::nullopt},
        {R"("p")", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(MetaPage::fromJson(parse(c.json)), c.page);
    }

    const auto noPage = MetaConnection::fromJson(parse(R"({"id": "m", "secret": "s"})"));
    ASSERT_TRUE(noPage);
    EXPECT_FALSE(noPage->page);
    const auto badPage = MetaConnection::fromJson(parse(R"({"id": "m", "secret": "s", "page": {"name": "x"}})"));
    ASSERT_TRUE(badPage);
    EXPECT_FALSE(badPage->page);
    EXPECT_EQ(noPage->withPage(MetaPage{"p", "P", "", false}).page->id, "p");

    const MetaResult result(200, parse(R"({"pages": [{"id": "a"}, 3, {"id": 4}, {"name": "b"}, {"id": "c"}]})"));
    QStringList ids;
    for (const MetaPage& page : result.pages())
        ids << page.id;
    EXPECT_EQ(ids, QStringList({"a", "c"}));
    EXPECT_TRUE(MetaResult(200, parse(R"({"pages": {"id": "a"}})")).pages().isEmpty());
}

TEST(LinkRecords, TikTokRights)
{
    const struct {
        const char* json;
        bool canList, canUpload;
    } cases[] = {
        {R"({"id": "t", "secret": "s"})", true, true},
        {R"({"id": "t", "secret": "s", "canUpload": false})", true, false},
        {R"({"id": "t", "secret": "s", "canList": false, "canUpload": 0})", false, true},
        {R"({"id": "t", "secret": "s", "canList": null, "canUpload": "false"})", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto link = TikTokConnection::fromJson(parse(c.json));
        ASSERT_TRUE(link);
        EXPECT_EQ(link->canList, c.canList);
        EXPECT_EQ(link->canUpload, c.canUpload);
    }

    const TikTokConnection link{"t", "s", "Ancien", true, true};
    EXPECT_EQ(link.withStatus(parse(R"({"name": "   ", "canList": "no", "canUpload": false})")),
              (TikTokConnection{"t", "s", "Ancien", true, false}));
    EXPECT_EQ(link.withStatus(parse(R"({"name": " Mairie ", "canList": false, "id": "x", "secret": "y"})")),
              (TikTokConnection{"t", "s", "Mairie", false, true}));
    EXPECT_EQ(link.withStatus(parse("[]")), link);
}

TEST(LinkRecords, Ms365Organisations)
{
    const auto read = Ms365Connection::fromJson(
        parse(R"({"id": "o", "secret": "s", "screenKey": 5, "domains": ["Mairie.FR", 3, "ville.fr"]})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (Ms365Connection{"o", "s", "", "", {"Mairie.FR", "ville.fr"}}));

    const Ms365Connection org{"o", "s", "OLD", "Ancienne", {"old.fr"}};
    EXPECT_EQ(org.withStatus(parse(R"({"screenKey": "NEW", "name": " Mairie ", "domains": ["Mairie.FR", 4]})")),
              (Ms365Connection{"o", "s", "NEW", "Mairie", {"mairie.fr"}}));
    EXPECT_EQ(org.withStatus(parse(R"({"screenKey": "", "name": "  ", "domains": []})")), org);
    EXPECT_EQ(org.withStatus(parse(R"({"screenKey": 1, "domains": "x.fr"})")), org);

    const Ms365Connection mairie{"o", "s", "K", "Mairie", {"mairie.fr"}};
    const struct {
        const char* mail;
        bool owned;
    } mails[] = {
        {"salle.conseil@Mairie.FR ", true}, {"a@b@mairie.fr", true}, {"salle@ville.fr", false},
        {"mairie.fr", false},               {"salle@", false},       {"salle@  ", false},
    };
    for (const auto& m : mails)
        EXPECT_EQ(mairie.owns(m.mail), m.owned) << m.mail;

    EXPECT_EQ(mairie.label(), "Mairie (mairie.fr)");
    EXPECT_EQ((Ms365Connection{"o", "s", "", "Mairie", {}}).label(), "Mairie");
    EXPECT_EQ((Ms365Connection{"o", "s", "", "", {"a.fr", "b.fr"}}).label(), "a.fr");
    EXPECT_EQ((Ms365Connection{"o", "s", "", "", {}}).label(), "Organisation Microsoft 365");
    EXPECT_EQ(mairie.credentials(), "ms365site:o");
}

TEST(LinkRecords, CanvaDesigns)
{
    const auto designs = CanvaDesign::listFromJson(parse(R"([
        {"id": "d1", "title": "  Affiche  ", "thumbnail": "https://x/t.png", "width": 1080.7, "height": "1920",
         "pages": 2, "updatedAt": 1700000000},
        {"id": 12, "title": "numéro"},
        "d3",
        {"id": "d4", "title": "   ", "thumbnail": 5, "width": -3.9}
    ])"));
    ASSERT_EQ(designs.size(), 2);
    EXPECT_EQ(designs[0], (CanvaDesign{"d1", "Affiche", "https://x/t.png", 1080, 0, 2, 1700000000}));
    EXPECT_EQ(designs[1], (CanvaDesign{"d4", "Sans titre", "", -3, 0, 0, 0}));
    EXPECT_TRUE(CanvaDesign::listFromJson(parse(R"({"id": "d1"})")).isEmpty());
}

TEST(LinkRecords, PublishingTargets)
{
    EXPECT_TRUE(MetaTarget::fromJson(parse("null")).skipped());
    EXPECT_TRUE(MetaTarget::fromJson(parse(R"({"state": ""})")).skipped());
    const MetaTarget failed = MetaTarget::fromJson(parse(R"({"state": "error", "error": "ratio", "detail": 3})"));
    EXPECT_TRUE(failed.failed());
    EXPECT_EQ(failed, (MetaTarget{"error", "ratio", "", ""}));
    const MetaTarget done = MetaTarget::fromJson(parse(R"({"state": "done", "url": "https://fb/p/1"})"));
    EXPECT_TRUE(done.done());
    EXPECT_EQ(done.url, "https://fb/p/1");
    const MetaTarget running = MetaTarget::fromJson(parse(R"({"state": "uploading"})"));
    EXPECT_FALSE(running.done() || running.failed() || running.skipped());
}

}  // namespace
