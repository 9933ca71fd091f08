/*
 * Stores programmes, opens the zone editor on a page stack with a fake player as its device, and
 * works it by mouse clicks on zone cards, sheet rows and the send button. open() must come first
 * in a test, because it builds the window and the editor that the other helpers search. A choice
 * runs from card to bottom sheet to row, and ends when the sheet is gone. A sending is judged by
 * the /playlist requests the player has recorded and by whether the page still exists.
 */
#include "screens/zone_editor_screen.h"
#include "services/local_store.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/card.h"
#include "ui/list_row.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/snack_bar.h"
#include "ui/ui_test_helpers.h"
#include "widgets/send_button.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Item ids are the programme's id plus an index: id "b" with 3 items gives b0, b1 and b2. Without
// a count the programme has no items, yet it can still be chosen for a zone.
SavedPlaylist programme(const QString& id, const QString& name, int items = 0)
{
    SavedPlaylist::Fields fields;
    fields.localId = id;
    fields.name = name;
    for (int i = 0; i < items; ++i) {
        PlaylistItem::TextArgs args;
        args.id = id + QString::number(i);
        args.durationSec = 5;
        args.text = QStringLiteral("Bonjour");
        fields.items << PlaylistItem::text(args);
    }
    return SavedPlaylist(fields);
}

// An id that no template has throws, so the test stops there instead of going on with some other
// template.
const ZoneTemplateOption& templateWithId(const QString& id)
{
    for (const ZoneTemplateOption& option : zoneTemplates())
        if (option.id == id)
            return option;
    throw std::logic_error("no template");
}

class ZoneEditorTest : public ::testing::Test {
protected:
    // The window is destroyed here, not left to the member destructors, so that deletions still
    // queued can run while the player and the platform exist.
    ~ZoneEditorTest() override
    {
        window.reset();
        uitest::flushDeletes();
    }

    void open(const QList<SavedPlaylist>& stored)
    {
        // Stored before the editor is built, because the editor loads the programmes itself once
        // opened.
        runTask(LocalStore().savePlaylists(stored));
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        stack->setRoot(new QWidget);
        Device device;
        device.id = QStringLiteral("dev-1");
        device.name = QStringLiteral("Hall");
        // Address and port lead to the fake player, so whatever the editor sends ends up in
        // player.requests().
        device.ip = FakePlayer::address();
        device.port = player.playerPort();
        editor = new ZoneEditorScreen(device);
        stack->push(editor);
        window->resize(800, 700);
        window->show();
        // Clicks have to wait for the end of loading: a sheet opened earlier could lack the stored
        // programmes.
        ASSERT_TRUE(waitUntil([&] { return editor && !editor->isLoading(); }));
    }

    // Looks at visibility, not existence: a closed sheet that is still a child of the window does
    // not count.
    BottomSheet* visibleSheet() const
    {
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    // Opens the zone's sheet and runs `action` on it.
    void onZoneSheet(int index, std::function<void(BottomSheet*)> action)
    {
        // The index is zero-based, in the order the cards are found: index 0 is the zone the sheet
        // calls "zone 1".
        const auto cards = editor->findChildren<Card*>(QStringLiteral("zoneCard"));
        ASSERT_LT(index, cards.size());
        QTest::mouseClick(cards.at(index), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return visibleSheet() != nullptr; }));
        // The action has to close the sheet, by choosing a row or rejecting it, or the next wait
        // fails.
        action(visibleSheet());
        ASSERT_TRUE(waitUntil([&] { return visibleSheet() == nullptr; }));
        // Removes what the action left for deletion, so that the next search finds only current
        // cards and sheets.
        uitest::flushDeletes();
    }

    // Takes the first row with exactly this title. If there is none, the sheet stays open and the
    // wait in onZoneSheet fails as well.
    void choose(int index, const QString& title)
    {
        onZoneSheet(index, [&](BottomSheet* sheet) {
            for (ListRow* row : sheet->findChildren<ListRow*>())
                if (row->title() == title) {
                    // The click closes the sheet, so the loop ends here and touches no further
                    // row.
                    QTest::mouseClick(row, Qt::LeftButton);
                    return;
                }
            ADD_FAILURE() << "no row " << title.toStdString();
        });
    }

    // Reads the labels on screen, not the editor's data. A replaced card still awaiting deletion
    // would be listed too, hence the flushDeletes() after each selectTemplate() in these tests.
    QStringList zoneTitles() const
    {
        QStringList titles;
        for (Card* card : editor->findChildren<Card*>(QStringLiteral("zoneCard")))
            titles << card->findChild<QLabel*>(QStringLiteral("zoneTitle"))->text();
        return titles;
    }

    TestPlatform platform;
    FakePlayer player;
    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
    // Becomes null when the page is deleted, which is how the tests notice that a successful
    // sending closed it.
    QPointer<ZoneEditorScreen> editor;
};

