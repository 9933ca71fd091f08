// The legal board editor's long lists on real widgets: rubric and document
// lines made only while in view, a change making again only the lines it
// touches, the search filtering without making a line per document, folders
// opened and closed, every line's controls by pointer, keyboard and
// accessible action, and the saved item unchanged key for key. Then the
// flows around pictures ("Image trop lourde", a rubric's own picture) and
// "Tout ouvrir" / "Tout fermer".

#include "legal_board_fixture.h"

#include "support/legal_sample_board.h"

#include "editors/legal_board/legal_layout_tab.h"
#include "editors/legal_board/legal_settings_tab.h"
#include "ui/card.h"
#include "ui/choice_chip.h"
#include "ui/lazy_row_list.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>

using namespace legaltest;

namespace {

// The names of the cards of that object name shown under `root`, top to bottom.
QStringList shownNames(const QWidget* root, const QString& name)
{
    // The cards can sit in different parents, a sub-folder's inside its folder's, so their own y()
    // values don't compare. Mapping each one's origin to `root` puts them on one scale; `root`
    // must therefore be an ancestor of every card found. Cards at the same height keep the order
    // they were found in.
    QList<Card*> cards = visible<Card>(root, name);
    std::stable_sort(cards.begin(), cards.end(), [root](Card* a, Card* b) {
        return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y();
    });
    QStringList names;
    for (Card* card : std::as_const(cards))
        names << card->accessibleName();
    return names;
}

// Looks among visible cards, so a line that is scrolled out and not made gives nullptr just as an
// unknown name does. With two cards of the same accessible name the first one found is returned,
// which need not be the topmost.
Card* shownCard(const QWidget* root, const QString& name, const QString& accessibleName)
{
    for (Card* card : visible<Card>(root, name)) {
        if (card->accessibleName() == accessibleName)
            return card;
    }
    return nullptr;
}

// Writes a real 8 by 8 picture, then stretches or cuts the file to `size` bytes. Opening with
// ReadWrite keeps the picture's bytes at the front; the resize pads with zeros when `size` is
// larger. Calling it again with the same name overwrites the earlier file.
QString makeImage(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path);
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.resize(size);  // the size the picker reports; the check reads only that
    return path;
}

}  // namespace

// ---- Long lists -----------------------------------------------------------------

TEST_F(LegalEditorFixture, ALongListMakesOnlyTheLinesInViewAndTheRestWhenScrolled)
{
    // 200 rubrics with five documents each. Ids count from zero and names from one, so "r150" is
    // the line named "Rubrique 151".
    const LegalBoardConfig board = legalSampleBoard(200, 5);
    open(board.toItem(QStringLiteral("b")));
    LegalRubricsTab* rubrics = screen->rubricsTab();
    // Lines are made over several turns of the event loop, so the names are read once the list
    // says it has finished. Reading sooner would see a partly filled view.
    ASSERT_TRUE(waitUntil([rubrics] { return !rubrics->list()->isMaking(); }));

    const QStringList first = shownNames(rubrics, QStringLiteral("rubricRow"));
    ASSERT_FALSE(first.isEmpty());
    // A loose ceiling on purpose: the exact number depends on the window's height and the fonts,
    // while a list that made all its lines would show 200.
    EXPECT_LT(first.size(), 40);  // of 200
    EXPECT_EQ(first.first(), QStringLiteral("Rubrique 1"));
    EXPECT_EQ(first.mid(0, 5), QStringList({"Rubrique 1", "Rubrique 2", "Rubrique 3", "Rubrique 4", "Rubrique 5"}));
    // The row count covers every line, made or not, whereas rowOf() gives null for a line that is
    // not made at present.
    EXPECT_EQ(rubrics->list()->rowCount(), 200);
    EXPECT_FALSE(rubrics->rowOf(QStringLiteral("r150")));

    // Scrolled to the end: the last lines are made, the first ones let go.
    QScrollBar* bar = areaOf(rubrics->list())->verticalScrollBar();
    // Moving the bar asks for new lines but they come later, so the wait is needed again before
    // the names are read.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([rubrics] { return !rubrics->list()->isMaking(); }));
    const QStringList last = shownNames(rubrics, QStringLiteral("rubricRow"));
    EXPECT_LT(last.size(), 40);
    EXPECT_EQ(last.last(), QStringLiteral("Rubrique 200"));  // the orphan, last
    // QStringList::contains compares whole strings, so "Rubrique 195" or "Rubrique 200" in the
    // view does not count as "Rubrique 1".
    EXPECT_FALSE(last.contains(QStringLiteral("Rubrique 1")));
    // A line's summary counts as before: "Rubrique 195" has one sub-folder.
    Card* row = shownCard(rubrics, QStringLiteral("rubricRow"), QStringLiteral("Rubrique 195"));
    ASSERT_TRUE(row);
    // With five documents to a rubric, the ten here are its own five plus the five of its
    // sub-folder.
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("summary"))->text(),
              QStringLiteral("Durée par défaut : 2 mois · 10 documents · 1 sous-dossier"));

    // Documents: every folder open, only the lines in view are made.
    screen->tabs()->setCurrentIndex(1);
    LegalDocumentsTab* documents = screen->documentsTab();
    QTest::mouseClick(documents->toggleAllButton(), Qt::LeftButton);
    EXPECT_EQ(documents->toggleAllButton()->text(), QStringLiteral("Tout fermer"));
    ASSERT_TRUE(waitUntil([documents] { return !documents->folders()->isMaking(); }));
    // All folders open means 1,000 documents plus the 200 headers, so the count passes 1,000
    // although fewer than 40 document lines exist as widgets.
    EXPECT_GT(documents->folders()->rowCount(), 1000);
    const QStringList shown = shownNames(documents, QStringLiteral("documentRow"));
    EXPECT_GT(shown.size(), 3);
    EXPECT_LT(shown.size(), 40);
    EXPECT_EQ(shown.first(), QStringLiteral("Arrêté de voirie n° 0"));
}

