// Every choice of the ordinary and round catalogues, added through the add-item
// sheet and the editor it opens, filled with the least that makes it valid,
// then reopened through "Modifier" and saved back; the programme saved and
// sent to a fake player. The manifest carries every item in the player's wire
// form, key for key and in order, and every file an item names is a part of
// the upload. Search services and the maker's web service are faked on
// 127.0.0.1.

#include "screens/every_editor_fixture.h"

#include "config/app_config.h"
#include "editors/availability_dialog.h"
#include "editors/birthday_person_dialog.h"
#include "editors/birthdays_dialog.h"
#include "editors/calendar_item_dialog.h"
#include "editors/canva_dialog.h"
#include "editors/countdown_item_dialog.h"
#include "editors/door_sign_dialog.h"
#include "editors/funeral_item_dialog.h"
#include "editors/html_item_dialog.h"
#include "editors/item_editor_dialog.h"
#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/manual_room_dialog.h"
#include "editors/meeting_room_item_dialog.h"
#include "editors/qr_code_item_dialog.h"
#include "editors/queue_kiosk_dialog.h"
#include "editors/round_item_dialog.h"
#include "editors/round_module_dialog.h"
#include "editors/rss_item_dialog.h"
#include "editors/search_pick_panel.h"
#include "editors/sheet_item_dialog.h"
#include "editors/social_feed_dialog.h"
#include "editors/text_item_dialog.h"
#include "editors/unsplash_item_dialog.h"
#include "editors/weather_city_field.h"
#include "editors/weather_item_dialog.h"
#include "editors/youtube_item_dialog.h"
#include "services/canva_api.h"
#include "services/meta_api.h"
#include "support/fake_http_server.h"
#include "support/fake_web_service.h"
#include "support/test_clock.h"
#include "ui/busy_button.h"
#include "ui/icon_button.h"
#include "ui/segmented_choice.h"
#include "widgets/add_item_catalogue.h"
#include "widgets/batch_duration_dialog.h"
#include "widgets/linking_machine.h"
#include "widgets/playlist_item_tile.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace editortest;

namespace {

using searchtest::type;

// Types the query in a search panel, searches and picks the first result.
void pickFirst(SearchPickPanel* panel, const QString& query)
{
    type(panel->field(), query);
    QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
    // Both conditions are needed: the panel may still be idle just after the click, before the
    // search has begun, and rows could be there while it is still working.
    ASSERT_TRUE(waitUntil([panel] { return !panel->isBusy() && !panel->resultRows().isEmpty(); }));
    QTest::mouseClick(panel->resultRows().first(), Qt::LeftButton);
}

// The same in a round module's own search.
void pickFirstRound(RoundModuleDialog* d, const QString& query)
{
    type(d->searchField(), query);
    QTest::mouseClick(d->searchButton(), Qt::LeftButton);
    // Waits for an idle dialog that has rows, for the same reason as in pickFirst(). A failed
    // ASSERT leaves only this helper; the failure stays recorded and run() stops on it after
    // add().
    ASSERT_TRUE(waitUntil([d] { return !d->isSearching() && !d->resultRows().isEmpty(); }));
    QTest::mouseClick(d->resultRows().first(), Qt::LeftButton);
}

template <class Dialog>
Dialog* as(QWidget* editor)
{
    auto* d = qobject_cast<Dialog*>(editor);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. On a
    // mismatch the message names the real class and the result is null.
    EXPECT_TRUE(d) << "not the expected editor: " << editor->metaObject()->className();
    return d;
}

// The editor's submit button ("Ajouter" or "Enregistrer").
QAbstractButton* submitButton(QWidget* editor)
{
    // The shared base class answers for the editors derived from it. The three types tried after
    // it are each asked for a saveButton() of their own, and any other widget gives null, which
    // submit() reports with the class name.
    if (auto* d = qobject_cast<ItemEditorDialog*>(editor))
        return d->saveButton();
    if (auto* d = qobject_cast<CanvaDialog*>(editor))
        return d->saveButton();
    if (auto* d = qobject_cast<SocialFeedDialog*>(editor))
        return d->saveButton();
    if (auto* page = qobject_cast<LegalBoardEditorScreen*>(editor))
        return page->saveButton();
    return nullptr;
}

// Puts in `want` the texts of `got` where `want` holds "*" (a time taken from
// the real clock, a fresh id).
void takeAnyText(Json& want, const Json& got)
{
    // Only a non-empty text can stand in for "*". If the manifest holds an empty text, a number or
    // nothing there, the star stays in `want` and the comparison of the dumps fails.
    if (want.is_string() && want == "*" && got.is_string() && !got.get<std::string>().empty()) {
        want = got;
    } else if (want.is_object() && got.is_object()) {
        // Walks the expected keys only. A key that exists just in `got` is not copied over, so it
        // still shows up as a difference. For example {"start":"*","mode":"daily"} takes the real
        // "start" but keeps its own "mode".
        for (auto& [key, value] : want.items()) {
            if (got.contains(key))
                takeAnyText(value, got[key]);
        }
    } else if (want.is_array() && got.is_array()) {
        // Stops at the shorter of the two lists; a difference in length is left for the comparison
        // of the dumps to catch.
        for (size_t i = 0; i < want.size() && i < got.size(); ++i)
            takeAnyText(want[i], got[i]);
    }
}

// One kind: the catalogue choice, what the operator fills in its editor
// (nothing when its defaults are valid), and the items it yields in the
// manifest, with "id" standing for the id the programme gave.
struct Kind {
    AddItemChoice choice;
    // Called while the editor is open and before its submit button is awaited. An empty function
    // means the editor is submitted as it opened.
    std::function<void(QWidget*)> fill;
    // A JSON array, even for a single item. Its length is also the number of items that add()
    // waits for: two for the media choice, which yields a photo and a video, and one for the other
    // kinds.
    const char* wire;
};

// run() leads the other steps: add() for each kind, which goes through choose() and submit(), then
// editEachBack(), then saveAndSend(), and last the comparison of the upload with the expected
// items. The steps share the programme editor of the base fixture, and each relies on the item
// order left by the one before.
class EveryKindTest : public EveryEditorFixture {
protected:
    // The editor shown now: a modal dialog (not the add-item sheet), or a page
    // pushed over the programme editor; null when there is none.
    QWidget* shownEditor() const
    {
        QWidget* modal = QApplication::activeModalWidget();
        // The add-item sheet can itself be the active modal widget, so bottom sheets are ruled
        // out; otherwise submit() could take the sheet for the editor it is waiting for.
        if (modal && modal->isVisible() && !qobject_cast<BottomSheet*>(modal))
            return modal;
        QWidget* top = stack->top();
        // Covers editors that are pages and not dialogs. The programme editor must still be in the
        // stack below the top page, so a page shown after it has been left is not taken for an
        // item editor.
        if (editor && top && top != editor.data() && top->isVisible() && stack->contains(editor))
            return top;
        return nullptr;
    }

