// The programme editor's adding, editing and sending, against the fake
// platform and a fake player.

#include "screens/playlist_editor_fixture.h"

#include "screens/screen_factory.h"
#include "ui/icon_button.h"
#include "ui/progress_dialog.h"
#include "widgets/add_item_catalogue.h"
#include "widgets/batch_duration_dialog.h"
#include "widgets/photo_batch_tile.h"
#include "vorlane_tamblorin_app.h"
#include "widgets/playlist_item_tile.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QUuid>

using namespace editortest;

namespace {

// ---- Adding and editing ------------------------------------------------------

using EditorAddingTest = EditorFixture;

// Follows picked files through copying, batching, a move and the upload. Both pictures get the
// typed duration and a common group id, while the video between them gets neither.
TEST_F(EditorAddingTest, PickedMediaAreCopiedAndTwoPicturesMakeOneBatch)
{
    open();
    const QString first = makeFile(QStringLiteral("plage.jpg"), QByteArray("photo one"));
    // The upper-case endings here and on the second picture check that the type is recognised
    // regardless of case and that the copy gets a lower-case ending.
    const QString clip = makeFile(QStringLiteral("Clip.MOV"), QByteArray("a short video"));
    const QString second = makeFile(QStringLiteral("port.PNG"), QByteArray("photo two"));
    platform.filePicker().enqueuePaths({first, clip, second});

    QString dialogTitle;
    addThrough(AddItemChoice::media, QStringLiteral("Photos et vidéos"));
    // The items are added once the duration is confirmed, so this handler has to be in place
    // before the wait for three items.
    onDialog<BatchDurationDialog>([&](BatchDurationDialog* dialog) {
        dialogTitle = dialog->titleLabel()->text();
        dialog->field()->setText(QStringLiteral("7"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(waitUntil([&] { return editor->items().size() == 3; }));
    EXPECT_EQ(dialogTitle, QStringLiteral("Durée des photos"));
    ASSERT_EQ(platform.filePicker().fileRequests().size(), 1);
    EXPECT_TRUE(platform.filePicker().fileRequests().first().allowMultiple);
    EXPECT_EQ(platform.filePicker().fileRequests().first().type, PickFileType::Media);

    const QList<PlaylistItem> items = editor->items();
    const QList<QString> sources{first, clip, second};
    // Each copy lies in the media directory, is named after its item's id and has the same bytes
    // as its source. The order of the items follows the order of picking.
    for (int i = 0; i < 3; ++i) {
        const PlaylistItem& item = items.at(i);
        // Has to be an ASSERT, since the path is dereferenced on the next line.
        ASSERT_TRUE(item.localFilePath());
        const QFileInfo copy(*item.localFilePath());
        // Compares QDir objects and not strings, so two spellings of the same directory count as
        // equal.
        EXPECT_EQ(QDir(copy.absolutePath()), QDir(platform.mediaDir())) << i;
        EXPECT_EQ(copy.completeBaseName(), item.id()) << i;
        QFile source(sources.at(i)), copied(copy.filePath());
        ASSERT_TRUE(source.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
        EXPECT_EQ(copied.readAll(), source.readAll()) << i;
    }
    EXPECT_EQ(items.at(0).type(), PlaylistItemType::image);
    EXPECT_EQ(items.at(1).type(), PlaylistItemType::video);
    EXPECT_EQ(items.at(2).type(), PlaylistItemType::image);
    EXPECT_EQ(items.at(0).durationSec(), 7);
    EXPECT_EQ(items.at(2).durationSec(), 7);
    EXPECT_FALSE(items.at(1).durationSec());
    EXPECT_TRUE(items.at(0).batchGroupId());
    // The shared id is given although the video separates the pictures. It is what lets them fold
    // together after the move.
    EXPECT_EQ(items.at(0).batchGroupId(), items.at(2).batchGroupId());
    EXPECT_FALSE(items.at(1).batchGroupId());
    // The fallback is true, so a video with no entry in the map fails here just as a trimmed one
    // does.
    EXPECT_EQ(editor->trimVideo().value(items.at(1).id(), true), false);
    EXPECT_TRUE(QFileInfo(*items.at(1).localFilePath()).fileName().endsWith(QStringLiteral(".mov")));
    // The video stands between the two pictures: three rows.
    EXPECT_EQ(editor->rowViews().size(), 3);

    // Moved next to each other, the two pictures are one batch.
    QTest::mouseClick(editor->rowViews().at(2).up, Qt::LeftButton);
    // The second picture has passed the video, so the order is now plage, port, clip. That order
    // decides the numbers in the upload names below.
    ASSERT_EQ(editor->rowViews().size(), 2);
    ASSERT_TRUE(editor->rowViews().at(0).batchTile);
    EXPECT_EQ(editor->rowViews().at(0).batchTile->titleLabel()->text(), QStringLiteral("2 photos"));

    // Sent, the manifest names the files by their upload names.
    SnackBar* bar = SnackBar::current(window.get());
    if (bar)
        bar->dismiss();
    // This editor was opened without a player, so sending asks for one. The handler picks the row
    // of the player stored on the next line.
    onSheet([](BottomSheet* sheet) { clickRow(sheet, QStringLiteral("Accueil")); });
    storeDevices({player()});
    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return uploads().size() == 1; }));
    const FakeHttpServer::Request upload = uploads().first();
    Json manifest;
    QMap<QString, QByteArray> parts;
    // The request has one part holding the JSON manifest, and the others are collected as files
    // under their part names.
    for (const auto& part : upload.parts) {
        if (part.name == "manifest")
            manifest = Json::parse(part.data.toStdString());
        else
            parts.insert(QString::fromUtf8(part.name), part.data);
    }
    ASSERT_EQ(manifest["items"].size(), 3u);
    QStringList names;
    // An item without a file name gives an empty string, which shows up as a mismatch in the list
    // and does not throw.
    for (const auto& item : manifest["items"])
        names << QString::fromStdString(item.value("fileName", std::string()));
    // Numbers follow the list order and endings follow the copied files: the picture picked third
    // is now second and becomes media_1.png. The part names must equal these, since the manifest
    // refers to the files by them.
    EXPECT_EQ(names, (QStringList{"media_0.jpg", "media_1.png", "media_2.mov"}));
    EXPECT_EQ(parts.value(QStringLiteral("media_0.jpg")), QByteArray("photo one"));
    EXPECT_EQ(parts.value(QStringLiteral("media_1.png")), QByteArray("photo two"));
    EXPECT_EQ(parts.value(QStringLiteral("media_2.mov")), QByteArray("a short video"));
}

TEST_F(EditorAddingTest, DurationDialogReadsOnlyAWholeNumberFromOne)
{
    // Spaces around a number are ignored, so " 3 " gives 3. Zero, negative numbers, letters and an
    // empty field all fall back to 5 seconds.
    const QList<std::pair<QString, int>> cases{{"12", 12}, {" 3 ", 3}, {"0", 5}, {"-3", 5}, {"abc", 5}, {"", 5}};
    for (const auto& [typed, seconds] : cases)
        EXPECT_EQ(BatchDurationDialog::readSeconds(typed), seconds) << typed.toStdString();
}

// Dismissing the duration dialog does not cancel the addition: the picture arrives with the
// default 5 seconds. A single picture gets no group id, since there is nothing to batch it with.
TEST_F(EditorAddingTest, OnePictureDismissingTheDurationGivesFiveSecondsAndNoBatch)
{
    open();
    platform.filePicker().enqueuePaths({makeFile(QStringLiteral("seule.jpg"), QByteArray("x"))});
    addThrough(AddItemChoice::media, QStringLiteral("galerie"));
    onDialog<BatchDurationDialog>([](BatchDurationDialog* dialog) { dialog->reject(); });
    ASSERT_TRUE(waitUntil([&] { return editor->items().size() == 1; }));
    EXPECT_EQ(editor->items().first().durationSec(), 5);
    EXPECT_FALSE(editor->items().first().batchGroupId());
    EXPECT_EQ(editor->items().first().fit(), QStringLiteral("cover"));
    EXPECT_EQ(editor->items().first().transition(), QStringLiteral("fade"));
}

// Adding is all or nothing: the first file exists and could be copied, but the second one fails
// and neither may end up in the list.
TEST_F(EditorAddingTest, AFailedCopyIsShownAndAddsNothing)
{
    open();
    const QString good = makeFile(QStringLiteral("ok.mp4"), QByteArray("v"));
    // The second entry is built by hand because its file does not exist on disk, so the failure
    // comes from the copy and not from the picker.
    platform.filePicker().enqueueFiles({ScriptedFilePicker::pickedFileOf(good),
                                        PickedFile{files.filePath(QStringLiteral("absent.mp4")),
                                                   QStringLiteral("absent.mp4"), 0}});
    QString title, text;
    onDialog([&](MessageDialog* dialog) {
        title = dialog->titleLabel()->text();
        text = dialog->textLabel()->text();
        dialog->accept();
    });
    addThrough(AddItemChoice::media, QStringLiteral("Photos et vidéos"));
    ASSERT_TRUE(waitUntil([&] { return !title.isEmpty(); }));
    EXPECT_EQ(title, QStringLiteral("Échec de l'ajout"));
    EXPECT_FALSE(text.isEmpty());
    // Leaves time for a late addition of the good file, which would otherwise slip past the check
    // for an empty list.
    processEventsFor(100ms);
    EXPECT_TRUE(editor->items().isEmpty());
}

// A horoscope needs no input, so choosing it appends the item directly with 15 seconds and a fresh
// UUID.
TEST_F(EditorAddingTest, HoroscopeIsAddedAtOnce)
{
    open(programme({textItem(QStringLiteral("t1")), photo(QStringLiteral("p1"))}));
    addThrough(AddItemChoice::horoscope, QStringLiteral("horoscope"));
    ASSERT_TRUE(waitUntil([&] { return editor->items().size() == 3; }));
    const PlaylistItem added = editor->items().last();
    EXPECT_EQ(added.type(), PlaylistItemType::horoscope);
    EXPECT_EQ(added.durationSec(), 15);
    EXPECT_FALSE(QUuid::fromString(added.id()).isNull());
    // The pause proves two absences: no second item is added and no editor sheet opens afterwards.
    processEventsFor(100ms);
    EXPECT_EQ(editor->items().size(), 3);
    EXPECT_FALSE(visibleSheet());
}

// Replaces the text editor with a scripted one to look at what the screen does with results. New
// items are appended under an id the screen makes itself; an edited item keeps its id and its
// place.
TEST_F(EditorAddingTest, EditorsResultsAreAppendedWithFreshIdsAndEditsReplaceInPlace)
{
    QStringList initialIds;
    ItemEditorTable::setOpenerForTesting(
        ItemEditor::text,
        [&initialIds](QWidget*, std::optional<PlaylistItem> initial,
                      QString) -> QCoro::Task<std::optional<PlaylistItem>> {
            // Records how the editor was called: without an item when adding, with the existing
            // item when editing.
            initialIds << (initial ? initial->id() : QStringLiteral("none"));
            if (initial)
                co_return initial->copyWith({.durationSec = 42});
            // Returns the same id on each call on purpose. Two additions would then collide if the
            // screen kept the id it was given.
            co_return textItem(QStringLiteral("from-editor"));
        });
    open(programme({photo(QStringLiteral("p1"))}));
    for (int i = 0; i < 2; ++i) {
        addThrough(AddItemChoice::text, QStringLiteral("Texte"));
        ASSERT_TRUE(waitUntil([&] { return editor->items().size() == 2 + i; }));
    }
    const QStringList ids = idsOf(editor->items());
    EXPECT_NE(ids.at(1), QStringLiteral("from-editor"));
    EXPECT_NE(ids.at(1), ids.at(2));
    EXPECT_FALSE(QUuid::fromString(ids.at(2)).isNull());

    QTest::mouseClick(editor->rowViews().at(1).itemTile->editButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor->items().at(1).durationSec() == 42; }));
    EXPECT_EQ(idsOf(editor->items()), ids);
    // Two additions without an item, then one edit that was handed the item of row 1 under its new
    // id.
    EXPECT_EQ(initialIds, (QStringList{"none", "none", ids.at(1)}));
}

// ---- Sending -----------------------------------------------------------------

using EditorSendingTest = EditorFixture;

// Opening the editor for a player settles both shape and target: the editor is round from the
// start, and sending goes to that player directly.
TEST_F(EditorSendingTest, OpenedForARoundPlayerItIsRoundAndSendsWithoutAPicker)
{
    const Device hall = player(QStringLiteral("Hall"), QStringLiteral("round"));
    const QString picture = makeFile(QStringLiteral("p.jpg"), QByteArray("p"));
    open(std::nullopt, hall);
    EXPECT_TRUE(editor->isRound());
    EXPECT_FALSE(editor->overlayRow()->isVisible());
    EXPECT_TRUE(editor->roundNote()->isVisible());

    platform.filePicker().enqueuePaths({picture});
    addThrough(AddItemChoice::media, QStringLiteral("Photos"));
    onDialog<BatchDurationDialog>([](BatchDurationDialog* dialog) { dialog->accept(); });
    ASSERT_TRUE(waitUntil([&] { return editor->items().size() == 1; }));

    // No player is stored: a player picker would stay open and nothing would be sent.
    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    // A successful send closes the page. The pointer may already be null when the page has been
    // deleted, so that is tested before the stack is asked.
    ASSERT_TRUE(waitUntil([&] { return editor.isNull() || !stack->contains(editor); }));
    EXPECT_EQ(uploads().size(), 1);
    EXPECT_EQ(snackText(), QStringLiteral("Programme envoyé à « Hall »."));
    const QList<SavedPlaylist> stored = storedPlaylists();
    ASSERT_EQ(stored.size(), 1);
    // The shape taken from the player is stored with the programme, along with the player's id.
    EXPECT_TRUE(stored.first().roundScreen());
    EXPECT_EQ(stored.first().lastSentToDeviceId(), hall.id);
    EXPECT_EQ(stored.first().name(), QStringLiteral("Programme sans nom"));
}

TEST_F(EditorSendingTest, TheApplicationMakesTheEditorThatAPlayerScreenOpens)
{
    {
        // Constructing the application is what this case relies on for the factory to produce a
        // real editor. The page is declared after it and is therefore destroyed first, while the
        // application still exists.
        VorlaneTamblorinApp app;
        std::unique_ptr<QWidget> page(ScreenFactory::playlistEditor(std::nullopt, player("Hall", "round")));
        // The factory returns a plain QWidget, and the cast gives null if it made some other page.
        auto* made = qobject_cast<PlaylistEditorScreen*>(page.get());
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->isRound());
        EXPECT_TRUE(made->items().isEmpty());
    }
    // The factory is used through static calls and outlives the block, so it is reset before the
    // next test.
    ScreenFactory::reset();
    uitest::flushDeletes();
}