TEST_F(LegalEditorFixture, AChangeMakesAgainOnlyTheLinesItTouches)
{
    const LegalBoardConfig board = legalSampleBoard(40, 3);
    open(board.toItem(QStringLiteral("b")));
    LegalRubricsTab* rubrics = screen->rubricsTab();
    processEventsFor(50ms);
    // A QPointer turns null when its widget is destroyed. With a plain pointer, a line deleted and
    // made again at the same address would pass for the line that was kept.
    const QPointer<QWidget> other = rubrics->rowOf(QStringLiteral("r1"));
    ASSERT_TRUE(rubrics->rowOf(QStringLiteral("r0")) && other);

    screen->changed([](LegalBoardConfig& b) { b.rubricById(QStringLiteral("r0"))->name = QStringLiteral("Voirie"); });
    processEventsFor(20ms);
    EXPECT_EQ(rubrics->rowOf(QStringLiteral("r1")), other.data());  // untouched: the same line
    // Looked up again after the change, because the line of the touched rubric may have been
    // replaced and a pointer from before could be dangling.
    QWidget* made = rubrics->rowOf(QStringLiteral("r0"));
    ASSERT_TRUE(made);  // brought up to date
    EXPECT_EQ(made->accessibleName(), QStringLiteral("Voirie"));
    // The name is held twice, as the card's accessible name and as the text of its label; both
    // have to follow the change.
    EXPECT_EQ(made->findChild<QLabel*>(QStringLiteral("name"))->text(), QStringLiteral("Voirie"));
    EXPECT_TRUE(screen->isDirty());

    // A setting refreshes its own tab only: the lines stay.
    screen->changed([](LegalBoardConfig& b) { b.inactivitySec = 120; });
    EXPECT_EQ(rubrics->rowOf(QStringLiteral("r1")), other.data());
    // Read with no event loop turn in between: the settings tab has to be up to date when
    // changed() returns.
    EXPECT_TRUE(screen->settingsTab()->returnChip(120)->isSelected());

    // Opening one folder adds its lines; the other folders keep theirs.
    screen->tabs()->setCurrentIndex(1);
    LegalDocumentsTab* documents = screen->documentsTab();
    processEventsFor(50ms);
    // Kept in a QPointer for the same reason as `other` above: to tell a header that stayed from
    // one made again in its place.
    const QPointer<Card> second = shownCard(documents, QStringLiteral("folderHeader"), QStringLiteral("Rubrique 2"));
    // The rubric was renamed while the rubrics tab was in front, so finding the folder as "Voirie"
    // also shows that the documents tab took the new name.
    Card* first = shownCard(documents, QStringLiteral("folderHeader"), QStringLiteral("Voirie"));
    ASSERT_TRUE(second && first);
    EXPECT_EQ(first->accessibleDescription(), QStringLiteral("fermé"));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Space);
    processEventsFor(20ms);
    EXPECT_EQ(shownCard(documents, QStringLiteral("folderHeader"), QStringLiteral("Rubrique 2")), second.data());
    // One folder is open and holds three documents, so exactly those three lines show, in board
    // order.
    EXPECT_EQ(shownNames(documents, QStringLiteral("documentRow")),
              QStringList({"Arrêté de voirie n° 0", "Avis n° 1", "Avis n° 2"}));
    // `first` is not used after the key press, since opening the folder replaces that header. The
    // window's own focusWidget() gives the focused child even when the window is not the active
    // one, which QApplication::focusWidget() would not.
    QWidget* focused = screen->window()->focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->accessibleName(), QStringLiteral("Voirie"));  // made anew, the focus is back on it
    EXPECT_EQ(focused->accessibleDescription(), QStringLiteral("ouvert"));
    // Open folders are remembered by rubric id, so the renaming above has no effect on them.
    EXPECT_TRUE(screen->openFolders().contains(QStringLiteral("r0")));
}