    // Opens the add-item sheet and clicks the choice's line, found by its title.
    void choose(AddItemChoice choice)
    {
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return visibleSheet() != nullptr; }));
        // The sheet's content knows both the catalogue's entries and the lines drawn for them; the
        // title comes from the first and the click goes to the second.
        auto* content = visibleSheet()->findChild<AddItemSheet*>();
        ASSERT_TRUE(content);
        QString title;
        for (const AddItemCategory& category : content->categories())
            for (const AddItemEntry& entry : category.entries)
                if (entry.choice == choice)
                    title = entry.title;
        // Also fails when the choice belongs to the other catalogue, for instance a round choice
        // while an ordinary programme is open.
        ASSERT_FALSE(title.isEmpty()) << "not in this catalogue";
        // Searching for the full title narrows the list to the line wanted, so it need not be
        // looked for further down the sheet.
        content->searchField()->setText(title);
        for (QAbstractButton* line : content->entryLines()) {
            // Other lines may match the searched title as well, so the choice stored on the line
            // decides, not its text.
            if (line->property("choice").toInt() == int(choice)) {
                QTest::mouseClick(line, Qt::LeftButton);
                return;
            }
        }
        // Reached only when no line carries the choice, since the click above returns.
        FAIL() << "no line";
    }

    // Waits for the editor, lets `fill` work it, and submits.
    void submit(const std::function<void(QWidget*)>& fill)
    {
        ASSERT_TRUE(waitUntil([this] { return shownEditor() != nullptr; }, std::chrono::seconds(20)));
        // A QPointer turns null when the editor is deleted, so the last wait below works whether
        // the editor is destroyed or merely hidden.
        QPointer<QWidget> shown = shownEditor();
        if (fill)
            fill(shown);
        QAbstractButton* button = submitButton(shown);
        ASSERT_TRUE(button) << "no submit button on " << shown->metaObject()->className();
        // An enabled button is taken as the sign that the editor's content is valid. It may come a
        // while after `fill` returns, hence a wait in place of a plain check.
        ASSERT_TRUE(waitUntil([button] { return button->isEnabled(); }, std::chrono::seconds(20)))
            << "the editor is not valid: " << shown->metaObject()->className();
        QTest::mouseClick(button, Qt::LeftButton);
        // The editor must be gone before going on, or the next shownEditor() could return this one
        // again.
        ASSERT_TRUE(waitUntil([shown] { return !shown || !shown->isVisible(); }));
    }

    // Adds one item (or several, for the media) of the kind.
    void add(const Kind& kind, int count)
    {
        // The end of the step is judged by growth: with 3 items before and a count of 2, the wait
        // ends at exactly 5.
        const int before = editor->items().size();
        choose(kind.choice);
        if (kind.choice == AddItemChoice::media) {
            // The media choice leads to a dialog for the durations and not to an item editor.
            // Accepting it untouched gives the photo the 5 seconds of the expected text. The files
            // come from the picker's queue, which must be filled before this choice is made.
            ASSERT_TRUE(waitUntil([this] { return qobject_cast<BatchDurationDialog*>(shownEditor()) != nullptr; }));
            qobject_cast<BatchDurationDialog*>(shownEditor())->accept();
        } else if (ItemEditorTable::forChoice(kind.choice)) {
            // A choice without an entry in the editor table adds its item straight from the sheet,
            // so there is nothing to submit.
            submit(kind.fill);
        }
        // Waits for the programme itself to change, as the editor may close before its item has
        // been added.
        ASSERT_TRUE(waitUntil([&] { return editor->items().size() == before + count; }));
    }

    // Reopens every item that has an editor through its "Modifier" button and
    // saves it back unchanged.
    void editEachBack()
    {
        for (int i = 0; i < editor->items().size(); ++i) {
            // Taken by value before the editor opens, since the entry in the programme is replaced
            // when the editor is saved.
            const PlaylistItem before = editor->items().at(i);
            SCOPED_TRACE(before.rawType().value_or(playlistItemTypeWireName(before.type())).toStdString());
            // An item that no editor handles is left alone, and goes on to the upload as it was
            // added.
            if (!ItemEditorTable::forItem(before))
                continue;
            // Row i must stand for item i for the right "Modifier" button to be pressed. The rows
            // are fetched again at each pass because saving an item may rebuild them.
            ASSERT_EQ(editor->rowViews().size(), editor->items().size());
            PlaylistItemTile* tile = editor->rowViews().at(i).itemTile;
            ASSERT_TRUE(tile && tile->editButton() && tile->editButton()->isVisible());
            QTest::mouseClick(tile->editButton(), Qt::LeftButton);
            // An empty function: the editor is submitted with just what it loaded from the item.
            submit({});
            // The edited item took the same place; an editor given nothing new
            // gives the item back as it was.
            ASSERT_TRUE(waitUntil([this] { return !shownEditor(); }));
            // Lets queued work settle, so that the item compared is the one the editor gave back.
            processEventsFor(std::chrono::milliseconds(20));
            // Compares the dumped texts, so a field that was dropped, added, changed or moved by
            // the round trip makes a difference.
            EXPECT_EQ(editor->items().at(i).toJson().dump(), before.toJson().dump());
        }
    }

    // Saves the programme, checks what was stored, sends it and gives the
    // upload the player got.
    FakeHttpServer::Request saveAndSend()
    {
        // Uploads pile up in the fake player, and one test may send twice. The number before this
        // upload is also its index in the list.
        const int sent = uploads().size();
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // EXPECT is used throughout because the function returns a value; run() finds out about a
        // missing upload when it looks for the manifest.
        EXPECT_TRUE(waitUntil([this] { return snackText() == QStringLiteral("Programme enregistré."); }));
        // The id and the items are copied now because the editor may be destroyed once the
        // programme has been sent.
        const QString id = editor->localId();
        const QList<PlaylistItem> items = editor->items();
        bool stored = false;
        for (const SavedPlaylist& p : storedPlaylists()) {
            if (p.localId() != id)
                continue;
            stored = true;
            // The store must hold the same items in the same order as the editor showed when it
            // was saved.
            EXPECT_EQ(itemsJson(p.items()), itemsJson(items));
        }
        EXPECT_TRUE(stored);
        QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return uploads().size() == sent + 1; }, std::chrono::seconds(30)));
        // Sending closes the programme editor. Waiting for it here lets the next open() start
        // without the old page in the stack.
        EXPECT_TRUE(waitUntil([this] { return editor.isNull() || !stack->contains(editor); }));
        // value() gives an empty request if nothing arrived, where at() would stop the whole test
        // program.
        return uploads().value(sent);
    }

    static std::string itemsJson(const QList<PlaylistItem>& items)
    {
        // Joined into one text so that two lists are compared in a single check that covers
        // length, order and content.
        Json list = Json::array();
        for (const PlaylistItem& item : items)
            list.push_back(item.toJson());
        return list.dump();
    }

    // Adds every kind, edits each back, saves, sends, and checks the manifest.
    void run(const QList<Kind>& kinds, const char* storedWire = "[]")
    {
        QList<Json> expected;  // per item
        // Items already in the programme come first, because what the catalogue adds goes after
        // them.
        for (const Json& item : Json::parse(storedWire))
            expected.append(item);
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(addItemChoiceName(kind.choice).toStdString());
            const Json wire = Json::parse(kind.wire);
            // With an empty array add() would wait for no new item and pass without having checked
            // anything.
            ASSERT_FALSE(wire.empty()) << "no wire form for this kind";
            add(kind, int(wire.size()));
            // An ASSERT that fails inside a helper leaves that helper only, so the caller must
            // look for the failure itself before going on.
            if (HasFatalFailure())
                return;
            for (const Json& item : wire)
                expected.append(item);
        }
        // Done once all the items are there, so each edit also shows that an item keeps its place
        // among the others.
        editEachBack();
        if (HasFatalFailure())
            return;
        const FakeHttpServer::Request upload = saveAndSend();

        Json manifest;
        QSet<QString> parts;
        // One part holds the JSON of the programme. The rest are files, of which only the names
        // are kept, to be matched with the names found in the items.
        for (const FakeHttpServer::Part& part : upload.parts) {
            if (part.name == "manifest")
                manifest = Json::parse(part.data.toStdString());
            else
                parts.insert(QString::fromUtf8(part.fileName));
        }
        // Stops here too when no upload came, since `manifest` is then still null and contains
        // nothing.
        ASSERT_TRUE(manifest.contains("items"));
        const Json& items = manifest["items"];
        // Checked first, as the loop below reads expected.at(i) for each item of the manifest.
        ASSERT_EQ(items.size(), size_t(expected.size()));
        // A set, so a file that two items share counts once. For the round kinds no item names a
        // file, and the upload must then carry none.
        QSet<QString> named;
        for (size_t i = 0; i < items.size(); ++i) {
            // A copy, as the id and the starred texts are filled in from the real item.
            Json want = expected.at(int(i));
            SCOPED_TRACE(want.value("type", std::string()));
            ASSERT_TRUE(items[i].contains("id") && items[i]["id"].is_string());
            EXPECT_FALSE(items[i]["id"].get<std::string>().empty());
            // The id cannot be known beforehand, so after the check that it is a non-empty text it
            // is taken over. Each wire form already begins with an empty "id", so the assignment
            // keeps the key in first place; a key missing there would be added at the end and the
            // dumps would differ.
            want["id"] = items[i]["id"];
            takeAnyText(want, items[i]);
            EXPECT_EQ(items[i].dump(), want.dump());
            // The two keys under which an item can name a file here: its own media, and the
            // background picture of a meeting room.
            for (const char* key : {"fileName", "meetingRoomBgImageFileName"}) {
                if (items[i].contains(key))
                    named.insert(QString::fromStdString(items[i][key].get<std::string>()));
            }
        }
        // Every file an item names is a part of the upload, and nothing else is.
        EXPECT_EQ(parts, named);
    }

    TestClock clock;
};