TEST_F(ZoneEditorTest, ZonesFollowTheTemplateAndTheSheet)
{
    // "b" is stored before "a", so sorting by id would show. The second programme has no name,
    // which brings out the "Programme sans nom" title.
    open({programme(QStringLiteral("b"), QStringLiteral("Soldes"), 3), programme(QStringLiteral("a"), QString())});
    EXPECT_EQ(editor->programmes().size(), 2);
    EXPECT_EQ(editor->programmes().first().localId(), QStringLiteral("b"));  // stored order
    EXPECT_EQ(editor->currentTemplate().id, QStringLiteral("single"));
    EXPECT_EQ(zoneTitles(), QStringList{QStringLiteral("Zone vide (écran noir)")});

    editor->selectTemplate(templateWithId(QStringLiteral("split_v2")));
    uitest::flushDeletes();
    QStringList subtitles;
    // The empty zone comes first, then the programmes in stored order. Rejecting the sheet leaves
    // the zone as it was.
    onZoneSheet(0, [&](BottomSheet* sheet) {
        for (ListRow* row : sheet->findChildren<ListRow*>())
            subtitles << row->title() + QStringLiteral(" / ") + row->subtitle();
        sheet->reject();
    });
    EXPECT_EQ(subtitles, (QStringList{QStringLiteral("Zone vide (écran noir) / "), QStringLiteral("Soldes / 3 élément(s)"),
                                      QStringLiteral("Programme sans nom / 0 élément(s)")}));
    choose(0, QStringLiteral("Soldes"));
    choose(1, QStringLiteral("Programme sans nom"));
    EXPECT_EQ(zoneTitles(), (QStringList{QStringLiteral("Soldes"), QStringLiteral("Programme sans nom")}));

    // Going from two zones to four keeps the choices by position: zones 0 and 1 hold their
    // programmes, zones 2 and 3 start empty.
    editor->selectTemplate(templateWithId(QStringLiteral("quad")));
    uitest::flushDeletes();
    EXPECT_EQ(zoneTitles(), (QStringList{QStringLiteral("Soldes"), QStringLiteral("Programme sans nom"),
                                         QStringLiteral("Zone vide (écran noir)"),
                                         QStringLiteral("Zone vide (écran noir)")}));
    // The empty row clears a zone already filled, and only that one: zone 1 keeps its programme.
    choose(0, QStringLiteral("Zone vide (écran noir)"));
    EXPECT_FALSE(editor->zones().at(0));
    EXPECT_TRUE(editor->zones().at(1));
}

TEST_F(ZoneEditorTest, WithoutProgrammesTheSheetStillOffersAnEmptyZone)
{
    open({});
    QStringList texts;
    int rows = 0;
    onZoneSheet(0, [&](BottomSheet* sheet) {
        rows = int(sheet->findChildren<ListRow*>().size());
        for (QLabel* label : sheet->findChildren<QLabel*>())
            texts << label->text();
        sheet->reject();
    });
    // The one row left is the empty zone; the hint about creating a programme is a label, not a
    // row.
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("Programme pour la zone 1")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Aucun programme enregistré pour l'instant. Créez-en un depuis l'onglet « Programmes ».")));
}

