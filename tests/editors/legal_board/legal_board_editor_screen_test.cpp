// The legal board editor on real widgets: its frame (tabs, saving, leaving),
// the rubrics tab with its dialog, and the documents tab with its dialog and
// the stored copies of the deposited files.

#include "legal_board_fixture.h"

#include "ui/lazy_row_list.h"

#include "models/legal_palette.h"
#include "ui/app_bar.h"
#include "ui/card.h"
#include "ui/choice_chip.h"
#include "ui/icon_button.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QUuid>

using namespace legaltest;

namespace {

// Gives the names in stored order, straight from the board. The reordering tests depend on that:
// shownRubricNames() reads the widgets, so comparing both tells a wrong list apart from a wrong
// display.
QStringList rubricNames(const LegalBoardConfig& board)
{
    QStringList names;
    for (const LegalRubric& r : board.rubrics)
        names << r.name;
    return names;
}

// The names of the lines shown, top to bottom.
QStringList shownRubricNames(const LegalBoardEditorScreen* screen)
{
    // The lines in view are made over a few turns of the event loop.
    const LazyRowList* list = screen->rubricsTab()->list();
    // While the list is still making its lines, a lookup would find only part of them. A timeout
    // is recorded as a failure, but the function goes on and returns what is visible, since a
    // gtest ASSERT cannot leave a function that returns a value.
    EXPECT_TRUE(waitUntil([list] { return !list->isMaking(); }));
    QList<Card*> rows = visible<Card>(screen->rubricsTab(), QStringLiteral("rubricRow"));
    const QWidget* tab = screen->rubricsTab();
    // The order in which the cards are found is not relied on; their vertical position is. Each
    // origin is mapped to the tab first, because y() alone is relative to the direct parent and
    // would not compare between cards nested in different containers.
    std::stable_sort(rows.begin(), rows.end(),
                     [tab](Card* a, Card* b) { return a->mapTo(tab, QPoint()).y() < b->mapTo(tab, QPoint()).y(); });
    QStringList names;
    // as_const keeps the range loop from detaching the implicitly shared QList, which would copy
    // it.
    for (Card* row : std::as_const(rows))
        names << row->accessibleName();
    return names;
}

// Finds a visible line by its accessible name, which carries the rubric's name. It returns null
// when no line matches, so callers either wait on it or use it only once the line is known to be
// shown. Fetch it again after a change to the board, since lines can be made anew.
QWidget* rowOf(const LegalBoardEditorScreen* screen, const QString& name)
{
    for (Card* row : visible<Card>(screen->rubricsTab(), QStringLiteral("rubricRow"))) {
        if (row->accessibleName() == name)
            return row;
    }
    return nullptr;
}

// B narrows the search to one button class and defaults to any QAbstractButton. A missing button
// is recorded with its text so the log names it, yet null is still returned: the caller's next use
// of the pointer is not protected.
template <typename B = QAbstractButton>
B* buttonIn(const QWidget* root, const QString& text)
{
    B* found = uitest::buttonWithText<B>(root, text);
    EXPECT_TRUE(found) << text.toStdString();
    return found;
}

// A line without a summary label gives an empty string, so a comparison with the expected summary
// fails normally instead of dereferencing null.
QString summaryOf(const QWidget* row)
{
    auto* label = row->findChild<QLabel*>(QStringLiteral("summary"));
    return label ? label->text() : QString();
}

// The state chips shown, document title -> chip text.
QMap<QString, QString> shownStates(const LegalBoardEditorScreen* screen)
{
    // The map is keyed by title, so two visible documents with the same title would collapse into
    // one entry; the tests give theirs distinct titles. Only rows in view count, so a document in
    // a closed folder does not appear.
    QMap<QString, QString> states;
    for (Card* row : visible<Card>(screen->documentsTab(), QStringLiteral("documentRow"))) {
        auto* chip = row->findChild<QLabel*>(QStringLiteral("stateChip"));
        states.insert(row->accessibleName(), chip ? chip->text() : QString());
    }
    return states;
}

}  // namespace

// ---- Frame -------------------------------------------------------------------

TEST_F(LegalEditorFixture, ANewBoardOpensOnItsSixRubricsAndAsksBeforeLeaving)
{
    open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->appBar()->title(), QStringLiteral("Affichage légal"));
    QStringList tabs;
    for (int i = 0; i < screen->tabs()->count(); ++i)
        tabs << screen->tabs()->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Rubriques", "Documents", "Mise en page", "Réglages"}));
    EXPECT_EQ(screen->tabs()->currentIndex(), 0);
    const QStringList defaults{"État civil",         "Urbanisme", "Marchés publics", "Arrêtés et délibérations",
                               "Enquêtes publiques", "Avis divers"};
    EXPECT_EQ(shownRubricNames(screen), defaults);
    // A board opened without a stored item counts as modified from the start, before any edit.
    // That is why going back just below raises the question.
    EXPECT_TRUE(screen->isDirty());

    QString title;
    QString text;
    // The reply is set up before back(), so that it is ready when the question appears. The title
    // and text are captured from the dialog and checked afterwards, once a non-empty title shows
    // that the question came up and noModal() that it is gone.
    answer(QStringLiteral("Rester"), &title, &text);
    stack->back();
    ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && noModal(); }));
    EXPECT_EQ(title, QStringLiteral("Quitter sans enregistrer ?"));
    EXPECT_EQ(text, QStringLiteral("Les modifications de l'Affichage légal seront perdues."));
    EXPECT_FALSE(closed());
    // Staying must leave the very same screen on top of the stack, not a new one in its place.
    EXPECT_EQ(stack->top(), screen.data());

    answer(QStringLiteral("Quitter"));
    stack->back();
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    // Leaving without saving still reports an outcome, but one with no item. That is how the
    // caller tells "abandoned" from "saved".
    EXPECT_FALSE(outcome->item.has_value());
}