TEST_F(LegalEditorFixture, TheSearchFiltersTheLinesWithoutMakingOnePerDocument)
{
    // 120 rubrics of ten documents give the 1,200 documents that the search below runs through.
    const LegalBoardConfig board = legalSampleBoard(120, 10);
    open(board.toItem(QStringLiteral("b")));
    screen->tabs()->setCurrentIndex(1);
    LegalDocumentsTab* documents = screen->documentsTab();
    // Writing to the set of open folders does not redraw anything by itself; the refresh() that
    // follows brings the lines in step with it.
    screen->openFolders().insert(QStringLiteral("r1"));
    screen->refresh();

    // The magnifier in the field has a name; so has the field.
    QLineEdit* search = screen->documentSearchField();
    EXPECT_EQ(search->accessibleName(), QStringLiteral("Rechercher un document"));
    QStringList iconNames;
    // A QLineEdit shows each of its actions as a child QToolButton, which is how the magnifier is
    // reached. A button without an accessible interface adds an empty name, so it fails the
    // comparison below rather than being skipped.
    for (QToolButton* icon : search->findChildren<QToolButton*>()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(icon);
        iconNames << (face ? face->text(QAccessible::Name) : QString());
    }
    // Comparing the whole list also fixes the number of buttons in the field: a second icon would
    // fail here, named or not.
    EXPECT_EQ(iconNames, QStringList({"Rechercher un document"}));

    search->setFocus();
    // Typed in capitals while the titles have "voirie" in small letters, so a match requires the
    // search to ignore case.
    typeText(search, QStringLiteral("VOIRIE"));
    processEventsFor(50ms);
    // The lines are rebuilt while the user is typing; if that took the focus away, the next
    // letters would be lost.
    EXPECT_EQ(search->window()->focusWidget(), search);
    // 172 documents of 1,200 match: every folder shown is open, only the
    // lines in view are made.
    int matching = 0;
    // Counted on the test's own copy of the board, independently of the screen. Each comparison
    // yields true or false and adds 1 or 0.
    for (const LegalDocument& d : board.documents)
        matching += d.title.startsWith(QStringLiteral("Arrêté"));
    EXPECT_EQ(matching, 172);
    const QStringList shown = shownNames(documents, QStringLiteral("documentRow"));
    EXPECT_GT(shown.size(), 2);
    EXPECT_LT(shown.size(), 40);
    for (const QString& title : shown)
        EXPECT_TRUE(title.startsWith(QStringLiteral("Arrêté de voirie"))) << title.toStdString();
    // A search decides by itself which folders are open, so opening or closing them all is
    // switched off for as long as it lasts.
    EXPECT_FALSE(documents->toggleAllButton()->isEnabled());
    EXPECT_FALSE(documents->purgeButton()->isVisible());

    // The same search in other letters, or with a space after it: the lines stay.
    const QPointer<Card> line = visible<Card>(documents, QStringLiteral("documentRow")).first();
    // The text goes from "VOIRIE" to "VOIRIE " and then "voirie ". Once case and the space at the
    // end are ignored, all three are the same search, so there is nothing to make again.
    typeText(search, QStringLiteral(" "));
    search->setText(QStringLiteral("voirie "));
    processEventsFor(20ms);
    EXPECT_FALSE(line.isNull());
    EXPECT_TRUE(line->isVisible());

    // No match: the message says it, readable by assistive tools.
    search->setText(QStringLiteral("Écluse"));
    // Checked straight after setText(), without running the event loop, so the message has to be
    // updated within the text change itself.
    EXPECT_TRUE(documents->noMatchLabel()->isVisible());
    EXPECT_EQ(documents->noMatchLabel()->text(), QStringLiteral("Aucun document ne contient « Écluse »."));
    EXPECT_EQ(documents->noMatchLabel()->accessibleName(), documents->noMatchLabel()->text());
    // Folders without a match disappear along with their documents, which leaves the message alone
    // in the tab.
    EXPECT_TRUE(visible<Card>(documents, QStringLiteral("folderHeader")).isEmpty());
    // The same search once case is ignored, yet the message quotes the field as typed. It
    // therefore has to be refreshed even where the result does not change.
    search->setText(QStringLiteral("ÉCLUSE"));
    EXPECT_EQ(documents->noMatchLabel()->text(), QStringLiteral("Aucun document ne contient « ÉCLUSE »."));

    // Cleared: the folders as they were, "Rubrique 2" still open.
    search->clear();
    processEventsFor(20ms);
    EXPECT_FALSE(documents->noMatchLabel()->isVisible());
    // The open state from before the search comes back because a search does not write to the set
    // of open folders; otherwise "Rubrique 1" would now be open too.
    EXPECT_EQ(shownCard(documents, QStringLiteral("folderHeader"), QStringLiteral("Rubrique 2"))->accessibleDescription(),
              QStringLiteral("ouvert"));
    EXPECT_EQ(shownCard(documents, QStringLiteral("folderHeader"), QStringLiteral("Rubrique 1"))->accessibleDescription(),
              QStringLiteral("fermé"));
    // Searching and opening folders concern the view and not the board, so they must not make the
    // editor ask about unsaved changes.
    EXPECT_FALSE(screen->isDirty());
}

