/*
 * Drives the programme editor screen through real clicks and key presses and checks what it shows,
 * what it holds in memory and what it writes to storage. A case opens the editor from a fixture,
 * with or without a stored programme, acts on its widgets and then reads back items, rows, snack
 * bar or stored playlists. Dialog and sheet handlers are installed before the click that leads to
 * them, because they give the answer the editor waits for. Table-driven cases that reopen the
 * editor pop the page and flush deferred deletes at the end of each round, so that the next editor
 * starts on a clean stack.
 */
#include "screens/playlist_editor_fixture.h"

#include "ui/app_bar.h"
#include "ui/elided_label.h"
#include "ui/icon_button.h"
#include "ui/switch_row.h"
#include "widgets/duration_field.h"
#include "widgets/overlay_settings_sheet.h"
#include "widgets/photo_batch_tile.h"
#include "widgets/playlist_item_tile.h"
#include "widgets/screen_type_schematic.h"

#include <QCheckBox>
#include <QLabel>
#include <QUuid>

using namespace editortest;

namespace {

using EditorPageTest = EditorFixture;

// Opens the editor with no programme at all and pins the starting state, first the model values
// and then the texts built from them. A changed default shows up here before it can disturb the
// other cases.
TEST_F(EditorPageTest, NewProgrammeStartsFromTheDefaults)
{
    open();
    // A new programme already has a valid UUID before its first save. Repeated saves rely on that
    // id staying the same to hit one record.
    EXPECT_FALSE(QUuid::fromString(editor->localId()).isNull());
    EXPECT_EQ(editor->nameField()->text(), QString());
    EXPECT_EQ(editor->nameField()->placeholderText(), QStringLiteral("Nom du programme"));
    EXPECT_TRUE(editor->loop());
    EXPECT_TRUE(editor->loopSwitch()->isChecked());
    // Compared by value with a default-built overlay, so a new field in ProgramOverlay takes part
    // as far as its equality operator covers it.
    EXPECT_EQ(editor->overlay(), ProgramOverlay{});
    EXPECT_EQ(editor->theme(), QStringLiteral("noir"));
    EXPECT_TRUE(editor->items().isEmpty());
    EXPECT_FALSE(editor->isRound());

    EXPECT_TRUE(editor->overlayRow()->isVisible());
    EXPECT_EQ(editor->overlayRow()->subtitle(), QStringLiteral("logo+heure désactivés, pas de bandeau"));
    EXPECT_EQ(editor->formatRow()->title(), QStringLiteral("Format de l'écran : rectangulaire"));
    EXPECT_EQ(editor->formatRow()->subtitle(), QStringLiteral("Paysage, portrait, bandeau… Touchez pour un écran rond"));
    EXPECT_EQ(editor->formatSchematic()->type(), ScreenType::landscape);
    EXPECT_FALSE(editor->roundNote()->isVisible());
    EXPECT_TRUE(editor->emptyView()->isVisible());
    // findChild returns the first label it meets, so the message has to stay the first QLabel
    // under the empty view. Just the opening sentence and its line break are fixed; the hint after
    // them may be reworded.
    EXPECT_TRUE(editor->emptyView()->findChild<QLabel*>()->text().startsWith(QStringLiteral("Ce programme est vide.\n")));
    EXPECT_EQ(editor->addButton()->accessibleName(), QStringLiteral("Ajouter un élément"));
    EXPECT_EQ(editor->sendButton()->text(), QStringLiteral("Envoyer à l'écran"));
    EXPECT_EQ(editor->saveButton()->accessibleName(), QStringLiteral("Enregistrer"));
}

// Runs a new programme and an existing one through two saves each. The name is trimmed for
// storage, and fields the editor has no input for here, such as the last player and version, must
// come through the save unchanged.
TEST_F(EditorPageTest, SavingStoresOneRecordUnderOneIdAndCarriesTheTheme)
{
    // The loop and theme values expected further down are not set here: they come from
    // programme(), which differs from the editor's defaults in both. That difference is what
    // proves the stored record was carried over and not rebuilt from defaults.
    SavedPlaylist given = programme({textItem(QStringLiteral("t1"))}).copyWith(
        {.lastSentToDeviceId = QStringLiteral("dev-9"), .lastSentVersion = QStringLiteral("v-9")});
    const QList<std::pair<std::optional<SavedPlaylist>, QString>> cases{
        {std::nullopt, QStringLiteral("   ")},
        {given, QStringLiteral("  Hall  ")},
    };
    for (const auto& [playlist, typed] : cases) {
        SCOPED_TRACE(typed.toStdString());
        // Starts each case from empty storage, otherwise the second case would find the record of
        // the first and the count of one would fail.
        platform.preferences().clear();
        open(playlist);
        editor->nameField()->setText(typed);
        // The second pass saves the same editor again. If a save made a new id or appended
        // blindly, two records would be stored instead of one.
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
            // Saving ends some time after the click, so the storage is read once isSaving has
            // dropped back to false.
            ASSERT_TRUE(waitUntil([&] { return !editor->isSaving(); }));
            EXPECT_EQ(snackText(), QStringLiteral("Programme enregistré."));
        }
        const QList<SavedPlaylist> stored = storedPlaylists();
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.first().localId(), editor->localId());
        EXPECT_EQ(editor->nameField()->text(), typed);  // the field keeps what was typed
        if (playlist) {
            EXPECT_EQ(stored.first().name(), QStringLiteral("Hall"));
            EXPECT_EQ(stored.first().theme(), QStringLiteral("blanc"));
            EXPECT_FALSE(stored.first().loop());
            EXPECT_EQ(stored.first().lastSentToDeviceId(), QStringLiteral("dev-9"));
            EXPECT_EQ(stored.first().lastSentVersion(), QStringLiteral("v-9"));
        } else {
            // Three typed spaces trim to nothing, and an empty name is replaced by this fallback
            // in the record, while the field still holds the three spaces.
            EXPECT_EQ(stored.first().name(), QStringLiteral("Programme sans nom"));
            EXPECT_EQ(stored.first().theme(), QStringLiteral("noir"));
            // A programme that was saved but not sent has no player id, as opposed to an empty
            // one.
            EXPECT_FALSE(stored.first().lastSentToDeviceId());
        }
        // Removes the page and runs its deferred deletion before the next open, so that two
        // editors do not live side by side on the stack.
        stack->popPage(editor);
        uitest::flushDeletes();
    }
}

