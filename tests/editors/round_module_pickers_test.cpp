/*
 * Drives the round module dialog through its widgets: searching for a place or a stock, picking a
 * logo, picking a date or a time, and choosing currencies. A local HTTP server and a scripted file
 * picker give the outside answers, so a test prepares a reply or a file, clicks, waits for the
 * dialog's state to change, then checks the screen and the saved config. The date and time pickers
 * are modal, so their handlers have to be armed before the click that opens them. Prepared replies
 * stay in force until the same method and path get a new one.
 */
#include "config/app_config.h"
#include "services/stock_search_api.h"
#include "support/coro_test_helpers.h"
#include "support/fake_http_server.h"
#include "support/test_platform.h"
#include "ui/choice_chip.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/snack_bar.h"
#include "ui/ui_test_helpers.h"
#include "editors/round_module_dialog.h"
#include "editors/round_preview_frame.h"
#include "round_dialog_test_support.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Json = nlohmann::ordered_json;
using Found = RoundModuleDialog::Found;
using Reply = FakeHttpServer::Reply;

const char* const kPlacesPath = "/v1/places:searchText";

using roundtest::stored;
using roundtest::type;

// Numbering starts at 1 while rows are indexed from 0, so the row at index 1 is "place-2",
// "Boulangerie 2", "2 rue de la Madeleine…".
Json places(int count)
{
    // Made an array explicitly: a default Json is null, and a count of zero would otherwise give
    // null instead of an empty list.
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({{"id", "place-" + std::to_string(i)},
                        {"displayName", {{"text", "Boulangerie " + std::to_string(i)}}},
                        {"formattedAddress", std::to_string(i) + " rue de la Madeleine, 30000 Nîmes"}});
    return {{"places", list}};
}

// Runs `action` on the modal dialog holding a T, once it is shown.
template<class T>
void onModalWith(std::function<void(QWidget*, T*)> action, int attempts = 300)
{
    // Each try is a single-shot timer that arms the next one, so the helper returns at once and
    // must be called before the click that opens the modal. The timer also fires inside a nested
    // event loop, which matters if that click does not return until the modal closes. With 300
    // retries 10 ms apart it gives up after about three seconds without reporting anything; the
    // caller's own wait has to catch that. The lambda is mutable so that the action can be moved
    // into the next try.
    QTimer::singleShot(10, qApp, [action = std::move(action), attempts]() mutable {
        // Only the modal in front is looked at. While that one holds no T, the helper keeps
        // polling, so it can wait for a second dialog while the first is still open.
        QWidget* modal = QApplication::activeModalWidget();
        if (T* child = modal && modal->isVisible() ? modal->findChild<T*>() : nullptr)
            action(modal, child);
        else if (attempts > 0)
            onModalWith<T>(std::move(action), attempts - 1);
    });
}

// Adds the fake services and a helper for writing pictures to the shared dialog fixture.
// GoogleTest builds a new fixture for each test, so replies and request counts do not carry over.
class RoundModulePickersTest : public roundtest::DialogTest<RoundModuleDialog> {
protected:
    void SetUp() override
    {
        // The server has to listen first, because its port goes into the addresses below. A fatal
        // failure here makes GoogleTest skip the test body.
        ASSERT_TRUE(server.listen());
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        // Both services share one server and are told apart by method and path: POST on the places
        // path, GET on "/symbol_search".
        AppConfig::setOverride("google_places_base", base);
        AppConfig::setOverride("twelve_data_base", base);
        // Made-up value, but the place test expects to find exactly this text as "apiKey" in the
        // saved config.
        AppConfig::setOverride("google_api_key", "AIzaFakeGoogleKey0123456789abcdefghijk");
        AppConfig::setOverride("twelve_data_key", "tdkey0123456789abcdef0123456789ab");
        // Runs last so that the overrides are already in place for whatever the base setup does.
        DialogTest::SetUp();
    }

    // Types the query, starts the search with the Enter key or the button and
    // waits until it ends.
    static void search(RoundModuleDialog* d, const QString& query, bool withEnter = false)
    {
        type(d->searchField(), query);
        if (withEnter)
            QTest::keyClick(d->searchField(), Qt::Key_Return);
        else
            QTest::mouseClick(d->searchButton(), Qt::LeftButton);
        // The wait looks only for the end of a search, so a blank query that starts none passes at
        // once. It relies on the dialog being marked as searching during the click or key press
        // itself. A failure here leaves this helper only; the calling test goes on.
        ASSERT_TRUE(waitUntil([d] { return !d->isSearching(); }));
    }

