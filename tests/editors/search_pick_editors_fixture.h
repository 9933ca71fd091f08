#pragma once

#include "config/app_config.h"
#include "editors/item_editor_dialog.h"
#include "editors/search_pick_panel.h"
#include "support/coro_test_helpers.h"
#include "support/fake_http_server.h"
#include "support/test_platform.h"
#include "ui/busy_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/ui_test_helpers.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

// What the tests of the editors that search an outside service share: every
// search service pointed at one loopback fake with fake keys, a window, and
// the dialog under test shown over it.
namespace searchtest {

using Json = nlohmann::ordered_json;
using Reply = FakeHttpServer::Reply;

inline const QStringList kKeys{"AIzaFakeGoogleKey0123456789abcdefghijk", "5e2d7c10-aaaa-4bbb-8ccc-0123456789ab",
                               "tdkey0123456789abcdef0123456789ab", "UnsplashFakeAccessKey0123456789abcdefghijkl"};

// Replaces the field's text as the operator would (QTest::keyClicks knows
// ASCII only).
inline void type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    field->del();
    field->insert(text);
}

inline QStringList rowTitles(const SearchPickPanel* panel)
{
    QStringList titles;
    for (ListRow* row : panel->resultRows())
        titles << row->title();
    return titles;
}

// Points every search service at `server` (listening), with the fake keys.
inline void pointSearchesAt(const FakeHttpServer& server)
{
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    for (const char* name : {"google_places_base", "sncf_base", "twelve_data_base", "unsplash_base"})
        AppConfig::setOverride(name, base);
    AppConfig::setOverride("google_api_key", kKeys[0]);
    AppConfig::setOverride("sncf_token", kKeys[1]);
    AppConfig::setOverride("twelve_data_key", kKeys[2]);
    AppConfig::setOverride("unsplash_access_key", kKeys[3]);
}

// One answer from each search: Airbus for a stock, Rennes for a station, a
// bakery for a place, and one stock photo, whose bytes it gives.
inline QByteArray answerOneOfEach(FakeHttpServer& server)
{
    const std::string base = QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toStdString();
    server.setReply("GET", "/symbol_search", Reply::json(Json::parse(R"({"status": "ok", "data": [
        {"symbol": "AIR", "instrument_name": "Airbus SE", "country": "France"}]})")));
    server.setReply("GET", "/v1/coverage/sncf/places", Reply::json(Json::parse(R"j({"places": [
        {"id": "stop_area:SNCF:87471003", "name": "Rennes (Rennes)", "embedded_type": "stop_area"}]})j")));
    server.setReply("POST", "/v1/places:searchText", Reply::json(Json::parse(R"({"places": [
        {"id": "place-1", "displayName": {"text": "Boulangerie"}, "formattedAddress": "1 rue Haute"}]})")));
    server.setReply("GET", "/search/photos",
                    Reply::json({{"results",
                                  {{{"id", "a"},
                                    {"urls", {{"thumb", base + "/t/a"}, {"regular", base + "/r/a"}}},
                                    {"links", {{"download_location", base + "/d/a"}}}}}}}));
    QImage image(QSize(6, 6), QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QByteArray photo;
    QBuffer buffer(&photo);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server.setReply("GET", "/r/a", Reply::text(photo, 200, "image/png"));
    return photo;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        pointSearchesAt(server);
        AppConfig::setOverride("photo_service_key", "photokey-0123");
        window.resize(900, 900);
        window.show();
    }

    void TearDown() override
    {
        dialog_.reset();
        uitest::flushDeletes();
        AppConfig::clearOverrides();
    }

    template<class Dialog, class... Args>
    Dialog* open(Args&&... args)
    {
        dialog_.reset();
        auto dialog = std::make_unique<Dialog>(std::forward<Args>(args)..., &window);
        Dialog* shown = dialog.get();
        dialog_ = std::move(dialog);
        shown->show();
        return shown;
    }

    // Types the query, starts the search with Enter or the button and waits
    // until it ends.
    static void search(SearchPickPanel* panel, const QString& query, bool withEnter = false)
    {
        type(panel->field(), query);
        if (withEnter)
            QTest::keyClick(panel->field(), Qt::Key_Return);
        else
            QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([panel] { return !panel->isBusy(); }));
    }

    static std::optional<PlaylistItem> save(ItemEditorDialog* d)
    {
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        return d->savedItem();
    }

    static void expectNoKey(const QString& text)
    {
        for (const QString& key : kKeys)
            EXPECT_FALSE(text.contains(key)) << text.toStdString();
    }

    TestPlatform platform;
    FakeHttpServer server;
    QWidget window;
    std::unique_ptr<ItemEditorDialog> dialog_;
};

}  // namespace searchtest