// Three passes: going back from an unmodified stored board closes with no question, saving it
// gives back the same item, and saving a new board creates an identifier.
TEST_F(LegalEditorFixture, AnUntouchedBoardLeavesAtOnceAndSavingKeepsItsIdentifier)
{
    const PlaylistItem stored = LegalBoardConfig::withDefaults().toItem(QStringLiteral("board-1"));
    open(stored);
    EXPECT_FALSE(screen->isDirty());
    stack->back();
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    EXPECT_TRUE(noModal());
    EXPECT_FALSE(outcome->item.has_value());

    open(stored);
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    ASSERT_TRUE(outcome->item);
    EXPECT_EQ(outcome->item->id(), QStringLiteral("board-1"));
    // Comparing the dumps covers the whole item at once: a key added, lost or altered by loading
    // and saving an untouched board makes this fail.
    EXPECT_EQ(outcome->item->toJson().dump(), stored.toJson().dump());

    open();
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    ASSERT_TRUE(outcome->item);
    // QUuid::fromString() gives a null UUID for text it cannot parse, so this proves that the new
    // identifier is a well-formed UUID without knowing its value.
    EXPECT_FALSE(QUuid::fromString(outcome->item->id()).isNull());
    EXPECT_EQ(LegalBoardConfig::fromItem(*outcome->item).rubrics.size(), 6);
}

// Each row opens a fresh screen, sets the ticker to a feed, fills both fields and saves. An empty
// message means that the save must go through; otherwise the screen must stay open, still
// modified, with that message shown.
TEST_F(LegalEditorFixture, SavingChecksTheFeedAddressThenTheWeatherCity)
{
    struct Row {
        const char* feed;
        bool weather;
        const char* city;
        QString message;  // empty: it saves
    };
    const QString feedMessage = QStringLiteral("L'adresse du flux d'actualités doit commencer par https://");
    const QString weatherMessage = QStringLiteral("Indiquez la ville pour la météo, ou coupez la météo.");
    const Row rows[] = {
        {"", false, "", {}},
        {"http://mairie.example/rss", false, "", {}},
        {"mairie.example/rss", false, "", feedMessage},
        {"", true, "   ", weatherMessage},
        {"", false, "", {}},
        {"flux", true, "", feedMessage},
    };
    for (const Row& row : rows) {
        // Adds the row's inputs to each failure message inside the loop, as the assertions below
        // are the same for all rows.
        SCOPED_TRACE(std::string(row.feed) + " / " + row.city);
        open();
        // Goes through changed() to set the mode and the weather switch on the board itself; the
        // two texts are then typed into their fields, as a user would leave them just before
        // saving.
        screen->changed([&row](LegalBoardConfig& b) {
            b.tickerMode = QStringLiteral("rss");
            b.weatherEnabled = row.weather;
        });
        screen->feedField()->setText(QString::fromUtf8(row.feed));
        screen->weatherCityField()->setText(QString::fromUtf8(row.city));
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        if (row.message.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return closed(); }));
            EXPECT_TRUE(outcome->item);
            continue;
        }
        EXPECT_EQ(snackText(), row.message);
        EXPECT_FALSE(closed());
        EXPECT_TRUE(screen->isDirty());
        // Turning the ticker and the weather off lets the save through without correcting either
        // text: the checks apply only to a feature in use. It also closes the screen before the
        // next row opens its own.
        screen->changed([](LegalBoardConfig& b) { b.tickerMode = QStringLiteral("none"); b.weatherEnabled = false; });
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return closed(); }));
    }
}

// Loads an item written out as raw JSON, saves it unedited and compares the result with the input,
// so a renamed or dropped key shows up even if reading and writing agree with each other.
TEST_F(LegalEditorFixture, TheSavedItemCarriesTheBoardInItsWireFormKeyForKey)
{
    const Json extra = Json::parse(R"({
        "legal": {
            "communeName": "Bouillargues", "subtitle": "Affichage légal", "logoFileName": "legal_logo_1.png",
            "showClock": true, "ticker": {"mode": "none"}, "background": {"color": "#163049"},
            "inactivitySec": 90, "emailEnabled": true, "expiry": "auto", "idleSwitchMin": 0, "idleLoop": false,
            "idleMessage": "Touchez ici pour accéder au contenu souhaité",
            "rubrics": [{"id": "r1", "name": "Urbanisme", "picto": "maison", "iconBg": "color", "color": "#2F9E62",
                         "defaultDuration": "2m"}],
            "documents": [{"id": "d1", "rubricId": "r1", "title": "Permis", "publishedAt": "2026-03-01T08:00",
                           "lastDay": "2026-04-30", "fileName": "legal_doc_1.pdf", "kind": "pdf", "sizeBytes": 2048}]
        },
        "_legalFiles": {"legal_logo_1.png": "/m/legal_logo_1.png", "legal_doc_1.pdf": "/m/legal_doc_1.pdf",
                        "legal_doc_old.pdf": "/m/legal_doc_old.pdf"}
    })");
    // The item is of the unknown type with its real type kept in rawType and its content in extra.
    // Saving must preserve that form, which the checks on rawType and on the absent duration
    // confirm below.
    const PlaylistItem stored({.id = QStringLiteral("board-7"), .type = PlaylistItemType::unknown,
                               .rawType = QStringLiteral("legal_board"), .extra = extra});
    open(stored);
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    ASSERT_TRUE(outcome->item);
    Json expected = extra;
    // The logo and the one document account for the first two file entries. Nothing in the board
    // names the third, so the saved file list must leave it out while the rest stays identical.
    expected["_legalFiles"].erase("legal_doc_old.pdf");  // a file nothing uses any more is not listed
    EXPECT_EQ(outcome->item->extra().dump(), expected.dump());
    EXPECT_EQ(outcome->item->rawType(), QStringLiteral("legal_board"));
    EXPECT_FALSE(outcome->item->durationSec().has_value());
}