    // Reads the row widgets rather than results(), so the tests check what is displayed and in
    // which order.
    static QStringList rowTitles(RoundModuleDialog* d)
    {
        QStringList titles;
        for (ListRow* row : d->resultRows())
            titles << row->title();
        return titles;
    }

    // Writes a small real picture below the documents folder and gives its path. A relative name
    // may contain folders: "old.v/lg" first creates "sources/old.v".
    QString source(const QString& relative)
    {
        const QString path = platform.documentsDir() + "/sources/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(QSize(12, 12), QImage::Format_RGB32);
        image.fill(Qt::green);
        // The format is forced to PNG whatever the name says, so "logo.JPG" holds PNG data and a
        // name without an extension can be written too. EXPECT is used because ASSERT does not
        // compile in a function that returns a value.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    TestPlatform platform;
    FakeHttpServer server;
};

// ---- Search ---------------------------------------------------------------------------

TEST_F(RoundModulePickersTest, PlaceSearchListsSixAndTheTappedOneIsSaved)
{
    // Ten places are answered but six rows are expected below, which shows the cut and that the
    // first ones are kept.
    server.setReply("POST", kPlacesPath, Reply::json(places(10)));
    RoundModuleDialog* d = open("round_reviews");
    EXPECT_TRUE(d->searchField()->isVisible());
    EXPECT_EQ(d->searchField()->accessibleName(), "Nom de votre établissement");
    EXPECT_EQ(d->searchField()->placeholderText(), "Ex. Boulangerie Beaurel Nîmes");
    // The spaces around the query matter: the request must carry the trimmed text, while the field
    // keeps what was typed, as checked after "Changer".
    search(d, "  Boulangerie Nîmes ", true);

    const auto requests = server.requests();
    // Stops the test here if the count is wrong, since the next line indexes the list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].json()["textQuery"], "Boulangerie Nîmes");
    EXPECT_EQ(rowTitles(d), (QStringList{"Boulangerie 1", "Boulangerie 2", "Boulangerie 3", "Boulangerie 4",
                                         "Boulangerie 5", "Boulangerie 6"}));
    EXPECT_EQ(d->resultRows()[1]->subtitle(), "2 rue de la Madeleine, 30000 Nîmes");
    EXPECT_FALSE(d->searchNoteLabel()->isVisible());
    // Results alone are not enough to save; one has to be picked.
    EXPECT_FALSE(d->saveButton()->isEnabled());

    // The second row is tapped, not the first, so a dialog that took the first result regardless
    // would fail.
    QTest::mouseClick(d->resultRows()[1], Qt::LeftButton);
    EXPECT_EQ(d->found(), (Found{"place-2", "Boulangerie 2", "2 rue de la Madeleine, 30000 Nîmes"}));
    // Picking ends the search state: the results go, and the card takes the place of the search
    // field.
    EXPECT_TRUE(d->results().isEmpty());
    EXPECT_TRUE(d->foundCard()->isVisible());
    EXPECT_FALSE(d->searchField()->isVisible());
    EXPECT_TRUE(d->saveButton()->isEnabled());

    // "Changer" brings the search back with the last query and no results.
    QTest::mouseClick(d->changeButton(), Qt::LeftButton);
    EXPECT_EQ(d->found(), std::nullopt);
    EXPECT_TRUE(d->searchField()->isVisible());
    EXPECT_EQ(d->searchField()->text(), "  Boulangerie Nîmes ");
    EXPECT_TRUE(rowTitles(d).isEmpty());

    // The place reply set at the top still applies, so row 0 is now "place-1" and must replace the
    // earlier pick in the saved item.
    search(d, "Boulangerie");
    QTest::mouseClick(d->resultRows()[0], Qt::LeftButton);
    QTest::mouseClick(uitest::buttonWithText(d, "Fond sombre"), Qt::LeftButton);
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(d->savedItem());
    // The whole object is compared, so an extra key fails as well. ordered_json keeps its entries
    // in a sequence, which makes key order count too. The address shown on the card is not part of
    // the config.
    EXPECT_EQ(d->savedItem()->roundConfig(), Json({{"placeId", "place-1"},
                                                   {"name", "Boulangerie 1"},
                                                   {"theme", "dark"},
                                                   {"apiKey", "AIzaFakeGoogleKey0123456789abcdefghijk"}}));
}

TEST_F(RoundModulePickersTest, StockSearchShowsTheSymbolAndCountry)
{
    // Three entries for three cases: no country, complete, and an empty symbol. The last is
    // dropped, and the first keeps its dash with nothing after it: "AAPL — ".
    Reply slow = Reply::json({{"data",
                               {{{"symbol", "AAPL"}, {"instrument_name", "Apple Inc"}},
                                {{"symbol", "MC"}, {"instrument_name", "LVMH"}, {"country", "France"}},
                                {{"symbol", ""}, {"instrument_name", "Sans symbole"}}}}});
    // The delay keeps the search running long enough to check the busy button and to try a second
    // search.
    slow.delay = std::chrono::milliseconds(200);
    server.setReply("GET", "/symbol_search", slow);
    RoundModuleDialog* d = open("round_stock");
    EXPECT_EQ(d->searchField()->accessibleName(), "Titre ou indice");
    // The steps are written out instead of calling search(), which would wait for the end and miss
    // the busy state.
    type(d->searchField(), "a");
    QTest::mouseClick(d->searchButton(), Qt::LeftButton);
    EXPECT_EQ(d->searchButton()->text(), "Recherche…");
    EXPECT_FALSE(d->searchButton()->isEnabled());
    QTest::keyClick(d->searchField(), Qt::Key_Return);  // a second search does not start
    ASSERT_TRUE(waitUntil([d] { return !d->isSearching(); }));
    // One request in all shows that the Enter key pressed during the search sent nothing.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(d->searchButton()->text(), "Chercher");
    EXPECT_EQ(d->results(), (QList<Found>{{"AAPL", "Apple Inc", "AAPL — "}, {"MC", "LVMH", "MC — France"}}));

    QTest::mouseClick(d->resultRows()[1], Qt::LeftButton);
    // The preview follows the pick at once, before anything is saved.
    EXPECT_EQ(d->preview()->face().texts().first(), "LVMH");
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(d->savedItem());
    // The symbol and the name are saved under separate keys; the combined "MC — France" is only
    // for the result row.
    const Json settings = d->savedItem()->roundConfig();
    EXPECT_EQ(settings["symbol"], "MC");
    EXPECT_EQ(settings["label"], "LVMH");
    EXPECT_FALSE(settings.contains("bg"));
}

TEST_F(RoundModulePickersTest, SearchNotesAndFailures)
{
    RoundModuleDialog* d = open("round_reviews");

    // A blank query sends nothing and shows nothing.
    search(d, "   ", true);
    search(d, "");
    // Covers both triggers: spaces with the Enter key, and an empty field with the button.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(d->searchNote(), std::nullopt);

    // Nothing found.
    server.setReply("POST", kPlacesPath, Reply::json(Json::object()));
    // The reply is an empty object without a "places" key. It has to count as no result, not as a
    // failure.
    search(d, "zzz");
    EXPECT_EQ(d->searchNote(), "Aucun résultat : essayez un autre nom.");
    EXPECT_TRUE(d->searchNoteLabel()->isVisible());
    EXPECT_EQ(d->searchNoteLabel()->text(), "Aucun résultat : essayez un autre nom.");

    // A failure after a success keeps the results and shows the client's message.
    server.setReply("POST", kPlacesPath, Reply::json(places(2)));
    search(d, "Boulangerie");
    // A search that succeeds clears the note left by the one before.
    EXPECT_EQ(d->searchNote(), std::nullopt);
    server.setReply("POST", kPlacesPath,
                    Reply::json({{"error", {{"code", 400}, {"message", "API key not valid."}}}}, 400));
    search(d, "Boulangerie");
    // The note is dereferenced next, so the test has to stop if there is none.
    ASSERT_TRUE(d->searchNote());
    // Only the start is compared: the code and the server's own words must appear, and further
    // text may follow.
    EXPECT_TRUE(d->searchNote()->startsWith("Recherche impossible (code 400). Google indique : \"API key not valid.\"."))
        << d->searchNote()->toStdString();
    // These rows come from the successful search before; the refused one neither cleared nor
    // replaced them.
    EXPECT_EQ(rowTitles(d), (QStringList{"Boulangerie 1", "Boulangerie 2"}));

    // The stock search's own refusal.
    d = open("round_stock");
    server.setReply("GET", "/symbol_search", Reply::json({{"status", "error"}}, 429));
    search(d, "LVMH");
    // The expected text comes from the client's own function, so this checks that the dialog shows
    // it unchanged and does not tie the test to its wording.
    EXPECT_EQ(d->searchNote(), StockSearchApi::failureMessage(429, QString()));
    EXPECT_TRUE(d->results().isEmpty());
}

// ---- The brand logo ----------------------------------------------------------------------

TEST_F(RoundModulePickersTest, APickedLogoIsCopiedUnderABrandName)
{
    // A source file name, relative to the sources folder, and the extension expected on the copy,
    // dot included.
    struct Case {
        const char* file;
        const char* ext;
    };
    // The extension is lowercased and kept when it has one to four letters after the dot of the
    // file name itself; otherwise ".png" is used. "logo.JPG" gives ".jpg", and "logo.jpeg" sits
    // right at the limit of four.
    const Case cases[] = {
        {"logo.JPG", ".jpg"},
        {"logo.jpeg", ".jpeg"},
        {"logo.tiff2x", ".png"},     // more than four letters after the dot
        {"logo", ".png"},            // no dot
        {"old.v/lg", ".png"},        // a dot in a folder name only
        {"logo.", ".png"},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message, since all cases share the same checks.
        SCOPED_TRACE(c.file);
        const QString path = source(c.file);
        // Queued before the click, because the picker answers from its queue when the button asks
        // for a file.
        platform.filePicker().enqueueImagePath(path);
        RoundModuleDialog* d = open("round_brand");
        // The copy is named after the current time in milliseconds. Reading the clock before and
        // after gives bounds for that number without a fake clock.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QTest::mouseClick(d->logoButton(), Qt::LeftButton);
        // The copy may end after the click returns, so the logo is awaited rather than read at
        // once.
        ASSERT_TRUE(waitUntil([d] { return d->logo().has_value(); }));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^brand_(\\d+)(\\.[a-z0-9]+)$")).match(*d->logo());
        // Without a match, the captured texts would be empty and the number checks below would
        // compare zero.
        ASSERT_TRUE(m.hasMatch()) << d->logo()->toStdString();
        EXPECT_GE(m.captured(1).toLongLong(), before);
        EXPECT_LE(m.captured(1).toLongLong(), after);
        EXPECT_EQ(m.captured(2), c.ext);
        ASSERT_TRUE(d->logoPath());
        EXPECT_EQ(QFileInfo(*d->logoPath()).absolutePath(), QDir(platform.mediaDir()).absolutePath());
        EXPECT_TRUE(QFileInfo(*d->logoPath()).isFile());
        // logo() is the name used in the config, logoPath() the file on disk. Only the beginning
        // of the file's name is compared, so the two names need not be identical.
        EXPECT_TRUE(QFileInfo(*d->logoPath()).fileName().startsWith("brand_" + m.captured(1)));
        EXPECT_EQ(d->logoButton()->text(), "Changer");
        EXPECT_TRUE(d->removeLogoButton()->isVisible());
        EXPECT_EQ(d->preview()->face().texts(), QStringList{"Logo image"});

        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(d->savedItem());
        const Json extra = d->savedItem()->extra();
        EXPECT_EQ(extra["round"]["logo"], d->logo()->toStdString());
        // Picking a logo does not switch this setting on by itself.
        EXPECT_EQ(extra["round"]["showLogo"], false);
        // Maps the name used in the config to the local file, which ties the reference to the
        // picture it stands for.
        EXPECT_EQ(extra["_legalFiles"], Json({{d->logo()->toStdString(), d->logoPath()->toStdString()}}));
    }
}

TEST_F(RoundModulePickersTest, RemovingCancellingAndFailingPicks)
{
    const QString path = source("logo.png");
    platform.filePicker().enqueueImagePath(path);
    RoundModuleDialog* d = open("round_brand");
    QTest::mouseClick(d->logoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([d] { return d->logo().has_value(); }));
    // Kept for the comparisons below. The name holds a time in milliseconds, so a new copy made
    // later would show as a different name.
    const std::optional<QString> picked = d->logo();

    // A cancelled pick changes nothing.
    QTest::mouseClick(d->logoButton(), Qt::LeftButton);
    // Nothing changes after a cancelled pick, so there is no state to wait for; the events just
    // get time to run. The queue is empty by now, and the request count of 2 shows the picker was
    // really asked.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(platform.filePicker().imageRequests().size(), 2);
    EXPECT_EQ(d->logo(), picked);

    // A picture that cannot be copied leaves the logo as it was and says why.
    platform.filePicker().enqueueImage(PickedFile{platform.documentsDir() + "/gone.png", "gone.png", 0});
    QTest::mouseClick(d->logoButton(), Qt::LeftButton);
    // No file was written at "gone.png", so the copy fails. The message is the only visible
    // change, which is why the wait looks for it.
    ASSERT_TRUE(waitUntil([d] { return SnackBar::current(d) != nullptr; }));
    EXPECT_EQ(SnackBar::current(d)->text(), "Impossible de lire le fichier à copier.");
    EXPECT_EQ(d->logo(), picked);

    // "Retirer le logo": saved without a logo and without files.
    QTest::mouseClick(d->removeLogoButton(), Qt::LeftButton);
    EXPECT_EQ(d->logo(), std::nullopt);
    EXPECT_FALSE(d->removeLogoButton()->isVisible());
    // Without a picture the preview goes back to the text "LOGO"; with one it reads "Logo image".
    EXPECT_EQ(d->preview()->face().texts(), QStringList{"LOGO"});
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(d->savedItem());
    // Both keys must be missing altogether, not present with an empty value.
    EXPECT_FALSE(d->savedItem()->roundConfig().contains("logo"));
    EXPECT_FALSE(d->savedItem()->extra().contains("_legalFiles"));
}

// ---- The countdown's pickers -------------------------------------------------------------

TEST_F(RoundModulePickersTest, PickingADateAndATime)
{
    // Read once, and every date below is an offset from it, so the cases do not depend on the day
    // the test runs.
    const QDate today = QDate::currentDate();
    // The stored form goes down to the minute, with no seconds and no time zone. The quotes make T
    // a literal letter in the Qt format.
    const QString pastTarget = QDateTime(today.addDays(-2), QTime(14, 45)).toString("yyyy-MM-dd'T'HH:mm");
    const QString nearTarget = QDateTime(today.addDays(3), QTime(20, 10)).toString("yyyy-MM-dd'T'HH:mm");
    // The last two members are what the calendar and the clock should show when they open.
    struct Case {
        const char* name;
        std::optional<QString> target;
        QDate calendarStart;
        QTime clockStart;
    };
    // Date and time start by separate rules. With no target the pickers open on a week ahead at
    // 9:00. A past target loses its date but keeps its time: two days ago at 14:45 opens on a week
    // ahead, still at 14:45. A target ahead keeps both.
    const Case cases[] = {
        {"a new countdown", std::nullopt, today.addDays(7), QTime(9, 0)},
        {"a target two days past", pastTarget, today.addDays(7), QTime(14, 45)},
        {"a target ahead", nearTarget, today.addDays(3), QTime(20, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoundModuleDialog* d =
            open("round_countdown", c.target ? std::optional(stored("round_countdown", {{"target", c.target->toStdString()}}))
                                             : std::nullopt);
        // Filled by the handlers below through references, so they have to stay alive until both
        // pickers are done, and are read only after the wait.
        QDate calendarStart, first, last;
        QTime clockStart;
        onModalWith<QCalendarWidget>([&](QWidget* modal, QCalendarWidget* calendar) {
            // The starting values are read before the handler changes the selection.
            calendarStart = calendar->selectedDate();
            first = calendar->minimumDate();
            last = calendar->maximumDate();
            calendar->setSelectedDate(today.addDays(10));
            // Armed before OK is pressed, since accepting the date is what leads to the time
            // picker. The inner lambda may use the test's variables but not this handler's
            // parameters, which are gone by the time it runs.
            onModalWith<QTimeEdit>([&](QWidget* timeModal, QTimeEdit* clock) {
                clockStart = clock->time();
                clock->setTime(QTime(8, 15));
                uitest::buttonWithText(timeModal, "OK")->click();
            });
            uitest::buttonWithText(modal, "OK")->click();
        });
        QTest::mouseClick(d->targetButton(), Qt::LeftButton);
        const QString expected = QDateTime(today.addDays(10), QTime(8, 15)).toString("yyyy-MM-dd'T'HH:mm");
        // The target changes only once both pickers are accepted, so this wait covers the whole
        // chain.
        ASSERT_TRUE(waitUntil([&] { return d->target() == expected; }));
        EXPECT_EQ(calendarStart, c.calendarStart);
        // Yesterday is the earliest day the calendar allows, even for a countdown whose stored
        // target is older.
        EXPECT_EQ(first, today.addDays(-1));
        EXPECT_EQ(last, QDate(2100, 1, 1));
        EXPECT_EQ(clockStart, c.clockStart);
        EXPECT_EQ(d->targetButton()->text(),
                  "Jusqu’au " + QDateTime(today.addDays(10), QTime(8, 15)).toString("dd/MM/yyyy HH:mm"));
        EXPECT_TRUE(d->saveButton()->isEnabled());
    }

    // Cancelling the date, or the time, changes nothing.
    RoundModuleDialog* d = open("round_countdown", stored("round_countdown", {{"target", nearTarget.toStdString()}}));
    onModalWith<QCalendarWidget>([](QWidget* modal, QCalendarWidget*) { uitest::buttonWithText(modal, "Annuler")->click(); });
    QTest::mouseClick(d->targetButton(), Qt::LeftButton);
    // The first calendar must be gone before the next handler is armed, as that handler takes
    // whichever modal is in front.
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, std::chrono::seconds(2)));
    // Here the date is accepted and the time refused with Escape. The date must not be kept on its
    // own.
    onModalWith<QCalendarWidget>([](QWidget* modal, QCalendarWidget*) {
        onModalWith<QTimeEdit>([](QWidget* timeModal, QTimeEdit*) { QTest::keyClick(timeModal, Qt::Key_Escape); });
        uitest::buttonWithText(modal, "OK")->click();
    });
    QTest::mouseClick(d->targetButton(), Qt::LeftButton);
    // Between the two pickers there may be a moment without any modal. Letting events run first
    // keeps the next wait from ending in that gap.
    processEventsFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, std::chrono::seconds(2)));
    EXPECT_EQ(d->target(), nearTarget);
    uitest::flushDeletes();
}