// The editor starts rectangular because nothing ties the programme to a round player. Choosing one
// in the picker turns the stored record round.
TEST_F(EditorSendingTest, ARectangularProgrammeSentToARoundPlayerIsStoredRound)
{
    const QString picture = makeFile(QStringLiteral("p.jpg"), QByteArray("p"));
    storeDevices({player(QStringLiteral("Salon")), player(QStringLiteral("Hall"), QStringLiteral("round"))});
    open(programme({photo(QStringLiteral("p1"), std::nullopt, picture)}));
    EXPECT_FALSE(editor->isRound());

    QStringList offered;
    // Notes the offered players before choosing, which shows that they are listed in the order
    // they were stored, whatever their shape.
    onSheet([&](BottomSheet* sheet) {
        for (ListRow* row : sheet->findChildren<ListRow*>())
            offered << row->title();
        clickRow(sheet, QStringLiteral("Hall"));
    });
    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor.isNull() || !stack->contains(editor); }));
    EXPECT_EQ(offered, (QStringList{"Salon", "Hall"}));
    const QList<SavedPlaylist> stored = storedPlaylists();
    ASSERT_EQ(stored.size(), 1);
    // The programme keeps the id it was opened with, so sending updates its record and does not
    // add another.
    EXPECT_EQ(stored.first().localId(), QStringLiteral("prog-1"));
    EXPECT_TRUE(stored.first().roundScreen());
    EXPECT_EQ(stored.first().lastSentToDeviceId(), QStringLiteral("dev-Hall"));
}

