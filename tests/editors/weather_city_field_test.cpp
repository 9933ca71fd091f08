// The weather editor's city block against a fake geocoding service on
// 127.0.0.1: matches, a pick, no match, a failure, one search at a time.

#include "config/app_config.h"
#include "editors/weather_city_field.h"
#include "support/coro_test_helpers.h"
#include "support/fake_http_server.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/ui_test_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeHttpServer::Reply;

const char* const kKey = "owmkey0123456789abcdef0123456789ab";
// The region arrives in English and is shown in French: "Occitania" becomes "Occitanie" in the row
// title, while "Texas" stays as it is.
const Json kNimes = {{"name", "Nîmes"}, {"state", "Occitania"}, {"country", "FR"}};
const Json kNimesUs = {{"name", "Nimes"}, {"state", "Texas"}, {"country", "US"}};
const QString kSearchPath = QStringLiteral("/geo/1.0/direct");

// Replaces whatever the field holds. An empty text leaves the field blank, which the no-match test
// relies on.
void type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    field->del();
    field->insert(text);
}

// Puts one city field at a time in a visible window and points its searches at the fake server
// through configuration overrides.
class WeatherCityFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // The port is known once the server listens, and the overrides are in place before a field
        // exists.
        AppConfig::setOverride("openweathermap_base", QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        AppConfig::setOverride("openweathermap_key", kKey);
        window.resize(500, 600);
        // A child widget counts as visible only when its window is shown, so the isVisible()
        // checks depend on this.
        window.show();
    }

    void TearDown() override
    {
        // The field goes first, then the deletions Qt has deferred are carried out, and only after
        // that are the overrides cleared, so a live field does not see the real settings.
        field.reset();
        uitest::flushDeletes();
        AppConfig::clearOverrides();
    }

    WeatherCityField* open(const std::optional<QString>& city = std::nullopt)
    {
        // The new field is built before the assignment destroys the previous one. Pointers
        // returned by an earlier call are dangling from here on.
        field = std::make_unique<WeatherCityField>(city, &window);
        // A child added to a window already on screen stays hidden until it is shown itself.
        field->show();
        return field.get();
    }

    // Presses Enter in the field and waits for the search to end.
    bool searchWithEnter(WeatherCityField* f)
    {
        // The search has to be marked as running by the time the key press returns, otherwise the
        // wait would end at once. A wait that times out makes this return false.
        QTest::keyClick(f->queryField(), Qt::Key_Return);
        return waitUntil([f] { return !f->isSearching(); });
    }

    // Reads the titles from the row widgets, so it checks what the user sees and not just the
    // stored matches.
    static QStringList rowTitles(WeatherCityField* f)
    {
        QStringList titles;
        for (ListRow* row : f->matchRows())
            titles << row->title();
        return titles;
    }

    FakeHttpServer server;
    QWidget window;
    // Declared after the window, so it is destroyed before it. The window is also the field's Qt
    // parent and would otherwise delete it first, leaving this pointer to delete it again.
    std::unique_ptr<WeatherCityField> field;
};