TEST_F(RoundModulePickersTest, PickingTheDailyTime)
{
    RoundModuleDialog* d = open("round_countdown");
    // In this mode the same button leads straight to a clock, so the handler below waits for a
    // QTimeEdit with no calendar before it.
    QTest::mouseClick(uitest::buttonWithText(d, "Chaque jour"), Qt::LeftButton);
    EXPECT_EQ(d->targetButton()->text(), "Chaque jour à 18:00");
    QTime clockStart;
    onModalWith<QTimeEdit>([&](QWidget* modal, QTimeEdit* clock) {
        clockStart = clock->time();
        clock->setTime(QTime(7, 5));
        uitest::buttonWithText(modal, "OK")->click();
    });
    QTest::mouseClick(d->targetButton(), Qt::LeftButton);
    // Hours and minutes are padded to two digits: QTime(7, 5) reads "07:05".
    ASSERT_TRUE(waitUntil([d] { return d->dailyLabel() == "07:05"; }));
    EXPECT_EQ(clockStart, QTime(18, 0));
    EXPECT_EQ(d->targetButton()->text(), "Chaque jour à 07:05");
    EXPECT_EQ(d->field("footer")->placeholderText(), "Vide : « chaque jour à 07:05 »");
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(d->savedItem());
    // The same "target" key holds a bare time here instead of a date with a time; "mode" tells the
    // two apart.
    EXPECT_EQ(d->savedItem()->roundConfig()["target"], "07:05");
    EXPECT_EQ(d->savedItem()->roundConfig()["mode"], "daily");
    uitest::flushDeletes();
}