TEST_F(ZoneEditorTest, SendingTheLayoutClosesThePageAndStoresNothing)
{
    const SavedPlaylist soldes = programme(QStringLiteral("b"), QStringLiteral("Soldes"), 1);
    open({soldes});
    // The raw stored text, taken after open(), so that any write made by choosing or sending would
    // show in the comparison at the end.
    const QString before = platform.preferences().getString(LocalStore::playlistsKey).value_or(QString());
    editor->selectTemplate(templateWithId(QStringLiteral("split_h2")));
    uitest::flushDeletes();
    choose(1, QStringLiteral("Soldes"));
    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor.isNull(); }));
    // Only uploads count here; the player may have recorded other requests from the editor.
    QList<FakeHttpServer::Request> uploads;
    for (const auto& request : player.requests())
        if (request.path == QStringLiteral("/playlist"))
            uploads << request;
    ASSERT_EQ(uploads.size(), 1);
    // With the player's default info the upload names no face.
    EXPECT_FALSE(uploads.first().queryValue(QStringLiteral("face")));
    const Json zones = Json::parse(uploads.first().parts.at(0).data.toStdString())["zones"];
    EXPECT_EQ(zones["template"], "split_h2");
    // Only zone 1 was filled, but zone 0 is sent too, with an empty item list, so each programme
    // keeps its position.
    ASSERT_EQ(zones["programs"].size(), 2u);
    EXPECT_EQ(zones["programs"][0]["items"].size(), 0u);  // the empty zone: a black screen
    EXPECT_EQ(zones["programs"][1]["name"], "Soldes");
    // The message is looked up on the window, since the page that caused it is gone by now.
    SnackBar* bar = SnackBar::current(window.get());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), QStringLiteral("Écran divisé envoyé à « Hall »."));
    EXPECT_EQ(platform.preferences().getString(LocalStore::playlistsKey).value_or(QString()), before);
}

TEST_F(ZoneEditorTest, BothFacesOfADoubleSidedPlayerGetTheSameLayout)
{
    Json info = FakePlayer::defaultInfo();
    info["faceCount"] = 2;
    // Has to precede open(), so that the editor finds a player with two faces.
    player.setInfo(info);
    open({programme(QStringLiteral("b"), QStringLiteral("Soldes"), 1)});
    editor->selectTemplate(templateWithId(QStringLiteral("quad")));
    uitest::flushDeletes();
    choose(3, QStringLiteral("Soldes"));
    // Registered before the click on send, because the face question appears during the sending
    // and would otherwise stay unanswered.
    uitest::whenModal([](QWidget* modal) {
        for (ListRow* row : modal->findChildren<ListRow*>())
            if (row->title() == QStringLiteral("Les 2 faces"))
                QTest::mouseClick(row, Qt::LeftButton);
    });
    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor.isNull(); }));
    QList<FakeHttpServer::Request> uploads;
    for (const auto& request : player.requests())
        if (request.path == QStringLiteral("/playlist"))
            uploads << request;
    // One choice of both faces makes two uploads, A then B, whose first parts are byte for byte
    // the same.
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads[0].queryValue(QStringLiteral("face")), QStringLiteral("A"));
    EXPECT_EQ(uploads[1].queryValue(QStringLiteral("face")), QStringLiteral("B"));
    EXPECT_EQ(uploads[0].parts.at(0).data, uploads[1].parts.at(0).data);
    const Json zones = Json::parse(uploads[1].parts.at(0).data.toStdString())["zones"];
    EXPECT_EQ(zones["template"], "quad");
    ASSERT_EQ(zones["programs"].size(), 4u);
    EXPECT_EQ(zones["programs"][3]["name"], "Soldes");
}

TEST_F(ZoneEditorTest, AFailedSendingOnlyOffersToCloseAndKeepsTheLayout)
{
    open({programme(QStringLiteral("b"), QStringLiteral("Soldes"), 1)});
    player.setReply("POST", "/playlist", FakeHttpServer::Reply::json(Json{{"message", "Plus de place"}}, 507));
    choose(0, QStringLiteral("Soldes"));
    QStringList buttons;
    QString title;
    // Waits for the dialog with this very title, so another modal window is not taken for the
    // failure. It is set up before the click that leads to it.
    uitest::when(
        [] {
            auto* d = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            return d && d->titleLabel()->text() == QStringLiteral("Échec de l'envoi");
        },
        [&] {
            auto* d = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            title = d->titleLabel()->text();
            for (auto* b : d->findChildren<QAbstractButton*>())
                buttons << b->text();
            d->reject();
        },
        1000);
    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    // Both conditions are needed: the title proves that the dialog came, and isSending() that the
    // editor has finished with the attempt.
    ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && !editor->isSending(); }));
    // A single button: the dialog offers no retry. The page stays open with its choice, and the
    // send button works again for another attempt.
    EXPECT_EQ(buttons, QStringList{QStringLiteral("Fermer")});
    ASSERT_TRUE(editor);
    EXPECT_EQ(zoneTitles(), QStringList{QStringLiteral("Soldes")});
    EXPECT_TRUE(editor->sendButton()->isEnabled());
}

}  // namespace