// ---- Rubrics ------------------------------------------------------------------

TEST_F(LegalEditorFixture, RubricsAreAddedNestedReorderedAndPruned)
{
    open();
    // A new rubric: the name proposes a pictogram and its colour.
    bool checked = false;
    // The handler is registered before the click that opens the dialog. It drives the dialog from
    // inside and ends by confirming it, so what follows the click can wait for the board to
    // change.
    onDialog<LegalRubricDialog>([&](LegalRubricDialog* dialog) {
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Nouvelle rubrique"));
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Créer la rubrique"));
        EXPECT_EQ(dialog->picto(), QStringLiteral("megaphone"));
        EXPECT_EQ(dialog->focusWidget(), dialog->nameField());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);  // no name: stays open
        EXPECT_TRUE(dialog->isVisible());
        QTest::keyClicks(dialog->nameField(), QStringLiteral("Travaux de voirie"));
        // The name holds the words for two pictograms, "Travaux" and "voirie". The proposal must
        // be the crane of "Travaux", not the cone, and it replaces the megaphone that an unnamed
        // rubric starts with.
        EXPECT_EQ(dialog->picto(), QStringLiteral("grue"));
        EXPECT_EQ(dialog->color(), legalPaletteHex(QStringLiteral("orange")));
        // The chosen pictogram reads as checked; choosing one by the keyboard
        // keeps the focus on it while the grid is made anew.
        const auto pictoButton = [dialog](const QString& label) -> QAbstractButton* {
            // The grid is made anew at each choice, so a button pointer kept from before could be
            // stale. Each check therefore looks the button up again by its tooltip, restricted to
            // visible children of the grid.
            for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
                if (b->isVisible() && b->toolTip() == label && b->parentWidget()->objectName() == "pictoGrid")
                    return b;
            }
            return nullptr;
        };
        ASSERT_TRUE(pictoButton(QStringLiteral("Travaux")));
        EXPECT_TRUE(pictoButton(QStringLiteral("Travaux"))->isChecked());
        EXPECT_FALSE(pictoButton(QStringLiteral("Voirie"))->isChecked());
        accessibleAction(pictoButton(QStringLiteral("Voirie")));
        ASSERT_TRUE(waitUntil([&] { return dialog->picto() == QStringLiteral("cone"); }));
        EXPECT_TRUE(pictoButton(QStringLiteral("Voirie"))->isChecked());
        EXPECT_FALSE(pictoButton(QStringLiteral("Travaux"))->isChecked());
        // The focus is placed explicitly so that the space bar acts on this button. The new grid
        // holds a different button for the same pictogram, and the focus must have moved to that
        // one.
        pictoButton(QStringLiteral("Travaux"))->setFocus();
        QTest::keyClick(pictoButton(QStringLiteral("Travaux")), Qt::Key_Space);
        EXPECT_EQ(dialog->picto(), QStringLiteral("grue"));
        EXPECT_EQ(dialog->focusWidget(), pictoButton(QStringLiteral("Travaux")));
        EXPECT_TRUE(pictoButton(QStringLiteral("Travaux"))->isChecked());
        // Set only once the steps above have run. A failed ASSERT inside this lambda leaves the
        // lambda alone, not the test, so the flag is what proves afterwards that the dialog was
        // fully exercised.
        checked = true;
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    });
    QTest::mouseClick(screen->rubricsTab()->newRubricButton(), Qt::LeftButton);
    // Six default rubrics plus the new one make seven; the new one is appended, which is why
    // last() finds it.
    ASSERT_TRUE(waitUntil([&] { return screen->board().rubrics.size() == 7; }));
    EXPECT_TRUE(checked);
    const LegalRubric travaux = screen->board().rubrics.last();
    EXPECT_EQ(travaux.name, QStringLiteral("Travaux de voirie"));
    EXPECT_EQ(travaux.picto, QStringLiteral("grue"));
    EXPECT_EQ(travaux.defaultDuration, QStringLiteral("2m"));
    EXPECT_FALSE(travaux.parentId);

    // A sub-folder of "Urbanisme".
    const QString urbanismeId = screen->board().rubrics.at(1).id;
    onDialog<LegalRubricDialog>([](LegalRubricDialog* dialog) {
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Nouveau sous-dossier"));
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Créer le sous-dossier"));
        EXPECT_EQ(dialog->placeList()->currentText(), QStringLiteral("Sous-dossier de « Urbanisme »"));
        QTest::keyClicks(dialog->nameField(), QStringLiteral("Permis de construire"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    });
    QTest::mouseClick(buttonIn(rowOf(screen, QStringLiteral("Urbanisme")), QStringLiteral("Ajouter un sous-dossier")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->board().rubrics.size() == 8; }));
    EXPECT_EQ(screen->board().rubrics.last().parentId, urbanismeId);
    EXPECT_EQ(summaryOf(rowOf(screen, QStringLiteral("Urbanisme"))),
              QStringLiteral("Durée par défaut : 2 mois · 0 document · 1 sous-dossier"));
    EXPECT_EQ(summaryOf(rowOf(screen, QStringLiteral("Permis de construire"))),
              QStringLiteral("Sous-dossier · Durée par défaut : 2 mois · 0 document"));
    // The sub-folder is stored last but shown directly under its parent, so stored order and
    // display order differ here until the next reordering rewrites the list.
    EXPECT_EQ(shownRubricNames(screen).mid(1, 2), QStringList({"Urbanisme", "Permis de construire"}));

    // Dragging the first entry to the end; the sub-folder moves with its parent.
    screen->rubricsTab()->reorderTop(0, 7);
    // Positions count the top-level entries only, and the target is a gap, not an index after
    // removal: with seven top-level entries, gap 7 lies past the last one. "Permis de construire"
    // is not counted, yet it follows "Urbanisme" to the front.
    EXPECT_EQ(rubricNames(screen->board()),
              QStringList({"Urbanisme", "Permis de construire", "Marchés publics", "Arrêtés et délibérations",
                           "Enquêtes publiques", "Avis divers", "Travaux de voirie", "État civil"}));
    // The handle moves an entry with the arrow keys too.
    QWidget* handle = rowOf(screen, QStringLiteral("Urbanisme"))->findChild<QWidget*>(QStringLiteral("handle"));
    ASSERT_TRUE(handle);
    // A widget reports hasFocus() only in the active window, so the window is activated first and
    // the focus awaited before the key is sent.
    screen->window()->activateWindow();
    handle->setFocus();
    ASSERT_TRUE(waitUntil([handle] { return handle->hasFocus(); }));
    // One press moves "Urbanisme" past one top-level neighbour, not past one line: its sub-folder
    // goes along, and "Marchés publics" ends up above both.
    QTest::keyClick(handle, Qt::Key_Down);
    EXPECT_EQ(rubricNames(screen->board()).mid(0, 3),
              QStringList({"Marchés publics", "Urbanisme", "Permis de construire"}));

    // A rubric changed by the keyboard keeps the focus on its button once
    // its line is brought up to date.
    onDialog<LegalRubricDialog>([](LegalRubricDialog* dialog) {
        // setText() replaces the existing name, where keyClicks() would have typed into it.
        dialog->nameField()->setText(QStringLiteral("Avis divers et annonces"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    });
    // Bringing the line up to date may delete this button, hence the QPointer. Its focusKey is
    // read beforehand and serves to recognise the button that stands in for it, since comparing
    // pointers would not work.
    QPointer<QAbstractButton> edit = buttonIn(rowOf(screen, QStringLiteral("Avis divers")), QStringLiteral("Modifier"));
    const QVariant editKey = edit->property("focusKey");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Space);
    // All of these must hold together: the dialog is gone, the renamed line is shown, and a
    // visible widget with the same key has the focus. Each may come true on a different turn of
    // the event loop.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* focused = screen->window()->focusWidget();
        return noModal() && focused && focused->isVisible() && focused->property("focusKey") == editKey &&
               rowOf(screen, QStringLiteral("Avis divers et annonces"));
    }));

    // Deleting the parent lifts its sub-folder to the board's home.
    QString title;
    QString text;
    answer(QStringLiteral("Supprimer"), &title, &text);
    QTest::mouseClick(buttonIn(rowOf(screen, QStringLiteral("Urbanisme")), QStringLiteral("Supprimer")),
                      Qt::LeftButton);
    // Eight rubrics become seven: only the parent goes. Its sub-folder stays in the list, loses
    // its parent and takes the second place, right after "Marchés publics".
    ASSERT_TRUE(waitUntil([&] { return screen->board().rubrics.size() == 7; }));
    EXPECT_EQ(title, QStringLiteral("Supprimer « Urbanisme » ?"));
    EXPECT_EQ(text, QStringLiteral("La rubrique disparaîtra de la borne au prochain envoi.\n\nSes 1 sous-dossier (et "
                                   "leurs documents) remonteront à l'accueil de la borne."));
    EXPECT_FALSE(screen->board().rubricById(screen->board().rubrics.at(1).id)->parentId);
    EXPECT_EQ(screen->board().rubrics.at(1).name, QStringLiteral("Permis de construire"));
}