// ---- The currency choice ------------------------------------------------------------------

TEST_F(RoundModulePickersTest, CurrencyChoice)
{
    RoundModuleDialog* d = open("round_finance");
    EXPECT_EQ(d->baseBox()->currentText(), "Euro (€)");
    EXPECT_EQ(d->baseHelp()->text(), "Taux pour 1 € (ex. 1 € = 1,0850 $) ; or, argent et cryptos en euros.");
    // A new module starts with USD, GBP and CHF chosen, which the list below builds on.
    EXPECT_EQ(d->currenciesHeading()->text(), "Monnaies (3 sur 6)");
    EXPECT_EQ(d->cryptosHeading()->text(), "Cryptomonnaies (0 sur 6)");
    EXPECT_FALSE(d->codeChip("EUR")->isVisible()) << "the base is not offered";
    EXPECT_TRUE(d->codeChip("USD")->isSelected());
    EXPECT_EQ(d->codeChip("XAU")->text(), "Or (once)");
    EXPECT_EQ(d->codeChip("XAU")->toolTip(), "XAU");

    // Chosen in the operator's order, at most six.
    for (const char* code : {"JPY", "XAU", "CAD"})
        QTest::mouseClick(d->codeChip(code), Qt::LeftButton);
    // Three defaults plus three clicks reach the limit, and each new code goes to the end.
    EXPECT_EQ(d->chosenCurrencies(), (QStringList{"USD", "GBP", "CHF", "JPY", "XAU", "CAD"}));
    // This would be the seventh, so it is refused with a message and the list stays as it is.
    QTest::mouseClick(d->codeChip("SEK"), Qt::LeftButton);
    ASSERT_NE(SnackBar::current(d), nullptr);
    EXPECT_EQ(SnackBar::current(d)->text(), "6 au plus par liste.");
    EXPECT_EQ(d->chosenCurrencies().size(), 6);
    EXPECT_FALSE(d->codeChip("SEK")->isSelected());
    QTest::mouseClick(d->codeChip("GBP"), Qt::LeftButton);
    // Removing one from the middle closes the gap and keeps the order of the others.
    EXPECT_EQ(d->chosenCurrencies(), (QStringList{"USD", "CHF", "JPY", "XAU", "CAD"}));
    EXPECT_EQ(d->currenciesHeading()->text(), "Monnaies (5 sur 6)");

    for (const char* code : {"ETH", "BTC"})
        QTest::mouseClick(d->codeChip(code), Qt::LeftButton);
    // Cryptos have their own list and count, so the five currencies take nothing from their limit
    // of six.
    EXPECT_EQ(d->chosenCryptos(), (QStringList{"ETH", "BTC"}));
    EXPECT_EQ(d->cryptosHeading()->text(), "Cryptomonnaies (2 sur 6)");

    // The dollar as base leaves the list and the chips; the euro comes back.
    d->baseBox()->setFocus();
    // One step down from the euro in the focused box, so the change goes through the same path as
    // an operator's key press.
    QTest::keyClick(d->baseBox(), Qt::Key_Down);  // "Dollar US"
    EXPECT_EQ(d->base(), "USD");
    // USD had been chosen earlier and is dropped, because the base cannot be its own rate. The
    // euro is offered again but not chosen automatically.
    EXPECT_EQ(d->chosenCurrencies(), (QStringList{"CHF", "JPY", "XAU", "CAD"}));
    EXPECT_FALSE(d->codeChip("USD")->isVisible());
    EXPECT_TRUE(d->codeChip("EUR")->isVisible());
    EXPECT_EQ(d->baseHelp()->text(), "Prix de chaque monnaie, de l’or et des cryptos dans cette devise.");

    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(d->savedItem());
    const Json settings = d->savedItem()->roundConfig();
    EXPECT_EQ(settings["currencies"], Json({"CHF", "JPY", "XAU", "CAD"}));
    EXPECT_EQ(settings["crypto"], Json({"ETH", "BTC"}));
    EXPECT_EQ(settings["base"], "USD");
    // Unlike the reviews module, this choice is saved without a service key.
    EXPECT_FALSE(settings.contains("apiKey"));
}

} // namespace