// Sends two programmes in turn: an ordinary one that already holds a stored traffic item, then a
// round one that starts empty. Each row gives the least input that makes its editor valid, so most
// of the values in the expected texts are the editors' defaults, and changing a default means
// changing the row.
TEST_F(EveryKindTest, EveryCatalogueChoiceMadeEditedSavedAndSent)
{
    // The media the operator picks: one photo and one video.
    platform.filePicker().enqueuePaths(
        {makeFile(QStringLiteral("plage.jpg"), QByteArray("photo")), makeFile(QStringLiteral("clip.mp4"), "video")});

    // Shared by the ordinary and the round birthday rows, whose editor is the same dialog.
    const auto addOneBirthday = [](QWidget* w) {
        auto* d = as<BirthdaysDialog>(w);
        QTest::mouseClick(d->addPersonButton(), Qt::LeftButton);
        // The person's dialog opens over the list's dialog, so it is found as the active modal
        // widget.
        ASSERT_TRUE(waitUntil(
            [] { return qobject_cast<BirthdayPersonDialog*>(QApplication::activeModalWidget()) != nullptr; }));
        auto* person = qobject_cast<BirthdayPersonDialog*>(QApplication::activeModalWidget());
        // Only the name is typed. The day and month of the expected text, 2 and 3, are those the
        // dialog proposes.
        type(person->nameField(), "Lina");
        QTest::mouseClick(person->okButton(), Qt::LeftButton);
        // The person must be back in the list before submit() looks at the outer dialog's button.
        ASSERT_TRUE(waitUntil([d] { return d->people().size() == 1; }));
    };
    // The order of the rows matters. File names are numbered in the order of the items that carry
    // a file: the picked photo and video are media_0.jpg and media_1.mp4, the Unsplash picture is
    // media_2.jpg and the funeral portrait media_3.jpg. A new row with a file placed between them
    // shifts the later numbers. The weather, photo and horoscope keys come from the overrides set
    // in the fixture.
    const QList<Kind> ordinary{
        {AddItemChoice::media, {}, R"w([
            {"id":"","type":"image","fileName":"media_0.jpg","durationSec":5,"fit":"cover","transition":"fade"},
            {"id":"","type":"video","fileName":"media_1.mp4","durationSec":null,"mute":false,"fit":"cover",
            "transition":"none"}])w"},
        {AddItemChoice::unsplash,
         [](QWidget* w) {
             // pickFirst() does not fit here: the results are picture cells held by the dialog,
             // not rows of the search panel.
             auto* d = as<UnsplashItemDialog>(w);
             type(d->searchPanel()->field(), "soleil");
             QTest::mouseClick(d->searchPanel()->searchButton(), Qt::LeftButton);
             // The cells appear only once the faked search has answered; first() on an empty list
             // would be an error.
             ASSERT_TRUE(waitUntil([d] { return !d->cells().isEmpty(); }));
             QTest::mouseClick(d->cells().first(), Qt::LeftButton);
         },
         R"w([{"id":"","type":"image","source":"unsplash","fileName":"media_2.jpg","durationSec":5,"fit":"cover",
            "transition":"fade"}])w"},
        {AddItemChoice::text, [](QWidget* w) { as<TextItemDialog>(w)->textEdit()->setPlainText("Bonjour"); },
         R"w([{"id":"","type":"text","durationSec":6,"text":"Bonjour","bgColor":"#0B3D5C","textColor":"#FFFFFF",
            "fontSize":48.0,"textAlign":"center"}])w"},
        {AddItemChoice::clock,
         {},
         R"w([{"id":"","type":"clock","clockNumerals":"all","durationSec":8,"format":"HH:mm","bgColor":"#000000",
            "textColor":"#FFFFFF"}])w"},
        {AddItemChoice::html, [](QWidget* w) { type(as<HtmlItemDialog>(w)->urlField(), "exemple.fr"); },
         R"w([{"id":"","type":"html","durationSec":15,"url":"https://exemple.fr"}])w"},
        {AddItemChoice::weather,
         [](QWidget* w) { type(as<WeatherItemDialog>(w)->cityField()->queryField(), "Nîmes,FR"); },
         R"w([{"id":"","type":"weather","durationSec":10,"city":"Nîmes,FR","units":"metric",
            "apiKey":"owmkey0123456789abcdef0123456789ab","photoApiKey":"photokey0123456789"}])w"},
        {AddItemChoice::googleReviews, [](QWidget* w) { pickFirst(w->findChild<SearchPickPanel*>(), "Boulangerie"); },
         R"w([{"id":"","type":"google_reviews","durationSec":12,"placeId":"place-1","businessName":"Boulangerie",
            "reviewsPerPage":1,"apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk"}])w"},
        {AddItemChoice::rss, [](QWidget* w) { as<RssItemDialog>(w)->choiceRows().first()->setChecked(true); },
         R"w([{"id":"","type":"rss","durationSec":15,
            "feedUrl":"https://news.google.com/rss?hl=fr&gl=FR&ceid=FR:fr",
            "feedLabel":"Actualités France (Google News)"}])w"},
        {AddItemChoice::sncf, [](QWidget* w) { pickFirst(w->findChild<SearchPickPanel*>(), "Rennes"); },
         R"w([{"id":"","type":"sncf","durationSec":15,"stopAreaId":"stop_area:SNCF:87471003",
            "stationLabel":"Rennes (Rennes)","apiKey":"5e2d7c10-aaaa-4bbb-8ccc-0123456789ab"}])w"},
        {AddItemChoice::sncfArrivals, [](QWidget* w) { pickFirst(w->findChild<SearchPickPanel*>(), "Rennes"); },
         R"w([{"id":"","type":"sncf_arrivals","durationSec":15,"stopAreaId":"stop_area:SNCF:87471003",
            "stationLabel":"Rennes (Rennes)","apiKey":"5e2d7c10-aaaa-4bbb-8ccc-0123456789ab"}])w"},
        {AddItemChoice::stock, [](QWidget* w) { pickFirst(w->findChild<SearchPickPanel*>(), "airbus"); },
         R"w([{"id":"","type":"stock","durationSec":10,"stockSymbol":"AIR","stockLabel":"Airbus SE",
            "apiKey":"tdkey0123456789abcdef0123456789ab","photoApiKey":"photokey0123456789"}])w"},
        {AddItemChoice::calendar,
         [](QWidget* w) { type(as<CalendarItemDialog>(w)->calendarIdField(), "resto@gmail.com"); },
         R"w([{"id":"","type":"calendar","durationSec":15,"calendarId":"resto@gmail.com","calendarLabel":"",
            "maxEvents":5,"apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk"}])w"},
        {AddItemChoice::youtube, [](QWidget* w) { type(as<YoutubeItemDialog>(w)->channelIdField(), "UCabc"); },
         R"w([{"id":"","type":"youtube","durationSec":20,"youtubeChannelId":"UCabc","youtubeChannelLabel":"",
            "youtubeVideoCount":1,"apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk"}])w"},
        {AddItemChoice::countdown,
         [](QWidget* w) {
             // In daily mode the target is a time of day, 17:00 in the expected text, so there is
             // no date to match.
             QTest::mouseClick(as<CountdownItemDialog>(w)->modeChoice()->segment("daily"), Qt::LeftButton);
         },
         R"w([{"id":"","type":"countdown","durationSec":10,"countdownLabel":"Happy Hour","countdownMode":"daily",
            "countdownTarget":"17:00","bgColor":"#000000","textColor":"#FFFFFF"}])w"},
        {AddItemChoice::qrCode, [](QWidget* w) { type(as<QrCodeItemDialog>(w)->urlField(), "https://exemple.fr"); },
         R"w([{"id":"","type":"qr_code","durationSec":12,"qrLabel":"Découvrez notre carte",
            "qrUrl":"https://exemple.fr","bgColor":"#000000","textColor":"#FFFFFF"}])w"},
        {AddItemChoice::kpi,
         [](QWidget* w) { as<SheetItemDialog>(w)->urlField()->setPlainText("https://exemple.fr/kpi.csv"); },
         R"w([{"id":"","type":"kpi","durationSec":10,"kpiSheetCsvUrl":"https://exemple.fr/kpi.csv","kpiLabel":"",
            "bgColor":"#000000","textColor":"#FFFFFF"}])w"},
        {AddItemChoice::menu,
         [](QWidget* w) { as<SheetItemDialog>(w)->urlField()->setPlainText("https://exemple.fr/menu.csv"); },
         R"w([{"id":"","type":"menu","durationSec":15,"menuSheetCsvUrl":"https://exemple.fr/menu.csv",
            "menuLabel":"","bgColor":"#000000","textColor":"#FFFFFF"}])w"},
        {AddItemChoice::horoscope,
         {},
         R"w([{"id":"","type":"horoscope","durationSec":15,"apiKey":"horokey0123456789"}])w"},
        {AddItemChoice::legalBoard,
         {},
         R"w([{"id":"","type":"legal_board","legal":{"communeName":"","subtitle":"Affichage légal",
            "showClock":true,"ticker":{"mode":"none"},"background":{"color":"#163049"},"inactivitySec":90,
            "emailEnabled":true,"expiry":"auto","idleSwitchMin":0,"idleLoop":false,
            "idleMessage":"Touchez ici pour accéder au contenu souhaité","rubrics":[{"id":"*",
            "name":"État civil","subtitle":"Publications de mariage","picto":"famille","iconBg":"color",
            "color":"#D4588A","defaultDuration":"10d"},{"id":"*","name":"Urbanisme",
            "subtitle":"Permis, déclarations","picto":"maison","iconBg":"color","color":"#2F9E62",
            "defaultDuration":"2m"},{"id":"*","name":"Marchés publics","subtitle":"Avis, attributions",
            "picto":"marches","iconBg":"color","color":"#2C5D8A","defaultDuration":"until"},{"id":"*",
            "name":"Arrêtés et délibérations","picto":"marteau","iconBg":"color","color":"#7C5CC8",
            "defaultDuration":"2m"},{"id":"*","name":"Enquêtes publiques","picto":"loupe","iconBg":"color",
            "color":"#E58A2A","defaultDuration":"until"},{"id":"*","name":"Avis divers","picto":"megaphone",
            "iconBg":"color","color":"#5F7180","defaultDuration":"1m"}],"documents":[]},"durationSec":null}])w"},
        {AddItemChoice::funeral,
         [this](QWidget* w) {
             auto* d = as<FuneralItemDialog>(w);
             type(d->firstNameField(), "Jeanne");
             type(d->lastNameField(), "Martin");
             // Queued before the button is pressed, because the picker takes its answer from the
             // queue when it is asked.
             platform.filePicker().enqueueImagePath(makeFile(QStringLiteral("portrait.jpg"), QByteArray("portrait")));
             QTest::mouseClick(d->photoButton(), Qt::LeftButton);
             // The photo is taken up after the click. Submitting earlier could give an item
             // without its "fileName" and an upload one file short.
             ASSERT_TRUE(waitUntil([d] { return d->photoPath().has_value(); }));
         },
         R"w([{"id":"","type":"funeral","fileName":"media_3.jpg","durationSec":30,"funeralFirstName":"Jeanne",
            "funeralLastName":"Martin","funeralBirthDate":"","funeralDeathDate":"","funeralHeaderText":"",
            "funeralSecondaryText":"","funeralCeremonyEnabled":false,"funeralQrEnabled":false}])w"},
        {AddItemChoice::meetingRoom,
         [](QWidget* w) { type(as<MeetingRoomItemDialog>(w)->calendarField(), "salle@group.calendar.example"); },
         R"w([{"id":"","type":"meeting_room","durationSec":3600,
            "meetingRoomCalendarId":"salle@group.calendar.example","meetingRoomLabel":"","bgColor":"#0B1D3A",
            "meetingRoomServiceAccountEmail":"","meetingRoomServiceAccountKey":""}])w"},
        {AddItemChoice::availability,
         [](QWidget* w) {
             // A room is added by hand in three steps: the button opens a sheet, the sheet's
             // "Autre agenda" row opens a second dialog, and that dialog hands the room back to
             // the first.
             auto* d = as<AvailabilityDialog>(w);
             QTest::mouseClick(d->addRoomButton(), Qt::LeftButton);
             // The sheet is looked for inside the dialog and must be visible, since the one
             // searched by visibleSheet() is that of the programme editor.
             ASSERT_TRUE(waitUntil([d] {
                 auto* s = d->findChild<BottomSheet*>();
                 return s && s->isVisible();
             }));
             clickRow(d->findChild<BottomSheet*>(), QStringLiteral("Autre agenda"));
             // Becomes the active modal widget once it is open, above the availability dialog.
             ASSERT_TRUE(waitUntil([] { return qobject_cast<ManualRoomDialog*>(QApplication::activeModalWidget()); }));
             auto* manual = qobject_cast<ManualRoomDialog*>(QApplication::activeModalWidget());
             type(manual->nameField(), "Salle Colombe");
             type(manual->calendarField(), "colombe@group.calendar.example");
             QTest::mouseClick(manual->addButton(), Qt::LeftButton);
             // Until the room is listed, the second dialog may still be on top and would keep the
             // click on the submit button from getting through.
             ASSERT_TRUE(waitUntil([d] { return d->rooms().size() == 1; }));
         },
         R"w([{"id":"","type":"availability","availability":{"kind":"meeting","showNames":true,"showCount":true,
            "theme":"light","rooms":[{"label":"Salle Colombe","calendarId":"colombe@group.calendar.example",
            "provider":"google","email":"","key":""}]},"durationSec":30}])w"},
        {AddItemChoice::doorSign, [](QWidget* w) { type(as<DoorSignDialog>(w)->nameField(), "Lina Beaurel"); },
         R"w([{"id":"","type":"door_sign","door":{"name":"Lina Beaurel","showLogo":true,"buttons":true,
            "busyLabel":"Occupée","theme":"light"},"durationSec":3600}])w"},
        {AddItemChoice::queue, {}, R"w([{"id":"","type":"queue","queue":{"queues":[{"letter":"A","name":"Accueil"}],
            "desks":[{"name":"Guichet 1"},{"name":"Guichet 2"}],"theme":"light","sound":true,"band":true,
            "callSeconds":15},"durationSec":3600}])w"},
        {AddItemChoice::queueKiosk,
         [](QWidget* w) { ASSERT_TRUE(waitUntil([w] { return !as<QueueKioskDialog>(w)->isLoadingDevices(); })); },
         R"w([{"id":"","type":"queue_kiosk","kiosk":{"askName":true,"print":true,"qr":true,"askService":false,
            "services":[],"theme":"light"},"durationSec":3600}])w"},
        {AddItemChoice::worldClock, {}, R"w([{"id":"","type":"world_clock","world":{"cities":[{"name":"Paris",
            "zone":"Europe/Paris"},{"name":"New York","zone":"America/New_York"},{"name":"Pékin",
            "zone":"Asia/Shanghai"}],"style":"analog","numerals":"all","dayNight":true,"seconds":false,
            "bg":"#13324A","ink":"#FFFFFF","accent":"#F4B331"},"durationSec":15}])w"},
        {AddItemChoice::dayInfo,
         {},
         R"w([{"id":"","type":"day_info","day":{"fete":true,"ephemeride":true,"quote":true,"fact":true,
            "rotate":false,"theme":"cream"},"durationSec":20}])w"},
        {AddItemChoice::birthdays, addOneBirthday,
         R"w([{"id":"","type":"birthdays","birthdays":{"people":[{"name":"Lina","day":2,"month":3}],
            "message":"Toute l'équipe vous souhaite une belle journée","weekend":true,"nameStyle":"first",
            "yearStyle":"none","bg":"#EFE7FF"},"durationSec":15}])w"},
        {AddItemChoice::finance,
         {},
         R"w([{"id":"","type":"finance","finance":{"title":"Marchés du jour","stocks":[],"currencies":["USD",
            "GBP","CHF","JPY"],"crypto":["BTC","ETH","SOL"],"theme":"dark",
            "apiKey":"tdkey0123456789abcdef0123456789ab"},"durationSec":20}])w"},
        {AddItemChoice::canva,
         [](QWidget* w) {
             auto* d = as<CanvaDialog>(w);
             // The designs come from the faked web service, so the button exists only after its
             // answer. "Affiche" is the single design set up in the fixture; its id "d-1" and its
             // 2 pages reappear in the expected text as "design" and "pageCount".
             ASSERT_TRUE(waitUntil([d] { return uitest::buttonWithText(d, "Affiche") != nullptr; }));
             uitest::buttonWithText(d, "Affiche")->click();
         },
         R"w([{"id":"","type":"canva","canva":{"connection":"cv-1","portrait":false,"design":"d-1",
            "title":"Affiche","kind":"images","pageCount":2,"perPage":10,"auto":true},"durationSec":20}])w"},
        {AddItemChoice::socialFeed,
         {},
         R"w([{"id":"","type":"social_feed","social":{"connection":"m-1","source":"both","count":3,"perPost":10,
            "showText":true,"light":false,"pageName":"Mairie","instagram":"mairie","video":true,"sound":false,
            "perVideo":20},"durationSec":60}])w"},
    };
    // Round kinds keep their settings in one "round" object, followed by the duration. Two rows
    // show text that is not simply what was typed: the city "Nîmes" is sent as "Nîmes,FR", and the
    // countdown's "start" is starred because it cannot be known beforehand, so any non-empty text
    // is accepted there.
    const QList<Kind> round{
        {AddItemChoice::roundClock,
         {},
         R"w([{"id":"","type":"round_clock","round":{"style":"analog","numerals":"all","bg":"#0E2740",
            "ink":"#FFFFFF","accent":"#F4B331","showDate":true,"showSeconds":true,"showLogo":false},
            "durationSec":15}])w"},
        {AddItemChoice::roundWeather, [](QWidget* w) { type(as<RoundItemDialog>(w)->cityField(), "Nîmes"); },
         R"w([{"id":"","type":"round_weather","round":{"city":"Nîmes,FR",
            "apiKey":"owmkey0123456789abcdef0123456789ab"},"durationSec":15}])w"},
        {AddItemChoice::roundCountdown, [](QWidget* w) { uitest::buttonWithText(w, "Chaque jour")->click(); },
         R"w([{"id":"","type":"round_countdown","round":{"start":"*","mode":"daily","target":"18:00",
            "bg":"#5A1A2B","ink":"#FFFFFF","accent":"#F6C453"},"durationSec":15}])w"},
        {AddItemChoice::roundKpi,
         [](QWidget* w) { type(as<RoundModuleDialog>(w)->field("url"), "https://exemple.fr/kpi.csv"); },
         R"w([{"id":"","type":"round_kpi","round":{"url":"https://exemple.fr/kpi.csv","bg":"#0C261C",
            "ink":"#FFFFFF","accent":"#2FD08A"},"durationSec":15}])w"},
        {AddItemChoice::roundReviews, [](QWidget* w) { pickFirstRound(as<RoundModuleDialog>(w), "Boulangerie"); },
         R"w([{"id":"","type":"round_reviews","round":{"placeId":"place-1","name":"Boulangerie","theme":"light",
            "apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk"},"durationSec":15}])w"},
        {AddItemChoice::roundQr, [](QWidget* w) { type(as<RoundModuleDialog>(w)->field("url"), "https://exemple.fr"); },
         R"w([{"id":"","type":"round_qr","round":{"url":"https://exemple.fr","top":"Scannez-moi","bg":"#F0A71F",
            "ink":"#13324A"},"durationSec":15}])w"},
        {AddItemChoice::roundMessage, [](QWidget* w) { type(as<RoundModuleDialog>(w)->field("big"), "OUVERT"); },
         R"w([{"id":"","type":"round_message","round":{"big":"OUVERT","bg":"#050505","ink":"#FFFFFF",
            "accent":"#F6C453","rotate":true},"durationSec":15}])w"},
        {AddItemChoice::roundBrand,
         {},
         R"w([{"id":"","type":"round_brand","round":{"bg":"#143252","ink":"#FFFFFF","rotate":true,
            "showLogo":false},"durationSec":15}])w"},
        {AddItemChoice::roundStock, [](QWidget* w) { pickFirstRound(as<RoundModuleDialog>(w), "airbus"); },
         R"w([{"id":"","type":"round_stock","round":{"symbol":"AIR","label":"Airbus SE","ink":"#FFFFFF",
            "apiKey":"tdkey0123456789abcdef0123456789ab"},"durationSec":15}])w"},
        {AddItemChoice::roundWorldClock,
         {},
         R"w([{"id":"","type":"round_world_clock","round":{"cities":[{"name":"Paris",
            "zone":"Europe/Paris"},{"name":"New York","zone":"America/New_York"},{"name":"Pékin",
            "zone":"Asia/Shanghai"}],"style":"analog","numerals":"all","dayNight":true,"seconds":true,
            "bg":"#13324A","ink":"#FFFFFF","accent":"#F4B331","perCity":5,"roundLayout":"scroll"},
            "durationSec":15}])w"},
        {AddItemChoice::roundDay,
         {},
         R"w([{"id":"","type":"round_day","round":{"fete":true,"ephemeride":false,"quote":true,"fact":true,
            "rotate":false,"theme":"cream"},"durationSec":20}])w"},
        {AddItemChoice::roundBirthdays, addOneBirthday,
         R"w([{"id":"","type":"round_birthdays","round":{"people":[{"name":"Lina","day":2,"month":3}],
            "message":"Toute l'équipe vous souhaite une belle journée","weekend":true,"nameStyle":"first",
            "yearStyle":"none","bg":"#EFE7FF"},"durationSec":15}])w"},
        {AddItemChoice::roundFinance,
         {},
         R"w([{"id":"","type":"round_finance","round":{"currencies":["USD","GBP","CHF"],"crypto":[],
            "ink":"#FFFFFF"},"durationSec":20}])w"},
        {AddItemChoice::roundHoroscope,
         {},
         R"w([{"id":"","type":"round_horoscope","round":{"theme":"dark","apiKey":"horokey0123456789"},
            "durationSec":36}])w"},
    };
    // Every choice is one row.
    QSet<int> covered;
    // A set of the choices, so a row listed twice does not make up for a missing one.
    for (const Kind& kind : ordinary + round)
        covered.insert(int(kind.choice));
    // One less than the number of choices, for road traffic. A choice added to the catalogue's
    // enumeration without a row here makes this check fail.
    EXPECT_EQ(covered.size(), addItemChoiceCount - 1);
    // Together with the count, shows that the one choice left out is the expected one and not
    // another.
    EXPECT_FALSE(covered.contains(int(AddItemChoice::traffic)));

    // No catalogue offers road traffic: its editor is reached by editing a
    // stored item only.
    const PlaylistItem traffic = PlaylistItem(PlaylistItem::Fields{.id = "t-1",
                                                                   .type = PlaylistItemType::traffic,
                                                                   .durationSec = 12,
                                                                   .trafficOriginPlaceId = "place-1",
                                                                   .trafficOriginLabel = "Boulangerie",
                                                                   .trafficDestinationPlaceId = "place-2",
                                                                   .trafficDestinationLabel = "Gare",
                                                                   .apiKey = searchtest::kKeys[0]});
    // The stored traffic item is the first of the programme, which is why run() gets its wire form
    // apart, to be put ahead of the added items. It is also reopened by editEachBack(), the only
    // place where its editor is tried.
    open(SavedPlaylist({.localId = "prog-1", .name = "Tout", .items = {traffic}}), player(QStringLiteral("Accueil")));
    run(ordinary, R"w([{"id":"","type":"traffic","durationSec":12,"trafficOriginPlaceId":"place-1",
        "trafficOriginLabel":"Boulangerie","trafficDestinationPlaceId":"place-2","trafficDestinationLabel":"Gare",
        "apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk"}])w");
    // run() returns early on a fatal failure without ending the test, so the round half is skipped
    // here by hand.
    if (HasFatalFailure())
        return;
    // No stored programme this time: the editor starts empty, and run() keeps its default of no
    // stored items. The second argument makes the player a round one.
    open(std::nullopt, player(QStringLiteral("Hall"), QStringLiteral("round")));
    // Checked before the first choice, since on an ordinary programme the round kinds would fail
    // one step later as missing from the catalogue.
    ASSERT_TRUE(editor->isRound());
    run(round);
}

}  // namespace