// Covers boards whose stored order is not the one displayed, including a sub-folder whose parent
// does not exist. The display must cope without altering the board, and the first move must store
// the displayed order.
TEST_F(LegalEditorFixture, ReorderingRewritesTheListInDisplayOrderWithOrphansLast)
{
    LegalBoardConfig board;
    // The identifier doubles as the name, so the name lists below can be read directly as
    // identifiers.
    const auto rubric = [](const char* id, std::optional<QString> parent = std::nullopt) {
        LegalRubric r;
        r.id = QString::fromUtf8(id);
        r.name = QString::fromUtf8(id);
        r.parentId = std::move(parent);
        return r;
    };
    // Stored out of display order: a child before its parent, an orphan in the middle.
    board.rubrics = {rubric("b1", QStringLiteral("B")), rubric("A"), rubric("x", QStringLiteral("gone")), rubric("B"),
                     rubric("C")};
    open(board.toItem(QStringLiteral("i")));
    // "b1" moves below its parent "B" although it was stored first. "x" points to a parent that is
    // not in the board, so it is shown after the top-level entries instead of disappearing.
    EXPECT_EQ(shownRubricNames(screen), QStringList({"A", "B", "b1", "C", "x"}));
    struct Row {
        int from;
        int to;
        QStringList order;
    };
    const Row rows[] = {
        {0, 3, {"B", "b1", "C", "A", "x"}},  // first of three to the end
        {1, 1, {"B", "b1", "C", "A", "x"}},  // dropped where it was
        {2, 0, {"A", "B", "b1", "C", "x"}},
    };
    // The rows run one after another on the same board, each starting from the previous result.
    // After the first, the top level reads B, C, A; moving index 2 to gap 0 then brings A back to
    // the front, with "b1" still following B.
    for (const Row& row : rows) {
        screen->rubricsTab()->reorderTop(row.from, row.to);
        EXPECT_EQ(rubricNames(screen->board()), row.order) << row.from << " -> " << row.to;
        EXPECT_TRUE(screen->isDirty());
    }
}