// A write error must reach the user and leave the editor usable: the item is still there, the
// saving state has ended and the save button can be pressed again.
TEST_F(EditorPageTest, AFailedSaveIsShownAndTheEditorStaysAsItWas)
{
    open(programme({textItem(QStringLiteral("t1"))}));
    // Switched on after open, so that the failure hits the save and not the setup.
    platform.preferences().setFailWrites(true);
    QString title, text;
    // Copies the texts out before closing the dialog, since its labels cannot be relied on
    // afterwards. The filled title also serves as the sign that the dialog appeared.
    onDialog([&](MessageDialog* dialog) {
        title = dialog->titleLabel()->text();
        text = dialog->textLabel()->text();
        QTest::mouseClick(dialog->button(QStringLiteral("Fermer")), Qt::LeftButton);
    });
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !title.isEmpty(); }));
    EXPECT_EQ(title, QStringLiteral("Échec de l'enregistrement"));
    // The wording of the error detail is left open; it just must not be blank.
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(editor->isSaving());
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->items().size(), 1);
}

// With no items the send button stops at a hint. It neither opens the player picker nor saves the
// programme on the way.
TEST_F(EditorPageTest, SendingAnEmptyProgrammeOnlyAsksForAnItem)
{
    open();
    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    // Nothing is expected to happen, so there is no condition to wait for. The fixed pause gives a
    // wrongly opened sheet or a stray save the time to show up.
    processEventsFor(200ms);
    EXPECT_EQ(snackText(), QStringLiteral("Ajoutez au moins un élément avant d'envoyer."));
    EXPECT_EQ(visibleSheet(), nullptr);
    EXPECT_TRUE(storedPlaylists().isEmpty());
}