TEST_F(LegalEditorFixture, EachLinesControlsWorkByPointerKeyboardAndAccessibleAction)
{
    const LegalBoardConfig board = legalSampleBoard(60, 2);
    open(board.toItem(QStringLiteral("b")));
    screen->tabs()->setCurrentIndex(1);
    LegalDocumentsTab* documents = screen->documentsTab();
    screen->openFolders().insert(QStringLiteral("r0"));
    screen->refresh();
    processEventsFor(20ms);

    // Tab goes through the lines in their order: a header, its "Déposer",
    // its documents with their "Retirer", then the next header.
    Card* header = shownCard(documents, QStringLiteral("folderHeader"), QStringLiteral("Rubrique 1"));
    ASSERT_TRUE(header);
    header->setFocus();
    QStringList order;
    // Six stops: the header, its "Déposer" button, and two documents with a "Retirer" each. The
    // name is noted before Tab is pressed, so the first entry is the header that was given the
    // focus above.
    for (int i = 0; i < 6; ++i) {
        QWidget* focused = QApplication::focusWidget();
        order << (focused ? focused->accessibleName() : QString());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(order, QStringList({"Rubrique 1", "Déposer dans « Rubrique 1 »", "Arrêté de voirie n° 0", "Retirer",
                                  "Avis n° 1", "Retirer"}));

    // Withdrawing by each way of pressing "Retirer" asks first.
    struct Way {
        const char* name;
        std::function<void(QAbstractButton*)> press;
    };
    // The same three ways in to one button. Each takes a different route through Qt, so one may
    // work while another is broken.
    const Way ways[] = {
        {"pointer", [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
        {"keyboard",
         [](QAbstractButton* b) {
             b->setFocus();
             QTest::keyClick(b, Qt::Key_Space);
         }},
        {"accessible action", [](QAbstractButton* b) { accessibleAction(b); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The rows are looked up anew each round, because the withdrawal of the round before had
        // the lines made again.
        QList<Card*> rows = visible<Card>(documents, QStringLiteral("documentRow"));
        ASSERT_FALSE(rows.isEmpty());
        // Copied before the press: the card that holds the title is gone by the time the
        // question's text is compared.
        const QString title = rows.first()->accessibleName();
        QAbstractButton* remove = uitest::buttonWithText(rows.first(), QStringLiteral("Retirer"));
        ASSERT_TRUE(remove);
        QString text;
        // The reply has to be arranged before the press, since the question comes up as a result
        // of it and waits for an answer.
        answer(QStringLiteral("Retirer"), nullptr, &text);
        const qsizetype before = screen->board().documents.size();
        way.press(remove);
        ASSERT_TRUE(waitUntil([&] { return screen->board().documents.size() == before - 1; }));
        EXPECT_EQ(text, QStringLiteral("« ") + title + QStringLiteral(" » disparaîtra de la borne au prochain envoi."));
        // "Rubrique 1" has two documents, so after the second round it is empty and the first
        // document left belongs to a rubric that is still closed. Opening that folder gives the
        // third way of pressing a visible row to work on.
        if (screen->board().documents.first().rubricId != QStringLiteral("r0"))
            screen->openFolders().insert(screen->board().documents.first().rubricId);
        screen->refresh();
        processEventsFor(20ms);
    }

    // A rubric's line opens its dialog by an assistive tool's press.
    screen->tabs()->setCurrentIndex(0);
    processEventsFor(20ms);
    bool asked = false;
    // The handler reads the name field to prove that the right rubric was opened, "r1" being
    // "Rubrique 2", then rejects the dialog so that the board stays as it is.
    onDialog<LegalRubricDialog>([&asked](LegalRubricDialog* dialog) {
        asked = dialog->nameField()->text() == QStringLiteral("Rubrique 2");
        dialog->reject();
    });
    accessibleAction(screen->rubricsTab()->rowOf(QStringLiteral("r1")));
    ASSERT_TRUE(waitUntil([&] { return asked && noModal(); }));
}

TEST_F(LegalEditorFixture, BrowsingALongBoardSavesItKeyForKey)
{
    // The item is kept as it was handed to the editor; the saved one is compared with it at the
    // end.
    const PlaylistItem stored = legalSampleBoard(80, 4).toItem(QStringLiteral("board-9"));
    open(stored);
    // Folders opened and closed, searches, scrolling, every tab, a rubric
    // moved down and back up: the board is what it was.
    screen->tabs()->setCurrentIndex(1);
    LegalDocumentsTab* documents = screen->documentsTab();
    QTest::mouseClick(documents->toggleAllButton(), Qt::LeftButton);
    screen->documentSearchField()->setText(QStringLiteral("avis"));
    // The field has to be emptied before the next click, because the toggle is disabled while a
    // search is on and the click would do nothing.
    screen->documentSearchField()->clear();
    QTest::mouseClick(documents->toggleAllButton(), Qt::LeftButton);
    QScrollBar* bar = areaOf(documents->folders())->verticalScrollBar();
    bar->setValue(bar->maximum());
    processEventsFor(20ms);
    for (int i = 2; i < 4; ++i) {
        screen->tabs()->setCurrentIndex(i);
        processEventsFor(20ms);
    }
    // Everything up to here was browsing. The dirty state is checked now, before the move below
    // sets it.
    EXPECT_FALSE(screen->isDirty());
    screen->tabs()->setCurrentIndex(0);
    processEventsFor(20ms);
    // The handle is found inside the row of "r0"; with the focus on it, the Down and Up keys move
    // the rubric by one place.
    QWidget* handle = screen->rubricsTab()->rowOf(QStringLiteral("r0"))->findChild<QWidget*>(QStringLiteral("handle"));
    ASSERT_TRUE(handle);
    handle->setFocus();
    QTest::keyClick(handle, Qt::Key_Down);
    EXPECT_EQ(screen->board().rubrics.at(0).id, QStringLiteral("r1"));
    // The focused widget is asked for again instead of reusing `handle`, which may not outlive the
    // move.
    QWidget* moved = screen->window()->focusWidget();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->property("rubricId").toString(), QStringLiteral("r0"));  // the handle keeps the focus
    QTest::keyClick(moved, Qt::Key_Up);
    EXPECT_EQ(screen->board().rubrics.at(0).id, QStringLiteral("r0"));
    // The order is back to what it was, yet the board stays dirty: the flag records that a change
    // was made and does not compare the board with the stored one.
    EXPECT_TRUE(screen->isDirty());

    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    ASSERT_TRUE(outcome->item);
    EXPECT_EQ(outcome->item->id(), QStringLiteral("board-9"));
    const Json saved = outcome->item->toJson();
    const Json expected = stored.toJson();
    // Equal sizes, together with each expected key found below, mean that the saved item has no
    // additional key. Without this check an extra one would go unnoticed.
    ASSERT_EQ(saved.size(), expected.size());
    for (const auto& [key, value] : expected.items())
        EXPECT_EQ(saved.at(key).dump(), value.dump()) << key;
}

// ---- Pictures ---------------------------------------------------------------------

TEST_F(LegalEditorFixture, AnImageOfMoreThanTwoMegabytesIsRefusedWhereverItIsPicked)
{
    // Each place that takes an image, with a picture of exactly 2 MiB (taken)
    // and one of a byte more (refused: nothing copied, nothing changed).
    QString title;
    // Filled in by the refusal message when it is answered. An empty title is what tells the waits
    // below that no refusal has come yet.
    QString text;
    // Holds the rubric dialog's picture beyond the dialog's life, because `taken` is called after
    // the dialog has closed.
    std::optional<QString> dialogFile;
    const auto expectAnswer = [&title, &text] { answer(QStringLiteral("Compris"), &title, &text); };
    struct Place {
        const char* name;
        int tab;
        // Presses the place's button; `refused` is run just before, when the
        // picture is to be refused.
        std::function<void(const std::function<void()>& refused)> pick;
        std::function<std::optional<QString>()> taken;  // the file the place now uses
    };
    // The lambdas capture `this` and read `screen` when they run, so one table serves every round
    // although each round opens a new editor.
    const Place places[] = {
        {"logo", 2,
         [this](const std::function<void()>& refused) {
             // An empty std::function tests as false, which is how a round with an accepted
             // picture says that no message is expected.
             if (refused)
                 refused();
             QTest::mouseClick(screen->layoutTab()->logoButton(), Qt::LeftButton);
         },
         [this] { return screen->board().logoFileName; }},
        {"background", 2,
         [this](const std::function<void()>& refused) {
             if (refused)
                 refused();
             QTest::mouseClick(screen->layoutTab()->photoButton(), Qt::LeftButton);
         },
         [this] { return screen->board().backgroundFileName; }},
        {"rubric picture", 0,
         [this, &dialogFile, &title](const std::function<void()>& refused) {
             // `refused` is captured by value, as the handler may run after `pick` has returned
             // and a reference would then be dangling. The handler is set before the "Modifier"
             // click that opens the dialog.
             onDialog<LegalRubricDialog>([&dialogFile, &title, refused](LegalRubricDialog* dialog) {
                 if (refused)
                     refused();
                 QTest::mouseClick(uitest::buttonWithText(dialog, QStringLiteral("Utiliser mon image à la place d'un picto")),
                                   Qt::LeftButton);
                 // Back in the dialog, with the picture or after the refusal.
                 EXPECT_TRUE(waitUntil([&] {
                     // Two ways to finish: the picture was accepted, or the message was shown and
                     // this dialog is the active modal again. The title alone is not enough,
                     // because the message could still be open on top of the dialog.
                     return dialog->iconFile().has_value() ||
                            (!title.isEmpty() && QApplication::activeModalWidget() == dialog);
                 }));
                 dialogFile = dialog->iconFile();
                 dialog->reject();
             });
             QTest::mouseClick(uitest::buttonWithText(screen->rubricsTab()->rowOf(screen->board().rubrics.at(0).id),
                                                      QStringLiteral("Modifier")),
                               Qt::LeftButton);
         },
         [&dialogFile] { return dialogFile; }},
    };
    for (const Place& place : places) {
        // 2 × 1024 × 1024 = 2,097,152 bytes is the largest size accepted; 2,097,153 is the first
        // one refused.
        for (const qint64 size : {qint64(2097152), qint64(2097153)}) {
            SCOPED_TRACE(std::string(place.name) + " " + std::to_string(size));
            open(LegalBoardConfig::withDefaults().toItem(QStringLiteral("b")));
            screen->tabs()->setCurrentIndex(place.tab);
            // Shared by all six rounds, so they are emptied each time. A title left from an
            // earlier refusal would end the wait below at once.
            title.clear();
            text.clear();
            dialogFile.reset();
            const QStringList before = mediaFiles();
            // The path is queued before the button is pressed, so the picker already has its
            // answer when it is asked.
            platform.filePicker().enqueuePaths({makeImage(files, QStringLiteral("photo.png"), size)});
            const bool refused = size > 2097152;
            place.pick(refused ? std::function<void()>(expectAnswer) : std::function<void()>());
            if (refused) {
                ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && noModal(); }));
                EXPECT_EQ(title, QStringLiteral("Image trop lourde"));
                // One byte over the limit still rounds to "2,0 Mo", which is why the message shows
                // the same figure twice.
                EXPECT_EQ(text, QStringLiteral("« photo.png » fait 2,0 Mo, au-delà de 2,0 Mo.\n\nChoisissez une image plus "
                                               "légère (2 Mo au plus) : l'appli Photos ou Aperçu peut la réduire."));
                // Gives a copy started by mistake the time to appear before the media folder is
                // compared with its earlier listing.
                processEventsFor(20ms);
                EXPECT_EQ(mediaFiles(), before);
                EXPECT_FALSE(place.taken());
                EXPECT_EQ(screen->board().files.size(), 0u);
            } else {
                ASSERT_TRUE(waitUntil([&] { return place.taken().has_value() && noModal(); }));
                const QString name = *place.taken();
                EXPECT_TRUE(mediaFiles().contains(name));
                // Exactly one new file: the picture is neither copied twice nor left under a
                // second name.
                EXPECT_EQ(mediaFiles().size(), before.size() + 1);
                // The copy is in the board's files at once.
                EXPECT_EQ(screen->board().files.at(name), QDir(platform.mediaDir()).filePath(name));
            }
            // A refused picture leaves the board unchanged, and leaving would then ask nothing.
            // Marking it dirty makes each round end the same way, with the question that "Quitter"
            // answers.
            screen->markDirty();
            answer(QStringLiteral("Quitter"));
            stack->back();
            ASSERT_TRUE(waitUntil([&] { return closed(); }));
        }
    }
}

TEST_F(LegalEditorFixture, ARubricTakesItsOwnPictureAndGoesBackToItsPictogram)
{
    open(LegalBoardConfig::withDefaults().toItem(QStringLiteral("b")));
    const QString path = makeImage(files, QStringLiteral("mairie.png"), 5000);

    // Each row edits one rubric: its own picture is picked, then the dialog
    // is made to do `act`; the rubric comes back as the row says.
    struct Row {
        const char* name;
        int rubric;  // its place among the six default rubrics
        // Runs inside the dialog's handler, after the picture has been picked and before the
        // dialog is confirmed.
        std::function<void(LegalRubricDialog*)> act;
        std::optional<QString> picto;  // none: saved with its own picture
        const char* background;
    };
    const Row rows[] = {
        {"own picture on white", 1,
         [](LegalRubricDialog* dialog) {
             EXPECT_TRUE(uitest::showsText(dialog, QStringLiteral("Image du client")));
             EXPECT_TRUE(uitest::showsText(dialog, QStringLiteral("Fond de la tuile")));
             EXPECT_TRUE(visible(dialog, QStringLiteral("pictoGrid")).isEmpty());
             // Finds the chip afresh on each call, since choosing a background may have the chips
             // made again. The cast on the null return gives both returns the same type, which the
             // lambda's deduced return type requires.
             const auto white = [dialog] {
                 for (ChoiceChip* chip : visible<ChoiceChip>(dialog, QString())) {
                     if (chip->text() == QStringLiteral("Blanc"))
                         return chip;
                 }
                 return static_cast<ChoiceChip*>(nullptr);
             };
             ASSERT_TRUE(white());
             white()->setFocus();
             QTest::keyClick(white(), Qt::Key_Space);
             ASSERT_TRUE(white());
             EXPECT_TRUE(white()->isSelected());
         },
         std::nullopt, "white"},
        {"back to the pictograms", 2,
         [](LegalRubricDialog* dialog) {
             QAbstractButton* back = nullptr;
             for (QAbstractButton* b : visible<QAbstractButton>(dialog, QString())) {
                 if (b->text() == QStringLiteral("Revenir aux pictos"))
                     back = b;
             }
             ASSERT_TRUE(back);
             accessibleAction(back);
             // Back to the pictograms means that the dialog holds no picture any more; the grid is
             // checked after that.
             ASSERT_TRUE(waitUntil([dialog] { return !dialog->iconFile().has_value(); }));
             EXPECT_TRUE(uitest::showsText(dialog, QStringLiteral("Picto")));
             EXPECT_FALSE(visible(dialog, QStringLiteral("pictoGrid")).isEmpty());
         },
         QStringLiteral("marches"), "color"},
    };
    // Both rows edit the same open board, one after the other, and the checks after the save rely
    // on the result of both.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString id = screen->board().rubrics.at(row.rubric).id;
        bool done = false;
        onDialog<LegalRubricDialog>([&](LegalRubricDialog* dialog) {
            platform.filePicker().enqueuePaths({path});
            QTest::mouseClick(uitest::buttonWithText(dialog, QStringLiteral("Utiliser mon image à la place d'un picto")),
                              Qt::LeftButton);
            // A failed ASSERT here leaves the handler and not the test. `done` then stays false,
            // so the wait after the click on "Modifier" fails instead.
            ASSERT_TRUE(waitUntil([dialog] { return dialog->iconFile().has_value(); }));
            row.act(dialog);
            done = true;
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        });
        QTest::mouseClick(uitest::buttonWithText(screen->rubricsTab()->rowOf(id), QStringLiteral("Modifier")),
                          Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return done && noModal(); }));
        processEventsFor(20ms);
        // Fetched by id after the dialog has closed, so that the checks see the rubric as it is on
        // the board now.
        const LegalRubric* r = screen->board().rubricById(id);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->picto, row.picto);
        // A rubric has either a pictogram or its own picture, and each must clear the other.
        EXPECT_EQ(r->iconFileName.has_value(), !row.picto.has_value());
        EXPECT_EQ(r->iconBg, QString::fromUtf8(row.background));
        if (r->iconFileName) {
            EXPECT_TRUE(r->iconFileName->startsWith(QLatin1String("legal_icon_")));
            EXPECT_EQ(screen->board().files.at(*r->iconFileName), QDir(platform.mediaDir()).filePath(*r->iconFileName));
        }
    }

    // Saved: only the picture in use is listed among the item's files.
    const std::optional<QString> used = screen->board().rubrics.at(1).iconFileName;
    ASSERT_TRUE(used);
    // The second rubric went back to its pictogram, yet its copy stays listed while the editor is
    // open. The save is what drops it: two files here, one in the item below.
    EXPECT_EQ(screen->board().files.size(), 2u);  // both picked copies
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    ASSERT_TRUE(outcome->item);
    const Json savedFiles = outcome->item->extra().at("_legalFiles");
    ASSERT_EQ(savedFiles.size(), 1u);
    EXPECT_TRUE(savedFiles.contains(used->toStdString()));
    const Json rubrics = outcome->item->extra().at("legal").at("rubrics");
    EXPECT_EQ(rubrics.at(1).at("iconFileName"), used->toStdString());
    EXPECT_EQ(rubrics.at(1).at("iconBg"), "white");
    // The unused field is left out of the saved rubric altogether, not written as null or as empty
    // text.
    EXPECT_FALSE(rubrics.at(1).contains("picto"));
    EXPECT_EQ(rubrics.at(2).at("picto"), "marches");
    EXPECT_FALSE(rubrics.at(2).contains("iconFileName"));
}