TEST_F(WeatherCityFieldTest, SearchPickAndChange)
{
    server.setReply("GET", kSearchPath, Reply::json(Json::array({kNimes, kNimesUs})));
    WeatherCityField* f = open();
    EXPECT_TRUE(f->queryField()->isVisible());
    EXPECT_EQ(f->queryField()->placeholderText(), "Ex. Nîmes");
    EXPECT_EQ(f->effectiveCity(), "");

    type(f->queryField(), "  nimes ");
    EXPECT_EQ(f->effectiveCity(), "nimes") << "typed text serves as the city, trimmed";
    ASSERT_TRUE(searchWithEnter(f));
    ASSERT_EQ(server.requestCount(), 1);
    // The request carries the trimmed query and asks for at most five matches.
    EXPECT_EQ(server.requests()[0].queryValue("q"), "nimes");
    EXPECT_EQ(server.requests()[0].queryValue("limit"), "5");
    EXPECT_EQ(rowTitles(f), (QStringList{"Nîmes, Occitanie (FR)", "Nimes, Texas (US)"}));
    EXPECT_FALSE(f->errorLabel()->isVisible());

    // A tap on the second match picks it.
    QTest::mouseClick(f->matchRows().at(1), Qt::LeftButton);
    // The value kept is name and country; the region appears on the card only. That makes
    // "Nimes,US" out of "Nimes, Texas (US)".
    EXPECT_EQ(f->pickedValue(), "Nimes,US");
    EXPECT_EQ(f->effectiveCity(), "Nimes,US") << "the picked value, whatever the field holds";
    EXPECT_TRUE(f->matches().isEmpty());
    EXPECT_FALSE(f->queryField()->isVisible());
    EXPECT_TRUE(f->pickedCardLabel()->isVisible());
    EXPECT_EQ(f->pickedCardLabel()->text(), "Nimes, Texas (US)");

    // "Changer" brings the field back with what it held.
    QTest::mouseClick(f->changeButton(), Qt::LeftButton);
    EXPECT_EQ(f->pickedValue(), std::nullopt);
    EXPECT_TRUE(f->queryField()->isVisible());
    // The picked value did not overwrite the typed text, whose spaces are still there.
    EXPECT_EQ(f->queryField()->text(), "  nimes ");
    EXPECT_EQ(f->effectiveCity(), "nimes");
}

TEST_F(WeatherCityFieldTest, AStoredCityOpensPicked)
{
    WeatherCityField* f = open(QStringLiteral("Nîmes,FR"));
    EXPECT_EQ(f->pickedValue(), "Nîmes,FR");
    // No search has run, so the card shows the stored string as it is, without the region and the
    // brackets a match would give.
    EXPECT_EQ(f->pickedCardLabel()->text(), "Nîmes,FR");
    EXPECT_EQ(f->effectiveCity(), "Nîmes,FR");
    QTest::mouseClick(f->changeButton(), Qt::LeftButton);
    // A stored city was never typed, so changing it puts the stored value into the field as the
    // starting point.
    EXPECT_EQ(f->queryField()->text(), "Nîmes,FR");

    // An empty string opens like no city at all. This call also destroys the field f points to.
    WeatherCityField* empty = open(QString());
    EXPECT_EQ(empty->pickedValue(), std::nullopt);
    EXPECT_TRUE(empty->queryField()->isVisible());
}