// ---- Documents -----------------------------------------------------------------

TEST_F(LegalEditorFixture, DocumentsAreDepositedShownByStateSearchedWithdrawnAndPurged)
{
    open();
    screen->tabs()->setCurrentIndex(1);
    LegalDocumentsTab* tab = screen->documentsTab();
    const QString arrete = makeFile(QStringLiteral("arrete_2026_014.pdf"), 1000);

    // Deposited in the first rubric with its default duration (10 days).
    deposit(tab->depositButton(), arrete, [](LegalDocumentDialog* dialog) {
        EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Nouveau document"));
        // The proposed title comes from the file name: the extension is dropped and the
        // underscores become spaces.
        EXPECT_EQ(dialog->titleField()->text(), QStringLiteral("arrete 2026 014"));
        EXPECT_EQ(dialog->rubricList()->currentText(), QStringLiteral("État civil"));
        EXPECT_EQ(dialog->lastDay(), QDate(2026, 3, 20));
        QTest::mouseClick(dialog->button(QStringLiteral("Ajouter")), Qt::LeftButton);
    });
    ASSERT_TRUE(waitUntil([&] { return screen->board().documents.size() == 1; }));
    // A copy is taken because the file name is still compared below. The publication moment is the
    // fixture's clock, 10 March at 09:30, and ten days from that date give the last day checked in
    // the dialog, 20 March.
    const LegalDocument first = screen->board().documents.first();
    EXPECT_EQ(first.publishedAt, QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
    EXPECT_TRUE(first.fileName.startsWith(QLatin1String("legal_doc_")));
    EXPECT_TRUE(first.fileName.endsWith(QLatin1String(".pdf")));
    // Together with the prefix and the suffix checked above, the length leaves exactly eight
    // characters between them, whatever their value.
    EXPECT_EQ(first.fileName.size(), QStringLiteral("legal_doc_12345678.pdf").size());
    EXPECT_EQ(first.kind, QStringLiteral("pdf"));
    EXPECT_EQ(first.sizeBytes, 1000);
    EXPECT_EQ(screen->board().files.at(first.fileName), QDir(platform.mediaDir()).filePath(first.fileName));
    EXPECT_EQ(mediaFiles(), QStringList({first.fileName}));

    // A second one, scheduled for April, into "Avis divers" through its folder.
    const QString avis = makeFile(QStringLiteral("avis.png"), 5000);
    QWidget* avisFolder = nullptr;
    // The "Avis divers" folder is found by its name label, then its own deposit button is used.
    // The dialog must start on that rubric rather than on the first one, as it did for the tab's
    // general button.
    for (Card* folder : visible<Card>(tab, QStringLiteral("folderHeader"))) {
        if (folder->findChild<QLabel*>(QStringLiteral("name"))->text() == QStringLiteral("Avis divers"))
            avisFolder = folder;
    }
    ASSERT_TRUE(avisFolder);
    bool picked = false;
    deposit(avisFolder->findChild<QAbstractButton*>(QStringLiteral("folderDeposit")), avis,
            [&picked](LegalDocumentDialog* dialog) {
                EXPECT_EQ(dialog->rubricList()->currentText(), QStringLiteral("Avis divers"));
                // The pickers open one after the other, so their handlers are nested: the one for
                // the time is registered before OK closes the calendar. In these calls false goes
                // with the calendar and true with the time picker.
                onPicker(false, [](MessageDialog* picker) {
                    auto* calendar = picker->findChild<QCalendarWidget*>();
                    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
                    calendar->setSelectedDate(QDate(2026, 4, 1));
                    // The time picker is cancelled: the document starts at 08:00.
                    onPicker(true, [](MessageDialog* time) {
                        QTest::mouseClick(time->button(QStringLiteral("Annuler")), Qt::LeftButton);
                    });
                    QTest::mouseClick(picker->button(QStringLiteral("OK")), Qt::LeftButton);
                });
                auto* chip = dialog->findChild<QAbstractButton*>(QStringLiteral("scheduleChip"));
                QTest::mouseClick(chip, Qt::LeftButton);
                ASSERT_TRUE(waitUntil([dialog] { return !dialog->publishesNow(); }));
                EXPECT_EQ(dialog->start(), QDateTime(QDate(2026, 4, 1), QTime(8, 0)));
                EXPECT_EQ(dialog->lastDay(), QDate(2026, 5, 1));  // "1 mois" follows the start
                picked = true;
                QTest::mouseClick(dialog->button(QStringLiteral("Ajouter")), Qt::LeftButton);
            });
    ASSERT_TRUE(waitUntil([&] { return screen->board().documents.size() == 2; }));
    EXPECT_TRUE(picked);
    EXPECT_EQ(screen->board().documents.at(1).kind, QStringLiteral("image"));
    // On 10 March the first document is running and the second starts only on 1 April, hence one
    // shown and one scheduled.
    EXPECT_EQ(shownStates(screen), (QMap<QString, QString>{{"arrete 2026 014", "Affiché"}, {"avis", "Programmé"}}));

    // Later: the first is past its last day.
    clock.set(QDateTime(QDate(2026, 3, 25), QTime(10, 0)));
    // Moving the clock does not redraw anything by itself; refresh() makes the tab work the states
    // out again. 25 March is past the first document's last day, 20 March, and still before the
    // second one's start.
    screen->refresh();
    EXPECT_EQ(shownStates(screen), (QMap<QString, QString>{{"arrete 2026 014", "Retiré"}, {"avis", "Programmé"}}));
    // With keepExpired on, the same expired document is one to remove by hand rather than one
    // already withdrawn, and the chip, the marker and the purge button all change their wording.
    // It is switched off again because the purge below expects the other wording.
    screen->changed([](LegalBoardConfig& b) { b.keepExpired = true; });
    EXPECT_EQ(shownStates(screen)["arrete 2026 014"], QStringLiteral("À retirer"));
    EXPECT_EQ(visible<QLabel>(tab, QStringLiteral("toRemove")).size(), 1);
    EXPECT_EQ(tab->purgeButton()->text(), QStringLiteral("Supprimer les documents à retirer (1)"));
    screen->changed([](LegalBoardConfig& b) { b.keepExpired = false; });

    // Search: case and accents do not matter; every folder shown is open.
    QLineEdit* search = screen->documentSearchField();
    search->setFocus();
    typeText(search, QStringLiteral("ARRÊTÉ"));
    EXPECT_EQ(search->window()->focusWidget(), search);  // typing rebuilds the folders, the field stays
    EXPECT_EQ(search->text(), QStringLiteral("ARRÊTÉ"));
    // Capital, accented letters must find "arrete 2026 014", a title with neither. "avis" does not
    // match, so its folder disappears along with it.
    EXPECT_EQ(shownStates(screen).keys(), QStringList({"arrete 2026 014"}));
    EXPECT_EQ(visible<Card>(tab, QStringLiteral("folderHeader")).size(), 1);
    // A search shows its folders open, so there is nothing to toggle, and the purge button stays
    // hidden until the search is cleared.
    EXPECT_FALSE(tab->toggleAllButton()->isEnabled());
    EXPECT_FALSE(tab->purgeButton()->isVisible());
    search->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(tab->noMatchLabel()->isVisible());
    EXPECT_EQ(tab->noMatchLabel()->text(), QStringLiteral("Aucun document ne contient « zzz »."));
    QTest::mouseClick(tab->findChild<QAbstractButton*>(QStringLiteral("clearSearch")), Qt::LeftButton);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(tab->purgeButton()->isVisible());

    // A folder opened by the keyboard keeps the focus on its header.
    ASSERT_TRUE(waitUntil([tab] { return !tab->folders()->isMaking(); }));
    Card* header = nullptr;
    for (Card* h : visible<Card>(tab, QStringLiteral("folderHeader"))) {
        if (h->accessibleName() == QStringLiteral("Urbanisme"))
            header = h;
    }
    ASSERT_TRUE(header);
    // The rubric's identifier is read before the key press, as opening the folder may replace the
    // header. The focused widget is then recognised by that identifier and not by its address.
    const QString headerId = header->property("rubricId").toString();
    header->setFocus();
    QTest::keyClick(header, Qt::Key_Space);
    EXPECT_TRUE(screen->openFolders().contains(headerId));
    QWidget* focused = screen->window()->focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName(), QStringLiteral("folderHeader"));
    EXPECT_EQ(focused->property("rubricId").toString(), headerId);
    EXPECT_EQ(focused->accessibleDescription(), QStringLiteral("ouvert"));

    // Withdrawing one document.
    QString text;
    answer(QStringLiteral("Retirer"), nullptr, &text);
    for (Card* row : visible<Card>(tab, QStringLiteral("documentRow"))) {
        if (row->accessibleName() == QStringLiteral("avis"))
            QTest::mouseClick(buttonIn(row, QStringLiteral("Retirer")), Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return screen->board().documents.size() == 1; }));
    EXPECT_EQ(text, QStringLiteral("« avis » disparaîtra de la borne au prochain envoi."));

    // Purging the expired ones.
    EXPECT_EQ(tab->purgeButton()->text(), QStringLiteral("Supprimer les documents retirés (1)"));
    QString title;
    answer(QStringLiteral("Supprimer"), &title, &text);
    QTest::mouseClick(tab->purgeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->board().documents.isEmpty(); }));
    EXPECT_EQ(title, QStringLiteral("Supprimer les documents retirés ?"));
    EXPECT_EQ(text, QStringLiteral("1 document dont la date de fin est passée sera effacé de cette liste."));
    EXPECT_EQ(mediaFiles().size(), 2);  // the copies stay; only used ones are saved
}