// Follows the overlay from the row to the sheet and back: the switch changes the sheet's own copy,
// and saving the sheet hands the result to the editor, which then renews the row's subtitle.
TEST_F(EditorPageTest, OverlayRowOpensTheSheetAndTakesItsOverlay)
{
    open(programme({textItem(QStringLiteral("t1"))}));
    onSheet([](BottomSheet* sheet) {
        auto* content = sheet->findChild<OverlaySettingsSheet*>();
        // Inside a handler a failed ASSERT leaves the lambda and not the test, so the test goes on
        // to the wait below, which then fails as well.
        ASSERT_TRUE(content);
        QTest::mouseClick(content->enabledSwitch(), Qt::LeftButton);
        QTest::mouseClick(content->saveButton(), Qt::LeftButton);
    });
    QTest::mouseClick(editor->overlayRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor->overlay().enabled; }));
    // One click on the switch is enough to get "heure" in the summary, because the clock is shown
    // by default once the overlay is enabled.
    EXPECT_EQ(editor->overlayRow()->subtitle(), QStringLiteral("pas de logo, heure, pas de bandeau"));
}

TEST_F(EditorPageTest, OverlaySummaryNamesEachPart)
{
    // The first row names logo and clock separately. The second shows that a disabled overlay
    // folds those two into one phrase while the news ticker is still reported on its own. The
    // third has the ticker enabled without a feed address, which counts as no ticker.
    const QList<std::pair<ProgramOverlay, QString>> cases{
        {ProgramOverlay{.enabled = true, .logoLocalPath = QStringLiteral("/tmp/logo.png"), .showClock = false},
         QStringLiteral("logo, pas d'heure, pas de bandeau")},
        {ProgramOverlay{.enabled = false, .newsTickerEnabled = true, .newsTickerFeedUrl = QStringLiteral("https://x/rss")},
         QStringLiteral("logo+heure désactivés, bandeau actu")},
        {ProgramOverlay{.enabled = true, .newsTickerEnabled = true}, QStringLiteral("pas de logo, heure, pas de bandeau")},
    };
    for (const auto& [overlay, text] : cases)
        EXPECT_EQ(PlaylistEditorScreen::overlaySubtitle(overlay), text);
}

// ---- Format ------------------------------------------------------------------

using EditorFormatTest = EditorFixture;

// Switches each programme to round and back. The message counts the unsuitable items, the items
// themselves stay in the list, and going back to rectangular gives no message.
TEST_F(EditorFormatTest, SwitchingToRoundCountsTheItemsThatDoNotFit)
{
    struct Case {
        QList<PlaylistItem> items;
        QString message;
    };
    // The first case has one unsuitable item out of two and takes the singular sentence; the
    // second has three out of five and takes the plural. In the third the photo and the round item
    // both fit, so the expected message is empty and no snack bar may appear.
    const QList<Case> cases{
        {{photo(QStringLiteral("p1")), textItem(QStringLiteral("t1"))},
         QStringLiteral("1 élément n'est pas adapté à l'écran rond : il est signalé en orange.")},
        {{textItem(QStringLiteral("t1")), photo(QStringLiteral("p1")), textItem(QStringLiteral("t2")),
          PlaylistItem::horoscope({.id = QStringLiteral("h1")}), video(QStringLiteral("v1"))},
         QStringLiteral("3 éléments ne sont pas adaptés à l'écran rond : ils sont signalés en orange.")},
        {{photo(QStringLiteral("p1")), roundItem(Json::object(), 15, QStringLiteral("r1"), QStringLiteral("round_qr"))},
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        open(programme(c.items));
        // Opens the format dialog and clicks the option with the given object name. The handler
        // also notes whether the dialog marks the current format, and that flag doubles as the
        // sign that the handler has run.
        const auto pick = [this](const QString& option) {
            bool checkOnCurrent = false;
            onDialog([&checkOnCurrent, option](MessageDialog* dialog) {
                EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Format de l'écran"));
                checkOnCurrent = dialog->findChild<QLabel*>(QStringLiteral("currentFormat")) != nullptr;
                QTest::mouseClick(dialog->findChild<ListRow*>(option), Qt::LeftButton);
            });
            QTest::mouseClick(editor->formatRow(), Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return checkOnCurrent; }));
            // The flag is set before the option is clicked, so this pause lets the dialog close
            // and the editor apply the choice before the caller checks it.
            processEventsFor(50ms);
        };
        pick(QStringLiteral("roundOption"));
        EXPECT_TRUE(editor->isRound());
        EXPECT_EQ(snackText(), c.message);
        EXPECT_FALSE(editor->overlayRow()->isVisible());
        EXPECT_TRUE(editor->roundNote()->isVisible());
        EXPECT_EQ(editor->formatRow()->title(), QStringLiteral("Format de l'écran : rond"));
        EXPECT_EQ(editor->items().size(), c.items.size());  // nothing is removed

        // The message of the first switch would still be up after the second one and spoil the
        // check for an empty snack bar. In the case without a message there is no bar, hence the
        // null test.
        if (SnackBar* bar = SnackBar::current(window.get()))
            bar->dismiss();
        pick(QStringLiteral("rectangularOption"));
        EXPECT_FALSE(editor->isRound());
        EXPECT_EQ(snackText(), QString());
        EXPECT_TRUE(editor->overlayRow()->isVisible());
        stack->popPage(editor);
        uitest::flushDeletes();
    }
}