// Leaving the picker is a full cancel: the programme is not saved, nothing is uploaded and the
// page stays open and idle.
TEST_F(EditorSendingTest, DismissingThePlayerPickerStoresAndSendsNothing)
{
    storeDevices({player()});
    open(programme({textItem(QStringLiteral("t1"))}));
    onSheet([](BottomSheet* sheet) { sheet->reject(); });
    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    // A fixed pause again, as the test is about things that must not happen.
    processEventsFor(300ms);
    EXPECT_TRUE(storedPlaylists().isEmpty());
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_FALSE(editor->isSending());
    EXPECT_TRUE(stack->contains(editor));
}

// The editor is opened for a player, so the question that comes up is which faces to send to.
// Choosing both gives two uploads and one stored record.
TEST_F(EditorSendingTest, BothFacesOfADoubleSidedPlayerGetTheProgrammeAndTheVersionIsStored)
{
    makeDoubleSided();
    FakeHttpServer::Reply slow = FakeHttpServer::Reply::json(Json{{"status", "ok"}});
    // The delayed reply keeps the progress dialog on screen long enough to be looked at. With an
    // immediate answer it could be gone before the check below runs.
    slow.delay = 300ms;
    fakePlayer.setReply("POST", "/playlist", slow);
    const Device face = player(QStringLiteral("Vitrine"));
    const QString picture = makeFile(QStringLiteral("p.jpg"), QByteArray("p"));
    open(programme({photo(QStringLiteral("p1"), std::nullopt, picture), textItem(QStringLiteral("t1"))}), face);

    QString progressTitle;
    bool disabledWhileSending = false;
    onDialog([&](MessageDialog* dialog) {
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Écran double face"));
        // Set up before the row is clicked, because sending starts with that click. It fires once
        // a progress dialog is the active modal widget and records the state at that moment.
        uitest::when([] { return qobject_cast<ProgressDialog*>(QApplication::activeModalWidget()) != nullptr; },
                     [&] {
                         progressTitle =
                             qobject_cast<ProgressDialog*>(QApplication::activeModalWidget())->titleLabel()->text();
                         // While sending, the send, save and add buttons must be disabled together
                         // and the spinner shown. The result is kept in a flag because the page is
                         // gone by the time the test checks it.
                         disabledWhileSending = editor->isSending() && !editor->sendButton()->isEnabled() &&
                                                !editor->saveButton()->isEnabled() &&
                                                !editor->addButton()->isEnabled() && editor->sendSpinner()->isVisible();
                     });
        clickRow(dialog, QStringLiteral("Les 2 faces"));
    });
    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor.isNull() || !stack->contains(editor); }));

    const QList<FakeHttpServer::Request> sent = uploads();
    ASSERT_EQ(sent.size(), 2);
    // The faces are uploaded one after the other, A before B, each told apart by the query value.
    EXPECT_EQ(sent.at(0).queryValue(QStringLiteral("face")), QStringLiteral("A"));
    EXPECT_EQ(sent.at(1).queryValue(QStringLiteral("face")), QStringLiteral("B"));
    EXPECT_EQ(progressTitle, QStringLiteral("Envoi à « Vitrine »…"));
    EXPECT_TRUE(disabledWhileSending);
    Json manifest;
    for (const auto& part : sent.at(1).parts)
        if (part.name == "manifest")
            manifest = Json::parse(part.data.toStdString());
    const QList<SavedPlaylist> stored = storedPlaylists();
    ASSERT_EQ(stored.size(), 1);
    // The stored version is the one written in the manifest that was sent, here read from the
    // second upload, so the record can be matched with what the player holds.
    EXPECT_EQ(stored.first().lastSentVersion(), QString::fromStdString(manifest["version"].get<std::string>()));
    EXPECT_EQ(stored.first().lastSentToDeviceId(), face.id);
    // Being double-sided does not make a programme round; the record stays rectangular and keeps
    // its own theme.
    EXPECT_FALSE(stored.first().roundScreen());
    EXPECT_EQ(stored.first().theme(), QStringLiteral("blanc"));
    EXPECT_EQ(snackText(), QStringLiteral("Programme envoyé à « Vitrine »."));
}