// The title is cut with an ellipsis to fit two lines, while its full text must remain available to
// assistive technology.
TEST_F(LegalEditorFixture, ALongDocumentTitleShowsOnTwoLinesAtMost)
{
    LegalBoardConfig board = LegalBoardConfig::withDefaults();
    const QString longTitle = QStringLiteral("Arrêté municipal portant réglementation du stationnement ").repeated(6).trimmed();
    board.documents = {LegalDocument{.id = QStringLiteral("d1"), .rubricId = board.rubrics.at(0).id, .title = longTitle,
                                     .publishedAt = QDateTime(QDate(2026, 3, 1), QTime(8, 0)),
                                     .fileName = QStringLiteral("legal_doc_1.pdf"), .kind = QStringLiteral("pdf"),
                                     .sizeBytes = 1000}};
    open(board.toItem(QStringLiteral("b")));
    screen->tabs()->setCurrentIndex(1);
    // Inserting into the set of open folders does not redraw the tab; refresh() is needed before
    // the document's line is made.
    screen->openFolders().insert(board.rubrics.at(0).id);
    screen->refresh();
    QLabel* title = nullptr;
    // The label is looked up on each try, since the line may be made or replaced between two
    // turns, and the ellipsis shows that the text has been fitted to the real width.
    ASSERT_TRUE(waitUntil([&] {
        const QList<QLabel*> shown = visible<QLabel>(screen->documentsTab(), QStringLiteral("title"));
        title = shown.isEmpty() ? nullptr : shown.first();
        return title && title->text().endsWith(u'…');
    }));
    EXPECT_EQ(title->accessibleName(), longTitle);
    // Without the ellipsis, and without a space left before it, the shown text must be an exact
    // beginning of the full title. The height allows two line spacings plus four pixels of margin.
    EXPECT_TRUE(longTitle.startsWith(title->text().chopped(1).trimmed()));
    EXPECT_LE(title->heightForWidth(title->width()), title->fontMetrics().lineSpacing() * 2 + 4);
}