// ---- Tout ouvrir / Tout fermer ----------------------------------------------------

TEST_F(LegalEditorFixture, TheToggleOpensAndClosesEveryFolderSubFoldersIncluded)
{
    LegalBoardConfig board = legalSampleBoard(8, 1);  // "Rubrique 4" a sub-folder, "Rubrique 8" an orphan
    // Done before the editor opens, so that all the lines fit without scrolling. The header and
    // document counts below are exact and would fall short if some lines stayed out of view.
    window->resize(800, 1400);  // every line in view
    open(board.toItem(QStringLiteral("b")));
    screen->tabs()->setCurrentIndex(1);
    LegalDocumentsTab* documents = screen->documentsTab();
    MaterialButton* toggle = documents->toggleAllButton();
    EXPECT_EQ(toggle->text(), QStringLiteral("Tout ouvrir"));

    // Every top folder opened by hand: a sub-folder is still closed.
    for (const LegalRubric& r : board.rubrics) {
        if (!r.parentId)
            screen->openFolders().insert(r.id);
    }
    screen->refresh();
    EXPECT_EQ(toggle->text(), QStringLiteral("Tout ouvrir"));

    struct Way {
        const char* name;
        std::function<void()> press;
    };
    // Each press starts from the state the one before it left: the pointer opens everything, the
    // keyboard closes it and the accessible action opens it again.
    const Way ways[] = {
        {"pointer", [toggle] { QTest::mouseClick(toggle, Qt::LeftButton); }},
        {"keyboard",
         [toggle] {
             toggle->setFocus();
             QTest::keyClick(toggle, Qt::Key_Space);
         }},
        {"accessible action", [toggle] { accessibleAction(toggle); }},
    };
    QSet<QString> all;
    for (const LegalRubric& r : board.rubrics)
        all.insert(r.id);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Read before the press, since the press changes this text. It decides which of the two
        // results the rest of the round expects.
        const bool opening = toggle->text() == QStringLiteral("Tout ouvrir");
        way.press();
        ASSERT_TRUE(waitUntil([&] { return toggle->text() == (opening ? QStringLiteral("Tout fermer") : QStringLiteral("Tout ouvrir")); }));
        // The lines come within the list's making budget, over a few turns.
        ASSERT_TRUE(waitUntil([documents] { return !documents->folders()->isMaking(); }));
        // Compared as whole sets: opening must include the sub-folder's id, and closing must leave
        // no id behind, not even that of a sub-folder no longer in view.
        EXPECT_EQ(screen->openFolders(), opening ? all : QSet<QString>());
        // Open: every header says so and every document shows, the
        // sub-folder's inside its parent; closed: headers only.
        const QStringList headers = shownNames(documents, QStringLiteral("folderHeader"));
        // Closed, seven headers remain instead of eight, because "Rubrique 4" is shown inside its
        // parent and goes out of view with it.
        EXPECT_EQ(headers, opening ? QStringList({"Rubrique 1", "Rubrique 2", "Rubrique 3", "Rubrique 4", "Rubrique 5",
                                                  "Rubrique 6", "Rubrique 7", "Rubrique 8"})
                                   : QStringList({"Rubrique 1", "Rubrique 2", "Rubrique 3", "Rubrique 5", "Rubrique 6",
                                                  "Rubrique 7", "Rubrique 8"}));
        // Eight rubrics with one document each give eight lines when everything is open.
        EXPECT_EQ(shownNames(documents, QStringLiteral("documentRow")).size(), opening ? 8 : 0);
        for (Card* header : visible<Card>(documents, QStringLiteral("folderHeader")))
            EXPECT_EQ(header->accessibleDescription(), opening ? QStringLiteral("ouvert") : QStringLiteral("fermé"));
        EXPECT_FALSE(screen->isDirty());
    }

    // While searching the toggle is off.
    screen->documentSearchField()->setText(QStringLiteral("avis"));
    EXPECT_FALSE(toggle->isEnabled());
    screen->documentSearchField()->clear();
    // The third press left every folder open; clearing the search makes the toggle usable again
    // without a refresh from the test.
    EXPECT_TRUE(toggle->isEnabled());
}
