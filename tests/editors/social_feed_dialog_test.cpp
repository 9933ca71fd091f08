#include "editors/social_feed_dialog.h"
#include "services/meta_api.h"
#include "services/tiktok_api.h"
#include "support/coro_test_helpers.h"
#include "support/fake_web_service.h"
#include "support/test_platform.h"
#include "ui/material_button.h"
#include "ui/ui_test_helpers.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

Json page(bool instagram)
{
    return Json{{"id", "p-1"}, {"name", "Mairie"}, {"instagram", instagram ? "mairie" : ""}};
}

PlaylistItem feedItem(const Json& cfg)
{
    PlaylistItem::Fields f;
    f.id = QStringLiteral("f-1");
    f.rawType = QStringLiteral("social_feed");
    f.durationSec = 99;
    f.extra = Json{{"social", cfg}, {"headerLogo", true}};
    return PlaylistItem(f);
}

// The editor against the fake web service over TLS.
class SocialFeedDialogTest : public ::testing::Test {
protected:
    ~SocialFeedDialogTest() override
    {
        dialog.reset();
        uitest::flushDeletes();
    }
    void linkMeta(bool instagram)
    {
        std::optional<MetaConnection> link = MetaConnection{"m-1", "meta-secret", MetaPage::fromJson(page(instagram))};
        runTask(MetaApi::save(link));
        web.reply("/meta/status",
                  Json{{"state", "connected"}, {"pages", Json::array({page(instagram)})}, {"page", "p-1"}});
    }
    void linkTikTok(bool canList, const char* name = "Studio")
    {
        std::optional<TikTokConnection> link = TikTokConnection{"t-1", "tk-secret", name, canList, true};
        runTask(TikTokApi::save(link));
        web.reply("/tiktok/status", Json{{"state", "connected"}, {"canList", canList}});
    }
    void open(std::optional<PlaylistItem> initial = std::nullopt)
    {
        dialog = std::make_unique<SocialFeedDialog>(std::move(initial));
        dialog->show();
        ASSERT_TRUE(waitUntil([&] { return !dialog->isLoading(); }));
    }
    QAbstractButton* visibleButton(const QString& text)
    {
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if ((b->text() == text || b->accessibleName() == text) && b->isVisibleTo(dialog.get()))
                return b;
        }
        return nullptr;
    }
    Json saved()
    {
        dialog->saveButton()->click();
        EXPECT_TRUE(dialog->result());
        return dialog->result() ? dialog->result()->extra()["social"] : Json();
    }

    TestPlatform platform;
    FakeWebService web;
    std::unique_ptr<SocialFeedDialog> dialog;
};

TEST_F(SocialFeedDialogTest, NewItemFromAPageWithInstagram)
{
    linkMeta(true);
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Mes publications"));
    EXPECT_EQ(dialog->source(), QStringLiteral("both"));
    EXPECT_TRUE(uitest::showsText(dialog.get(), QStringLiteral("Page « Mairie » · Instagram @mairie")));
    EXPECT_TRUE(visibleButton(QStringLiteral("Relier aussi TikTok")));
    EXPECT_FALSE(visibleButton(QStringLiteral("TikTok"))->isEnabled());
    EXPECT_EQ(saved(), (Json{{"connection", "m-1"}, {"source", "both"}, {"count", 3}, {"perPost", 10},
                             {"showText", true}, {"light", false}, {"pageName", "Mairie"}, {"instagram", "mairie"},
                             {"video", true}, {"sound", false}, {"perVideo", 20}}));
    EXPECT_EQ(dialog->result()->durationSec(), 60);
    EXPECT_EQ(dialog->result()->id(), QString());

    // Videos off: the post time alone, and no sound whatever the switch said.
    open();
    visibleButton(QStringLiteral("Avec le son"))->click();
    visibleButton(QStringLiteral("Lire les vidéos"))->click();
    ASSERT_TRUE(waitUntil([&] { return !visibleButton(QStringLiteral("Avec le son")); }));
    const Json off = saved();
    EXPECT_EQ(off["video"], false);
    EXPECT_EQ(off["sound"], false);
    EXPECT_EQ(dialog->result()->durationSec(), 30);
}

TEST_F(SocialFeedDialogTest, SourceFitsTheLinkedAccounts)
{
    const struct {
        const char* name;
        bool meta;
        bool instagram;
        bool tiktok;
        bool canList;
        const char* stored;
        const char* source;
    } rows[] = {
        {"page without Instagram", true, false, false, true, nullptr, "facebook"},
        {"TikTok only", false, false, true, true, nullptr, "tiktok"},
        {"stored tiktok after unlinking", true, true, false, true, "tiktok", "both"},
        {"stored instagram", true, true, true, true, "instagram", "instagram"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        platform.preferences().clear();
        web.reply("/meta/status", Json{{"state", "pending"}});
        if (row.meta)
            linkMeta(row.instagram);
        else
            runTask(MetaApi::save(std::nullopt));
        if (row.tiktok)
            linkTikTok(row.canList, "");
        else
            runTask(TikTokApi::save(std::nullopt));
        std::optional<PlaylistItem> initial;
        if (row.stored)
            initial = feedItem(Json{{"source", row.stored}});
        open(initial);
        EXPECT_EQ(dialog->source(), QString::fromUtf8(row.source));
        if (QString::fromUtf8(row.source) == QStringLiteral("tiktok")) {
            const Json cfg = saved();
            EXPECT_EQ(cfg["connection"], "t-1");
            EXPECT_EQ(cfg["pageName"], "Compte TikTok");
            EXPECT_EQ(cfg["instagram"], "");
        }
        if (!row.instagram && row.meta) {
            EXPECT_FALSE(visibleButton(QStringLiteral("Instagram"))->isEnabled());
            EXPECT_FALSE(visibleButton(QStringLiteral("Facebook et Instagram"))->isEnabled());
        }
    }
}

TEST_F(SocialFeedDialogTest, TikTokWithoutTheRightToListAndNoPage)
{
    linkTikTok(false);
    open();
    EXPECT_TRUE(uitest::showsText(dialog.get(), QStringLiteral("TikTok est relié sans l’autorisation d’afficher vos "
                                                               "vidéos : déconnectez-le puis reconnectez-le dans « "
                                                               "Réseaux sociaux », ou reliez votre Page Facebook.")));
    EXPECT_TRUE(visibleButton(QStringLiteral("Ouvrir « Réseaux sociaux »")));
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
}

TEST_F(SocialFeedDialogTest, StoredValuesAreClampedAndEditingKeepsTheItem)
{
    linkMeta(true);
    const struct {
        Json cfg;
        int total;
    } rows[] = {
        {Json{{"count", 0}, {"perPost", 30}}, 30},                   // count 1, perVideo 30
        {Json{{"count", 25}, {"perPost", 5}, {"video", false}}, 50},  // count 10
        {Json{{"count", 10}, {"perVideo", 120}}, 1200},
        {Json{{"count", 1}, {"perPost", 5}, {"perVideo", 5}}, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cfg.dump());
        open(feedItem(row.cfg));
        EXPECT_EQ(dialog->total(), row.total);
    }
    open(feedItem(Json{{"perPost", 12}}));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Modifier « Mes publications »"));
    const Json cfg = saved();
    EXPECT_EQ(cfg["perPost"], 12);
    EXPECT_EQ(dialog->result()->id(), QStringLiteral("f-1"));
    EXPECT_EQ(dialog->result()->extra()["headerLogo"], true);
}

}  // namespace