// Three deposits in turn: one byte too large, a type not accepted, and exactly the limit but
// cancelled. None may leave a file in the media folder or a document in the board.
TEST_F(LegalEditorFixture, PickedFilesAreSizeCheckedAndCancelledCopiesDeleted)
{
    open();
    screen->tabs()->setCurrentIndex(1);
    LegalDocumentsTab* tab = screen->documentsTab();

    // One byte over the limit: refused before anything is copied.
    QString title;
    QString text;
    answer(QStringLiteral("Compris"), &title, &text);
    // The limit is 8 × 1024 × 1024 = 8388608 bytes and this file has one more. With one decimal
    // both sizes read 8,0 Mo, which is why the message shows the same figure twice.
    platform.filePicker().enqueuePaths({makeFile(QStringLiteral("gros.pdf"), 8388609)});
    QTest::mouseClick(tab->depositButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && noModal(); }));
    EXPECT_EQ(title, QStringLiteral("Fichier trop lourd"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("« gros.pdf » fait 8,0 Mo, au-delà de 8,0 Mo.\n\nIl ne passerait pas "
                                               "par e-mail depuis la borne. Pour l'alléger :\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nPuis déposez-le de nouveau.")));
    EXPECT_TRUE(mediaFiles().isEmpty());

    // A type the list does not allow, whatever the dialog let through.
    platform.filePicker().enqueuePaths({makeFile(QStringLiteral("notes.txt"), 10)});
    QTest::mouseClick(tab->depositButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), QStringLiteral("« notes.txt » n'est pas accepté : choisissez un fichier PDF, JPG, JPEG, PNG."));
    EXPECT_TRUE(mediaFiles().isEmpty());

    // Exactly the limit is accepted; cancelling the dialog deletes the copy.
    bool seen = false;
    deposit(tab->depositButton(), makeFile(QStringLiteral("juste.pdf"), 8388608), [&](LegalDocumentDialog* dialog) {
        // The copy already exists while the dialog is open, so cancelling has a file to clean up;
        // the folder found empty at the end would prove nothing without this check.
        EXPECT_EQ(mediaFiles().size(), 1);
        seen = true;
        QTest::mouseClick(dialog->button(QStringLiteral("Annuler")), Qt::LeftButton);
    });
    ASSERT_TRUE(waitUntil([&] { return seen && noModal(); }));
    // The copy may be deleted shortly after the dialog has closed, so the event loop gets a little
    // more time before the folder is read.
    processEventsFor(20ms);
    EXPECT_TRUE(mediaFiles().isEmpty());
    EXPECT_TRUE(screen->board().documents.isEmpty());
}