TEST_F(WeatherCityFieldTest, NoMatchAndFailures)
{
    WeatherCityField* f = open();
    type(f->queryField(), "Nîmes");
    server.setReply("GET", kSearchPath, Reply::json(Json::array({kNimes, kNimesUs})));
    ASSERT_TRUE(searchWithEnter(f));
    ASSERT_EQ(f->matches().size(), 2);

    // A failed search keeps the earlier matches under the error.
    server.setReply("GET", kSearchPath, Reply::text("oups", 500));
    // The button starts the same search as Enter does.
    QTest::mouseClick(f->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([f] { return !f->isSearching(); }));
    // An ASSERT, since the next lines dereference the optional.
    ASSERT_TRUE(f->errorText());
    EXPECT_TRUE(f->errorText()->startsWith("Recherche impossible (code 500) : ")) << f->errorText()->toStdString();
    // The second line is added because the field still holds a city that can be used unsearched.
    EXPECT_EQ(f->errorLabel()->text(), *f->errorText() + "\nVous pouvez valider tel quel malgré tout.");
    EXPECT_EQ(f->errorLabel()->accessibleName(), f->errorLabel()->text());
    EXPECT_TRUE(f->errorLabel()->isVisible());
    EXPECT_EQ(rowTitles(f), (QStringList{"Nîmes, Occitanie (FR)", "Nimes, Texas (US)"}));
    EXPECT_FALSE(f->errorLabel()->text().contains(QLatin1String(kKey)));
    EXPECT_FALSE(f->errorLabel()->text().contains(QLatin1String("127.0.0.1")));

    // A refused connection: the client's words, no key, no address.
    {
        QTcpServer closed;
        // Port 0 lets the system choose a free port. It is read before closing, as a closed server
        // reports 0, and once closed nothing accepts connections there.
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        // The open field is not rebuilt: its next search picks up the new base address.
        AppConfig::setOverride("openweathermap_base", QStringLiteral("http://127.0.0.1:%1").arg(port));
        ASSERT_TRUE(searchWithEnter(f));
        ASSERT_TRUE(f->errorText());
        EXPECT_TRUE(f->errorText()->startsWith("Recherche impossible")) << f->errorText()->toStdString();
        EXPECT_FALSE(f->errorText()->contains(QLatin1String(kKey)));
        EXPECT_FALSE(f->errorText()->contains(QLatin1String("127.0.0.1")));
        // Back to the fake server, which the no-match search below needs.
        AppConfig::setOverride("openweathermap_base", QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    }

    // No match: the list empties and the message shows.
    server.setReply("GET", kSearchPath, Reply::json(Json::array()));
    ASSERT_TRUE(searchWithEnter(f));
    EXPECT_TRUE(f->matches().isEmpty());
    EXPECT_TRUE(f->matchRows().isEmpty());
    EXPECT_EQ(f->errorText(), "Aucune ville trouvée pour cette recherche.");
    EXPECT_EQ(f->errorLabel()->text(),
              "Aucune ville trouvée pour cette recherche.\nVous pouvez valider tel quel malgré tout.");

    // With the field emptied the error stands alone.
    type(f->queryField(), "");
    // The hint disappears as soon as the field is emptied, without a new search, because there is
    // no longer a city to accept as it stands.
    EXPECT_EQ(f->errorLabel()->text(), "Aucune ville trouvée pour cette recherche.");
}

TEST_F(WeatherCityFieldTest, OneSearchAtATimeAndNoneForBlanks)
{
    WeatherCityField* f = open();
    type(f->queryField(), "   ");
    QTest::keyClick(f->queryField(), Qt::Key_Return);
    QTest::mouseClick(f->searchButton(), Qt::LeftButton);
    EXPECT_FALSE(f->isSearching());
    EXPECT_EQ(server.requestCount(), 0);

    Reply slow = Reply::json(Json::array({kNimes}));
    // Leaves time to press Enter again while the first search is still waiting.
    slow.delay = std::chrono::milliseconds(300);
    server.setReply("GET", kSearchPath, slow);
    type(f->queryField(), "Nîmes");
    QTest::keyClick(f->queryField(), Qt::Key_Return);
    EXPECT_TRUE(f->isSearching());
    EXPECT_FALSE(f->searchButton()->isVisible()) << "a progress ring stands in its place";
    // Presses during a search are dropped, not queued: the count below is still 1 after it ends.
    QTest::keyClick(f->queryField(), Qt::Key_Return);
    QTest::keyClick(f->queryField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([f] { return !f->isSearching(); }));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(f->searchButton()->isVisible());
    EXPECT_EQ(rowTitles(f), (QStringList{"Nîmes, Occitanie (FR)"}));
}

TEST_F(WeatherCityFieldTest, ASearchRunningWhenTheFieldGoesAwayEndsQuietly)
{
    Reply slow = Reply::json(Json::array({kNimes}));
    slow.delay = std::chrono::milliseconds(200);
    server.setReply("GET", kSearchPath, slow);
    WeatherCityField* f = open();
    type(f->queryField(), "Nîmes");
    QTest::keyClick(f->queryField(), Qt::Key_Return);
    // The request must have reached the server before the field is destroyed; otherwise there
    // would be no pending reply to come back.
    ASSERT_TRUE(server.waitForRequests(1));
    field.reset();
    // A later search answered after the first reply: by then that reply has
    // come back to a coroutine whose field is gone.
    Reply later = Reply::json(Json::array());
    // Twice the first delay, so the 200 ms reply is due while this search still waits and the
    // event loop is running to deliver it.
    later.delay = std::chrono::milliseconds(400);
    server.setReply("GET", kSearchPath, later);
    WeatherCityField* g = open();
    type(g->queryField(), "Paris");
    ASSERT_TRUE(searchWithEnter(g));
    // The new field shows its own empty result; the late Nîmes match has not reached it.
    EXPECT_EQ(g->errorText(), "Aucune ville trouvée pour cette recherche.");
    EXPECT_EQ(server.requestCount(), 2);
}

} // namespace