// After an error answer the user gets a retry button, and closing the dialog returns to an open
// page that can send again.
TEST_F(EditorSendingTest, AFailedUploadOffersARetryAndKeepsThePageOpen)
{
    fakePlayer.setReply("POST", "/playlist", FakeHttpServer::Reply::json(Json{{"message", "Disque plein"}}, 500));
    const QString picture = makeFile(QStringLiteral("p.jpg"), QByteArray("p"));
    open(programme({photo(QStringLiteral("p1"), std::nullopt, picture)}), player());
    QString title;
    onDialog([&](MessageDialog* dialog) {
        title = dialog->titleLabel()->text();
        EXPECT_TRUE(dialog->button(QStringLiteral("Réessayer")));
        QTest::mouseClick(dialog->button(QStringLiteral("Fermer")), Qt::LeftButton);
    });
    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    // Waits for both signs, since the title is noted while the dialog is still open and the
    // sending state ends after it has closed.
    ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && !editor->isSending(); }));
    EXPECT_EQ(title, QStringLiteral("Échec de l'envoi"));
    EXPECT_TRUE(stack->contains(editor));
    EXPECT_TRUE(editor->sendButton()->isEnabled());
    const QList<SavedPlaylist> stored = storedPlaylists();
    // The programme is stored even though the upload failed, so the work is kept, but it carries
    // no sent version because the player did not accept it.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_FALSE(stored.first().lastSentVersion());
}

}  // namespace