// A programme opens round if it was stored round, or if the player it was last sent to is still
// stored and is round. The two sources are combined with "or", so a rectangular player does not
// undo a stored round flag.
TEST_F(EditorFormatTest, RoundIsDetectedFromTheLastPlayerOnlyWhenItIsRound)
{
    const Device round = player(QStringLiteral("Rond"), QStringLiteral("round"));
    const Device flat = player(QStringLiteral("Plat"), QStringLiteral("landscape"));
    struct Case {
        const char* name;
        QList<Device> stored;
        std::optional<QString> lastSent;
        bool storedRound;
        bool round;
    };
    // In "last player deleted" the id belongs to the round player, but just the flat one is
    // stored, so the lookup finds nothing and the editor stays rectangular. In "never sent" a
    // round player exists but the programme has no link to it, so it must not count.
    const QList<Case> cases{
        {"last player round", {flat, round}, round.id, false, true},
        {"last player rectangular", {flat, round}, flat.id, false, false},
        {"last player deleted", {flat}, round.id, false, false},
        {"never sent", {round}, std::nullopt, false, false},
        {"stored round, player rectangular", {flat}, flat.id, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeDevices(c.stored);
        const SavedPlaylist given = programme({photo(QStringLiteral("p1"))})
                                        .copyWith({.lastSentToDeviceId = c.lastSent, .roundScreen = c.storedRound});
        open(given);
        // A fixed pause, because the rectangular cases end in no visible change that could be
        // waited for.
        processEventsFor(150ms);
        EXPECT_EQ(editor->isRound(), c.round);
        EXPECT_EQ(editor->overlayRow()->isVisible(), !c.round);
        EXPECT_EQ(editor->roundNote()->isVisible(), c.round);
        // The detected shape also goes into the record the editor would save, so the programme
        // keeps it even if the player is deleted later.
        EXPECT_EQ(editor->buildSavedPlaylist().roundScreen(), c.round);
        stack->popPage(editor);
        uitest::flushDeletes();
    }
}

// ---- Rows and moves ----------------------------------------------------------

using EditorRowsTest = EditorFixture;

// What the rows show, one text per row: "batch:<label>" or the item's id.
QStringList shownRows(const PlaylistEditorScreen* editor)
{
    QStringList rows;
    // A row view has either a batch tile or an item tile set, and the batch pointer decides which
    // one is read.
    for (const auto& view : editor->rowViews()) {
        if (view.batchTile)
            rows << QStringLiteral("batch:") + view.batchTile->titleLabel()->text();
        else
            rows << view.itemTile->item().id();
    }
    return rows;
}

// Rows are built from neighbours: pictures join when they share a group and stand next to each
// other. The same group id elsewhere in the list makes a row of its own.
TEST_F(EditorRowsTest, BatchesAreRunsOfTwoOrMorePicturesOfOneGroup)
{
    const QString g1 = QStringLiteral("g1"), g2 = QStringLiteral("g2"), g3 = QStringLiteral("g3");
    // Eleven items give seven rows. a1 to a3 fold into one batch; b1 has no neighbour of g2 and
    // stays single; c1 and c2 fold; d1 shares g1 with the first batch but stands apart from it, so
    // it stays single; e1 and e2 fold although b1 used g2 earlier.
    open(programme({photo(QStringLiteral("a1"), g1), photo(QStringLiteral("a2"), g1), photo(QStringLiteral("a3"), g1),
                    textItem(QStringLiteral("t1")), photo(QStringLiteral("b1"), g2), video(QStringLiteral("v1")),
                    photo(QStringLiteral("c1"), g3), photo(QStringLiteral("c2"), g3), photo(QStringLiteral("d1"), g1),
                    photo(QStringLiteral("e1"), g2), photo(QStringLiteral("e2"), g2)}));
    EXPECT_EQ(shownRows(editor), (QStringList{QStringLiteral("batch:3 photos"), QStringLiteral("t1"),
                                              QStringLiteral("b1"), QStringLiteral("v1"),
                                              QStringLiteral("batch:2 photos"), QStringLiteral("d1"),
                                              QStringLiteral("batch:2 photos")}));
    const auto views = editor->rowViews();
    EXPECT_EQ(views.first().batchTile->summaryLabel()->text(), QStringLiteral("5 s chacune"));
    EXPECT_EQ(views.first().up->accessibleName(), QStringLiteral("Monter d’un cran"));
    EXPECT_EQ(views.first().move->accessibleName(), QStringLiteral("Déplacer"));
    EXPECT_EQ(views.first().down->accessibleName(), QStringLiteral("Descendre d’un cran"));
    for (int i = 0; i < views.size(); ++i) {
        // The step buttons stop at the ends: with seven rows, row 0 cannot go up and row 6 cannot
        // go down. The limits count rows and not items.
        EXPECT_EQ(views.at(i).up->isEnabled(), i > 0) << i;
        EXPECT_TRUE(views.at(i).move->isEnabled()) << i;
        EXPECT_EQ(views.at(i).down->isEnabled(), i < views.size() - 1) << i;
    }

    // Unfolded, a batch shows one tile per picture, bound to its list position.
    QTest::mouseClick(views.at(4).batchTile->toggleButton(), Qt::LeftButton);
    // The unfolded state is kept by group id, not by row number.
    EXPECT_TRUE(editor->expandedBatches().contains(g3));
    // The row views are asked for again after the click, so the check reads the current rows and
    // not the list taken before it.
    const auto pictures = editor->rowViews().at(4).batchTile->tiles();
    ASSERT_EQ(pictures.size(), 2);
    // c2 is the second picture of its batch but the eighth item of the programme, so its tile
    // carries index 7. Edits made on the tile need the list position, not the one inside the
    // batch.
    EXPECT_EQ(pictures.at(1)->index(), 7);
}

// With one row there is no other place to go, so the picker button is disabled along with both
// step buttons.
TEST_F(EditorRowsTest, ASingleRowCannotMove)
{
    open(programme({textItem(QStringLiteral("t1"))}));
    const auto view = editor->rowViews().value(0);
    ASSERT_TRUE(view.itemTile);
    EXPECT_FALSE(view.up->isEnabled());
    EXPECT_FALSE(view.move->isEnabled());
    EXPECT_FALSE(view.down->isEnabled());
}

// A step moves a row past its whole neighbour. A batch travels as one block and is not split by an
// item passing it.
TEST_F(EditorRowsTest, OneStepMovesSwapWholeRows)
{
    const QString g = QStringLiteral("g");
    const QList<PlaylistItem> items{photo(QStringLiteral("p1"), g), photo(QStringLiteral("p2"), g),
                                    photo(QStringLiteral("p3"), g), textItem(QStringLiteral("t1")),
                                    textItem(QStringLiteral("t2"))};
    struct Case {
        int row;
        bool down;
        QStringList ids;
    };
    // The five items form three rows: the batch, t1 and t2. Moving row 0 down and moving row 1 up
    // are the same swap, which puts t1 before p1, p2 and p3; the last two cases likewise swap t1
    // and t2 from either side.
    const QList<Case> cases{
        {0, true, {"t1", "p1", "p2", "p3", "t2"}},
        {1, false, {"t1", "p1", "p2", "p3", "t2"}},
        {2, false, {"p1", "p2", "p3", "t2", "t1"}},
        {1, true, {"p1", "p2", "p3", "t2", "t1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        open(programme(items));
        const auto view = editor->rowViews().at(c.row);
        QTest::mouseClick(c.down ? view.down : view.up, Qt::LeftButton);
        // Read straight after the click without waiting, so a step move has to take effect
        // synchronously.
        EXPECT_EQ(idsOf(editor->items()), c.ids);
        stack->popPage(editor);
        uitest::flushDeletes();
    }
}

TEST_F(EditorRowsTest, ThePositionPickerPutsTheRowWhereItSays)
{
    const QList<PlaylistItem> items{textItem(QStringLiteral("t1")), textItem(QStringLiteral("t2")),
                                    textItem(QStringLiteral("t3")), textItem(QStringLiteral("t4")),
                                    textItem(QStringLiteral("t5"))};
    // The row being moved is t3, at position 2. The number is the position it ends up at: choosing
    // 3 gives t1, t2, t4, t3, t5, with t3 at index 3 once it has been taken out and put back.
    const QList<std::pair<int, QStringList>> cases{
        {4, {"t1", "t2", "t4", "t5", "t3"}},
        {0, {"t3", "t1", "t2", "t4", "t5"}},
        {3, {"t1", "t2", "t4", "t3", "t5"}},
    };
    for (const auto& [chosen, ids] : cases) {
        SCOPED_TRACE(chosen);
        open(programme(items));
        QStringList hints;
        QString heading;
        std::vector<bool> enabled;
        // Gathers heading, hints and enabled states before the click, because choosing a line ends
        // the sheet.
        onSheet([&, chosen = chosen](BottomSheet* sheet) {
            const auto labels = sheet->findChildren<QLabel*>();
            heading = labels.isEmpty() ? QString() : labels.first()->text();
            QList<ListRow*> lines;
            // Asks for the lines by object name, so that other list rows in the sheet would not
            // shift the numbering used by the click.
            for (ListRow* line : sheet->findChildren<ListRow*>(QStringLiteral("placeLine")))
                lines << line;
            for (ListRow* line : lines) {
                hints << line->findChild<QLabel*>(QStringLiteral("placeHint"))->text();
                enabled.push_back(line->isEnabled());
            }
            ASSERT_EQ(lines.size(), 5);
            EXPECT_EQ(lines.at(0)->findChild<ElidedLabel*>()->text(), PlaylistItemTile::titleOf(textItem("t1")));
            QTest::mouseClick(lines.at(chosen), Qt::LeftButton);
        });
        QTest::mouseClick(editor->rowViews().at(2).move, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return idsOf(editor->items()) == ids; }));
        EXPECT_EQ(heading, QStringLiteral("Déplacer « ") + PlaylistItemTile::titleOf(textItem("t3")) +
                               QStringLiteral(" »"));
        // The arrow shows which way the row would travel, up for places before it and down for
        // places after it. Its own place is labelled "ici" and disabled, so a move to where it
        // already stands cannot be chosen.
        EXPECT_EQ(hints, (QStringList{"mettre ici ↑", "mettre ici ↑", "ici", "mettre ici ↓", "mettre ici ↓"}));
        EXPECT_EQ(enabled, (std::vector<bool>{true, true, false, true, true}));
        stack->popPage(editor);
        uitest::flushDeletes();
    }
}

// One click on the batch removes p1 to p3 together, and the two texts around them remain as
// separate rows.
TEST_F(EditorRowsTest, DeletingABatchRemovesAllItsPicturesAtOnce)
{
    const QString g = QStringLiteral("g");
    open(programme({textItem(QStringLiteral("t0")), photo(QStringLiteral("p1"), g), photo(QStringLiteral("p2"), g),
                    photo(QStringLiteral("p3"), g), textItem(QStringLiteral("t1"))}));
    const auto batch = editor->rowViews().at(1).batchTile;
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->deleteButton()->accessibleName(), QStringLiteral("Supprimer tout le lot"));
    QTest::mouseClick(batch->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(idsOf(editor->items()), (QStringList{"t0", "t1"}));
    EXPECT_EQ(shownRows(editor), (QStringList{"t0", "t1"}));
    // The removed tile is deleted later through the event loop, so pending deletes are run before
    // counting. Without this the old tile could still be found under the list view.
    uitest::flushDeletes();
    EXPECT_EQ(editor->listView()->findChildren<PhotoBatchTile*>().size(), 0);
}

// Moving p3 up past t1 gives p1, p2, p3, t1. Its group id was kept while it stood alone, so it
// folds back into the batch and three rows become two.
TEST_F(EditorRowsTest, ALonePictureOfABatchIsAnOrdinaryRowUntilItJoinsItsBatchAgain)
{
    const QString g = QStringLiteral("g");
    open(programme({photo(QStringLiteral("p1"), g), photo(QStringLiteral("p2"), g), textItem(QStringLiteral("t1")),
                    photo(QStringLiteral("p3"), g)}));
    EXPECT_EQ(shownRows(editor), (QStringList{"batch:2 photos", "t1", "p3"}));
    QTest::mouseClick(editor->rowViews().at(2).up, Qt::LeftButton);
    EXPECT_EQ(shownRows(editor), (QStringList{"batch:3 photos", "t1"}));
}

// The trim box and the stored duration move together: ticked means a number of seconds, unticked
// means no duration, which plays the video whole.
TEST_F(EditorRowsTest, TrimmingAVideoSetsTenSecondsAndClearingItPlaysItWhole)
{
    // On opening, the trim state is derived from the duration: v1 has none and starts unticked, v2
    // has 30 and starts ticked.
    open(programme({video(QStringLiteral("v1")), video(QStringLiteral("v2"), 30)}));
    EXPECT_EQ(editor->trimVideo().value(QStringLiteral("v1")), false);
    EXPECT_EQ(editor->trimVideo().value(QStringLiteral("v2")), true);

    PlaylistItemTile* tile = editor->rowViews().at(0).itemTile;
    ASSERT_TRUE(tile && tile->isVideoTile());
    QTest::mouseClick(tile->foldButton(), Qt::LeftButton);
    // Ticking a second time gives 10 again, so the default is set anew each time the box is
    // ticked.
    const QList<std::pair<bool, std::optional<qint64>>> steps{{true, 10}, {false, std::nullopt}, {true, 10}};
    for (const auto& [on, seconds] : steps) {
        tile->trimBox()->click();
        EXPECT_EQ(editor->trimVideo().value(QStringLiteral("v1")), on);
        EXPECT_EQ(editor->items().at(0).durationSec(), seconds);
        // The tile must be updated in place. If a change rebuilt the row, the pointer held here
        // would refer to a tile on its way out.
        EXPECT_EQ(editor->rowViews().at(0).itemTile, tile);
    }
    EXPECT_EQ(PlaylistItemTile::videoSummary(editor->items().at(0), true), tile->subtitleLabel()->text());

    QTest::mouseClick(tile->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(idsOf(editor->items()), QStringList{"v2"});
    // The trim state is kept in a map beside the items, so deleting an item has to remove its
    // entry there too.
    EXPECT_FALSE(editor->trimVideo().contains(QStringLiteral("v1")));
}

// The list changes on each valid keystroke, and a rebuilt row would drop the focus and the
// half-typed text. The same tile and field therefore have to survive each step.
TEST_F(EditorRowsTest, TypingADurationKeepsTheFieldAndItsFocusWhileTheListChanges)
{
    open(programme({textItem(QStringLiteral("t1")), textItem(QStringLiteral("t2"))}));
    PlaylistItemTile* tile = editor->rowViews().at(1).itemTile;
    DurationField* field = tile->durationField();
    ASSERT_TRUE(field);
    field->setFocus();
    // With the old text selected, the first key replaces it, which is why typing 2 leaves "2" and
    // not the old number with a 2 added.
    field->selectAll();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    struct Step {
        const char* keys;
        QString text;
        qint64 seconds;
    };
    // Empty, zero and letters leave the duration as it was.
    const QList<Step> steps{{"2", "2", 2},   {"5", "25", 25},   {"\b", "2", 2},
                            {"\b", "", 2}, {"0", "0", 2},     {"x", "0x", 2}};
    // The steps build on one another. After 2 and 5 the field reads 25, two backspaces empty it
    // while the item stays at 2, and then 0 and x are shown in the field but do not reach the
    // item.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        for (const char* key = step.keys; *key; ++key) {
            if (*key == '\b')
                QTest::keyClick(field, Qt::Key_Backspace);
            else
                QTest::keyClicks(field, QString(QLatin1Char(*key)));
        }
        EXPECT_EQ(editor->items().at(1).durationSec(), step.seconds);
        EXPECT_EQ(editor->rowViews().at(1).itemTile, tile);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->text(), step.text);
    }
    // A move of the row keeps the tile and the typing too.
    QTest::keyClick(field, Qt::Key_Backspace);
    // The field held "0x"; the backspace leaves "0" and this key makes it "07", which is read as
    // 7.
    QTest::keyClicks(field, QStringLiteral("7"));
    editor->rowViews().at(1).up->click();
    EXPECT_EQ(idsOf(editor->items()), (QStringList{"t2", "t1"}));
    EXPECT_EQ(editor->rowViews().at(0).itemTile, tile);
    EXPECT_EQ(editor->items().at(0).durationSec(), 7);
}

}  // namespace