// Builds the conflict in two steps: a last day of 12 March picked by hand, then a start moved to
// 15 March. Adding must be refused inside the dialog, which stays open so the dates can be
// corrected.
TEST_F(LegalEditorFixture, ADocumentEndingBeforeItStartsIsRefused)
{
    open();
    screen->tabs()->setCurrentIndex(1);
    bool refused = false;
    deposit(screen->documentsTab()->depositButton(), makeFile(QStringLiteral("a.pdf"), 10),
            [&](LegalDocumentDialog* dialog) {
                // A last day, then a start after it.
                onPicker(false, [](MessageDialog* picker) {
                    auto* calendar = picker->findChild<QCalendarWidget*>();
                    EXPECT_EQ(calendar->minimumDate(), QDate(2026, 3, 10));  // never before the start
                    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 20));
                    calendar->setSelectedDate(QDate(2026, 3, 12));
                    EXPECT_EQ(picker->titleLabel()->text(), QStringLiteral("Dernier jour d'affichage"));
                    ASSERT_TRUE(picker->button(QStringLiteral("Valider")));
                    ASSERT_TRUE(picker->button(QStringLiteral("Annuler")));
                    QTest::mouseClick(picker->button(QStringLiteral("Valider")), Qt::LeftButton);
                });
                QTest::mouseClick(uitest::buttonWithText(dialog, QStringLiteral("Choisir la date")), Qt::LeftButton);
                ASSERT_TRUE(waitUntil([dialog] { return dialog->lastDay() == QDate(2026, 3, 12); }));
                // Picking a day by hand switches the duration to "until". Unlike a relative
                // duration, which follows the start, it stays put when the start moves, and only
                // that makes the conflict possible.
                EXPECT_EQ(dialog->duration(), QStringLiteral("until"));
                onPicker(false, [](MessageDialog* picker) {
                    picker->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2026, 3, 15));
                    onPicker(true, [](MessageDialog* time) {
                        QTest::mouseClick(time->button(QStringLiteral("OK")), Qt::LeftButton);
                    });
                    QTest::mouseClick(picker->button(QStringLiteral("OK")), Qt::LeftButton);
                });
                QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("scheduleChip")), Qt::LeftButton);
                ASSERT_TRUE(waitUntil([dialog] { return !dialog->publishesNow(); }));
                EXPECT_EQ(dialog->lastDay(), QDate(2026, 3, 12));  // "until" keeps its day
                QTest::mouseClick(dialog->button(QStringLiteral("Ajouter")), Qt::LeftButton);
                EXPECT_TRUE(dialog->isVisible());
                EXPECT_TRUE(dialog->errorLabel()->isVisible());
                // The error's accessible name must match the visible text, so that a screen reader
                // announces the same message.
                EXPECT_EQ(dialog->errorLabel()->accessibleName(), dialog->errorLabel()->text());
                // Shows that the handler got past its ASSERTs, which would only have left the
                // lambda. The dialog is then cancelled so that no modal window outlives the test.
                refused = true;
                QTest::mouseClick(dialog->button(QStringLiteral("Annuler")), Qt::LeftButton);
            });
    ASSERT_TRUE(waitUntil([&] { return refused && noModal(); }));
    EXPECT_TRUE(screen->board().documents.isEmpty());
}

// Two documents sit directly in the edited rubric and one in its sub-folder. Accepting the
// question must change the first two only.
TEST_F(LegalEditorFixture, ANewDefaultDurationIsAppliedToTheRubricsOwnDocumentsOnRequest)
{
    LegalBoardConfig board;
    LegalRubric top;
    top.id = QStringLiteral("top");
    top.name = QStringLiteral("Arrêtés");
    LegalRubric child;
    child.id = QStringLiteral("child");
    child.name = QStringLiteral("Voirie");
    child.parentId = top.id;
    board.rubrics = {top, child};
    // Each document runs from 1 March to 1 May, so a last day that is gone afterwards can only
    // come from applying the new duration.
    const auto doc = [](const char* id, const QString& rubricId) {
        return LegalDocument{.id = QString::fromUtf8(id), .rubricId = rubricId, .title = QString::fromUtf8(id),
                             .publishedAt = QDateTime(QDate(2026, 3, 1), QTime(8, 0)), .lastDay = QDate(2026, 5, 1),
                             .fileName = QStringLiteral("f.pdf"), .kind = QStringLiteral("pdf"), .sizeBytes = 1};
    };
    board.documents = {doc("d1", top.id), doc("d2", top.id), doc("d3", child.id)};
    open(board.toItem(QStringLiteral("b")));

    QString title;
    QString text;
    onDialog<LegalRubricDialog>([&](LegalRubricDialog* dialog) {
        // The question comes up when the dialog is confirmed, so its reply is set up from inside
        // the dialog's handler, before that click.
        answer(QStringLiteral("Appliquer aux documents"), &title, &text);
        QTest::mouseClick(uitest::buttonWithText(dialog, QStringLiteral("Sans date de fin")), Qt::LeftButton);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    });
    QTest::mouseClick(buttonIn(rowOf(screen, QStringLiteral("Arrêtés")), QStringLiteral("Modifier")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->board().documents.at(0).lastDay.has_value(); }));
    EXPECT_EQ(title, QStringLiteral("Appliquer la nouvelle durée ?"));
    // The count is 2, not 3: the sub-folder's document is left out of the question just as it is
    // left out of the change.
    EXPECT_EQ(text, QStringLiteral("« Arrêtés » contient 2 documents. Leur donner aussi la durée « Sans date de fin », "
                                   "comptée à partir de leur date de publication ?\n\nSinon, la nouvelle durée ne vaudra "
                                   "que pour les prochains documents."));
    EXPECT_FALSE(screen->board().documents.at(1).lastDay.has_value());
    EXPECT_EQ(screen->board().documents.at(2).lastDay, QDate(2026, 5, 1));  // the sub-folder's keeps its own
    EXPECT_EQ(snackText(), QStringLiteral("Durée « Sans date de fin » appliquée à 2 documents."));
    // The rubric itself takes the new default as well, stored as the code "none" and not as the
    // label shown to the user.
    EXPECT_EQ(screen->board().rubrics.at(0).defaultDuration, QStringLiteral("none"));
}
