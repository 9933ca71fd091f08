#pragma once

// What the tests that open every editor of the catalogue share: the search
// services and the maker's web service faked on 127.0.0.1 with one answer of
// each, the outside keys set, and Canva and Facebook accounts already linked.

#include "screens/playlist_editor_fixture.h"

#include "editors/search_pick_editors_fixture.h"

#include "config/app_config.h"
#include "models/canva_connection.h"
#include "models/meta_connection.h"
#include "services/canva_api.h"
#include "services/meta_api.h"
#include "support/fake_http_server.h"
#include "support/fake_web_service.h"
#include "widgets/linking_machine.h"

namespace editortest {

class EveryEditorFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(search.listen());
        searchtest::pointSearchesAt(search);
        searchtest::answerOneOfEach(search);
        AppConfig::setOverride("openweathermap_key", "owmkey0123456789abcdef0123456789ab");
        AppConfig::setOverride("photo_service_key", "photokey0123456789");
        AppConfig::setOverride("horoscope_key", "horokey0123456789");

        // Canva and Facebook accounts already linked.
        LinkingMachine::setSpeedupForTesting(100);
        std::optional<CanvaConnection> canva = CanvaConnection{"cv-1", "cv-secret", "Mairie"};
        runTask(CanvaApi::save(canva));
        web.reply("/canva/status", Json{{"state", "connected"}});
        web.reply("/canva/designs",
                  Json{{"items",
                        Json::array({Json{
                            {"id", "d-1"}, {"title", "Affiche"}, {"width", 1920}, {"height", 1080}, {"pages", 2}}})}});
        const Json page{{"id", "p-1"}, {"name", "Mairie"}, {"instagram", "mairie"}};
        std::optional<MetaConnection> meta = MetaConnection{"m-1", "meta-secret", MetaPage::fromJson(page)};
        runTask(MetaApi::save(meta));
        web.reply("/meta/status", Json{{"state", "connected"}, {"pages", Json::array({page})}, {"page", "p-1"}});
    }

    void TearDown() override
    {
        EditorFixture::TearDown();
        LinkingMachine::setSpeedupForTesting(1);
        AppConfig::clearOverrides();
    }

    FakeHttpServer search;
    FakeWebService web;
};

}  // namespace editortest
