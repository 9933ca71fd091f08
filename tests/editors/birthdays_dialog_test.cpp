/*
 * Drives the birthdays editor through its own widgets and compares what it shows and saves with
 * exact texts, JSON and row positions. A test gets a dialog from open(), feeds it people through
 * the person editor, an import or a stored item, then clicks save and waits for savedItem() to be
 * filled. Nearly every result arrives through the event loop, so a click is followed by
 * waitUntil() before the list or the saved item is read. Platform services, the clock, the web
 * server and the player are replaced by fakes, and picker answers must be queued before the click
 * that asks for them. The second half watches the people list itself: which row widgets exist, how
 * they are reused while scrolling, and how focus, accessibility and photo loading follow.
 */
#include "editors/birthday_avatar.h"
#include "editors/birthday_import_dialog.h"
#include "editors/birthday_people_model.h"
#include "editors/birthday_people_view.h"
#include "editors/birthday_person_dialog.h"
#include "editors/birthdays_dialog.h"
#include "editors/info_module_launcher.h"

#include "models/module_items.h"
#include "models/saved_playlist.h"
#include "services/birthday_list_io.h"
#include "services/device_api.h"
#include "services/manifest_builder.h"
#include "support/accessibility_probe.h"
#include "support/coro_test_helpers.h"
#include "support/fake_http_server.h"
#include "support/fixture_path.h"
#include "support/fake_player.h"
#include "support/test_clock.h"
#include "support/test_platform.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/snack_bar.h"
#include "ui/ui_test_helpers.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

QString listFixture(const QString& name)
{
    return fixturePath(QStringLiteral("birthdays/") + name);
}

// Polls until a visible T exists somewhere under `parent`, because dialogs open through the event
// loop. Hidden ones are skipped: a closed dialog can stay among the children until its deferred
// deletion runs. Gives null when the wait runs out, so callers assert on the result before using
// it.
template<class T>
T* openDialog(QWidget* parent)
{
    T* found = nullptr;
    waitUntil([&] {
        for (T* d : parent->findChildren<T*>()) {
            if (d->isVisible())
                found = d;
        }
        return found != nullptr;
    });
    return found;
}

// Replaces the field's whole text. insert() runs the field's own validation and change signals,
// and an empty `text` simply leaves the field cleared. No key events are sent, so tests about keys
// use QTest::keyClick instead.
void type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    field->del();
    field->insert(text);
}

// Sends a real press and release, so a disabled button ignores it just as it would for a user. The
// assertion leaves this helper and not the calling test, which goes on with its next line.
void click(QAbstractButton* button)
{
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Takes `name` alone, without the last name, so comparisons show the order of the list and not its
// full contents.
QStringList names(const QList<BirthdayEntry>& people)
{
    QStringList list;
    for (const BirthdayEntry& p : people)
        list << p.name;
    return list;
}

// No snack bar and a bar without text both give an empty string, which lets tests compare with ""
// to say that nothing was announced.
QString snackText(QWidget* widget)
{
    const SnackBar* bar = SnackBar::current(widget);
    return bar ? bar->text() : QString();
}

// A birthdays item of `count` people, in the list's order: the n-th is
// "Personne n", born on the day and month that keep that order.
PlaylistItem longList(int count)
{
    // Days stay within 1 to 28, so they exist in every month, and the month grows with i: for 3000
    // people, i = 249 gives month 1, i = 250 gives 2 and i = 2999 gives 12. The padding to five
    // digits makes text order follow numeric order.
    QList<BirthdayEntry> entries;
    for (int i = 0; i < count; ++i) {
        entries.append(BirthdayEntry{.name = QString("Personne %1").arg(i, 5, 10, QChar('0')),
                                     .team = "Atelier",
                                     .day = 1 + (i % 28),
                                     .month = 1 + i * 12 / count});
    }
    // Within a month the day decides, then the name: in a list of 3000, i = 28 is also born on 1
    // January and lands right after i = 0. Tests therefore read the person at a position from
    // people() and do not work the name out from the number.
    BirthdayEntry::sort(entries);
    Json people = Json::array();
    for (const BirthdayEntry& e : entries)
        people.push_back(e.toJson());
    return infoModuleItem(Json{{"people", people}}, 15, std::nullopt, "birthdays");
}

// Owns the window, the fakes and one editor at a time. Pointers that open() gives are borrowed and
// end with the next open() or with TearDown().
class BirthdaysDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window's size bounds how many rows can be in view, on which the limits on made rows
        // depend. It is shown because tests rely on isVisible(), which a child widget inside it
        // only answers with true once its ancestors are shown.
        window.resize(900, 1000);
        window.show();
    }

    void TearDown() override
    {
        // The editor goes first, then deferred deletions run while the window and the fakes still
        // exist. The link timeout is static, so leaving it set would carry it into the next test.
        dialog_.reset();
        uitest::flushDeletes();
        BirthdayImportDialog::setLinkReceiveTimeoutForTesting(std::nullopt);
    }

    // Without `initial` the editor starts a new item; `round` picks the round variant. The dialog
    // is a child of the window but is owned by dialog_.
    BirthdaysDialog* open(std::optional<PlaylistItem> initial = std::nullopt, bool round = false)
    {
        // The old editor is destroyed before the new one is built. Assigning straight away would
        // have both alive under the window for a moment.
        dialog_.reset();
        dialog_ = std::make_unique<BirthdaysDialog>(std::move(initial), round, &window);
        dialog_->show();
        return dialog_.get();
    }

    // Adds a person through the person editor.
    void addPerson(BirthdaysDialog* d, const QString& name, int day, int month, const QString& year = {})
    {
        // The size before the click is what the final wait compares with, so the helper works on a
        // list that already has people.
        const qsizetype before = d->people().size();
        click(d->addPersonButton());
        BirthdayPersonDialog* person = openDialog<BirthdayPersonDialog>(d);
        ASSERT_TRUE(person);
        type(person->nameField(), name);
        // Both boxes count from zero: 7 November is month index 10 and day index 6.
        person->monthBox()->setCurrentIndex(month - 1);
        person->dayBox()->setCurrentIndex(day - 1);
        type(person->yearField(), year);
        ASSERT_TRUE(person->okButton()->isEnabled());
        click(person->okButton());
        // The person reaches the list after the person editor has closed, not within the click.
        // Returning earlier would let the caller read the list without them.
        EXPECT_TRUE(waitUntil([&] { return d->people().size() == before + 1; }));
    }

    // Pastes `text` into the import dialog and runs it; gives the dialog.
    BirthdayImportDialog* importText(BirthdaysDialog* d, const QString& text)
    {
        // Leaves the import running when it returns. Callers wait for its outcome themselves: a
        // new list size, a merge question or an error text.
        click(d->importButton());
        BirthdayImportDialog* import = openDialog<BirthdayImportDialog>(d);
        if (!import)
            return nullptr;
        import->textField()->setPlainText(text);
        click(import->goButton());
        return import;
    }

    // Members are destroyed from the last to the first, so the editor goes before the window that
    // is its Qt parent; the other way round, the window would delete it and dialog_ would delete
    // it again. The platform and the clock outlive both.
    TestPlatform platform_;
    TestClock clock_;
    QWidget window;
    std::unique_ptr<BirthdaysDialog> dialog_;
};

// Follows a new item from the empty state to the saved JSON. Save stays disabled until the list
// has a person, and the export button offers a template while there is nobody to export.
TEST_F(BirthdaysDialogTest, ANewItemStartsEmptyAndSavesThePeopleAdded)
{
    BirthdaysDialog* d = open();
    EXPECT_EQ(d->windowTitle(), "Ajouter : Anniversaires");
    EXPECT_EQ(d->saveButton()->text(), "Enregistrer");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_EQ(d->exportButton()->text(), "Fichier modèle");
    EXPECT_EQ(d->countLabel()->text(), "Personnes (0)");
    EXPECT_TRUE(d->emptyLabel()->isVisible());

    // Ninon is typed with spaces around her name and before Émile, whose birthday is earlier. The
    // checks below expect the trimmed name and the order by date: 2 January, then 7 November.
    addPerson(d, "  Ninon ", 7, 11, "1990");
    addPerson(d, "Émile", 2, 1);
    EXPECT_TRUE(d->saveButton()->isEnabled());
    EXPECT_EQ(d->exportButton()->text(), "Exporter la liste");
    EXPECT_EQ(d->countLabel()->text(), "Personnes (2)");
    EXPECT_FALSE(d->emptyLabel()->isVisible());
    EXPECT_EQ(names(d->people()), (QStringList{"Émile", "Ninon"}));
    ASSERT_EQ(d->personRows().size(), 2);
    EXPECT_EQ(d->personRows()[1]->accessibleName(), "Ninon · 1990, 7 nov.");

    // These two choices are what the saved config shows as "nameStyle":"full" and
    // "yearStyle":"year".
    uitest::buttonWithText<QAbstractButton>(d, "Prénom et nom")->click();
    uitest::buttonWithText<QAbstractButton>(d, "L’année (1995)")->click();
    type(d->durationField(), "2");
    click(d->saveButton());
    // Saving finishes after the click returns, and savedItem() stays empty until then.
    ASSERT_TRUE(waitUntil([&] { return d->savedItem().has_value(); }));
    const PlaylistItem item = *d->savedItem();
    // A new item has no id of its own yet; the editor leaves it empty.
    EXPECT_EQ(item.id(), "");
    EXPECT_EQ(item.rawType(), "birthdays");
    EXPECT_EQ(item.durationSec(), 15);  // 2 breaks the information-module rule
    // The whole text is compared, so key order counts too: the JSON type keeps insertion order.
    // Émile has no year, and her entry has no "year" key rather than a null one.
    EXPECT_EQ(item.extra().dump(),
              R"({"birthdays":{"people":[{"name":"Émile","day":2,"month":1},{"name":"Ninon","day":7,"month":11,"year":1990}],)"
              R"("message":"Toute l'équipe vous souhaite une belle journée","weekend":true,"nameStyle":"full",)"
              R"("yearStyle":"year","bg":"#EFE7FF"}})");
}

// Opens the editor the way the rest of the program does, once on a stored item and once as a new
// round item, and cancels both.
TEST_F(BirthdaysDialogTest, TheLauncherOpensTheEditorInBothForms)
{
    const PlaylistItem stored = infoModuleItem(Json::parse(R"({"people": [{"name": "Ninon", "day": 3, "month": 3}]})"),
                                               20, std::nullopt, "birthdays")
                                    .copyWith({.id = QString("b-2")});
    struct Case {
        const char* rawType;
        std::optional<PlaylistItem> initial;
        const char* title;
        bool round;
    };
    for (const Case& c : {Case{"birthdays", stored, "Anniversaires", false},
                          Case{"round_birthdays", std::nullopt, "Ajouter : Anniversaires (rond)", true}}) {
        // The task has to be kept while the dialog is open: it is what later yields the outcome.
        auto opening = showInfoModuleDialog(&window, c.rawType, c.initial);
        BirthdaysDialog* d = openDialog<BirthdaysDialog>(&window);
        ASSERT_TRUE(d) << c.rawType;
        EXPECT_EQ(d->windowTitle(), c.title);
        EXPECT_EQ(d->isRound(), c.round);
        EXPECT_EQ(d->people().size(), c.initial ? 1 : 0);
        click(d->cancelButton());
        // Cancelling completes the task with an empty result, so runTask() returns and no item is
        // given.
        EXPECT_FALSE(runTask(std::move(opening)));
        // Deletes the closed editor before the next case, which searches under the same window.
        uitest::flushDeletes();
    }
}

// The round variant differs in two places of the saved item: its raw type, and the key "round"
// that holds the config in place of "birthdays".
TEST_F(BirthdaysDialogTest, TheRoundVariantSavesUnderRound)
{
    BirthdaysDialog* d = open(std::nullopt, true);
    EXPECT_EQ(d->windowTitle(), "Ajouter : Anniversaires (rond)");
    addPerson(d, "Ninon", 3, 3);
    click(d->saveButton());
    ASSERT_TRUE(waitUntil([&] { return d->savedItem().has_value(); }));
    EXPECT_EQ(d->savedItem()->rawType(), "round_birthdays");
    EXPECT_TRUE(d->savedItem()->extra().at("round").contains("people"));
}

// Walks through the person editor's rules one field at a time. The OK button is the common
// outcome: it is enabled only when name, day and year are acceptable together.
TEST_F(BirthdaysDialogTest, ThePersonEditorChecksDayMonthYearAndName)
{
    BirthdaysDialog* d = open();
    click(d->addPersonButton());
    BirthdayPersonDialog* p = openDialog<BirthdayPersonDialog>(d);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->windowTitle(), "Ajouter une personne");
    // Today on the test clock: 2 March.
    EXPECT_EQ(p->dayBox()->currentText(), "2");
    // The editor proposes the clock's date. The day box lists 31 days even for months that are
    // shorter, so an impossible pair can be chosen and has to be caught by the warning.
    EXPECT_EQ(p->monthBox()->currentText(), "mars");
    EXPECT_EQ(p->dayBox()->itemText(0), "1er");
    EXPECT_EQ(p->dayBox()->count(), 31);
    EXPECT_FALSE(p->okButton()->isEnabled());  // no name yet

    // A name made of blanks counts as no name, while one with blanks around it is accepted and
    // trimmed in entry().
    type(p->nameField(), "   ");
    EXPECT_FALSE(p->okButton()->isEnabled());
    type(p->nameField(), " Gildas ");
    EXPECT_TRUE(p->okButton()->isEnabled());

    // Index 3 with index 30 means 31 April, which does not exist: the warning shows and OK is
    // refused. Index 1 with index 28 means 29 February, which is accepted while no year is given.
    p->monthBox()->setCurrentIndex(3);  // avril
    p->dayBox()->setCurrentIndex(30);   // 31
    EXPECT_TRUE(p->dayWarning()->isVisible());
    EXPECT_EQ(p->dayWarning()->text(), "Ce jour n’existe pas dans ce mois.");
    EXPECT_FALSE(p->okButton()->isEnabled());
    p->monthBox()->setCurrentIndex(1);  // février
    p->dayBox()->setCurrentIndex(28);   // 29
    EXPECT_FALSE(p->dayWarning()->isVisible());
    EXPECT_TRUE(p->okButton()->isEnabled());

    // Just outside the range on both sides, plus letters. An empty year is allowed, so "abcd" is
    // refused only if the letters really stay in the field.
    for (const char* year : {"1900", "abcd", "2027"}) {
        type(p->yearField(), year);
        EXPECT_FALSE(p->okButton()->isEnabled()) << year;
    }
    // The year may be left out; otherwise the range ends at 1901 and 2026, both included. The date
    // is still 29 February here and none of these years is a leap year, so the day check does not
    // look at the year.
    for (const char* year : {"", "2026", "1901"}) {
        type(p->yearField(), year);
        EXPECT_TRUE(p->okButton()->isEnabled()) << year;
    }
    type(p->yearField(), "1985");
    EXPECT_EQ(p->entry(), (BirthdayEntry{.name = "Gildas", .day = 29, .month = 2, .year = 1985}));

    // Enter in a field does not close the dialog.
    QTest::keyClick(p->nameField(), Qt::Key_Return);
    EXPECT_TRUE(p->isVisible());
    click(uitest::buttonWithText<QAbstractButton>(p, "Annuler"));
    // Cancelling should produce nothing, which cannot be waited for. A short run of the event loop
    // gives an unwanted person the time to turn up.
    processEventsFor(50ms);
    EXPECT_TRUE(d->people().isEmpty());

    // The letter is the first one in upper case with its accent kept. A name without a letter to
    // show falls back to a question mark.
    EXPECT_EQ(BirthdayAvatar::letterOf("éric"), "É");
    EXPECT_EQ(BirthdayAvatar::letterOf(" "), "?");
}

// A changed birthday re-sorts the list, and removing the last person brings the editor back to its
// starting state.
TEST_F(BirthdaysDialogTest, EditingMovesTheRowAndRemovingEmptiesTheList)
{
    BirthdaysDialog* d = open();
    addPerson(d, "Ninon", 3, 3);
    addPerson(d, "Gildas", 5, 5);
    EXPECT_EQ(names(d->people()), (QStringList{"Ninon", "Gildas"}));

    click(d->personRows()[0]);
    BirthdayPersonDialog* p = openDialog<BirthdayPersonDialog>(d);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->windowTitle(), "Modifier");
    EXPECT_EQ(p->nameField()->text(), "Ninon");
    // Index 11 is December, which puts Ninon behind Gildas, born in May.
    p->monthBox()->setCurrentIndex(11);
    click(p->okButton());
    // The wait's own result is not checked: if the change does not arrive, the comparison of names
    // right after it reports the list as it is.
    waitUntil([&] { return d->people().size() == 2 && d->people()[1].name == "Ninon"; });
    EXPECT_EQ(names(d->people()), (QStringList{"Gildas", "Ninon"}));
    EXPECT_EQ(d->people()[1].month, 12);

    // The first row is asked for again on each round, because the rows shift up after a removal. A
    // removal takes effect within the click, so nothing is waited for.
    for (int i = 0; i < 2; ++i) {
        auto* remove = d->personRows()[0]->findChild<IconButton*>();
        ASSERT_TRUE(remove);
        EXPECT_EQ(remove->toolTip(), "Retirer");
        click(remove);
    }
    EXPECT_TRUE(d->people().isEmpty());
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_TRUE(d->emptyLabel()->isVisible());
    EXPECT_EQ(d->exportButton()->text(), "Fichier modèle");
}

// Adds photos on disk and a stored item to the editor fixture. The files live in the test
// platform's folders.
class StoredBirthdaysTest : public BirthdaysDialogTest {
protected:
    // A photo file in the media folder.
    QString mediaPhoto(const QString& name)
    {
        // The folder may not exist yet, and saving an image does not create it. The plain red lets
        // a later test recognise the photo by its colour.
        QDir().mkpath(platform_.mediaDir());
        const QString path = QDir(platform_.mediaDir()).filePath(name);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The format is given by name, so the file is a JPEG whatever extension `name` has.
        image.save(path, "JPG");
        return path;
    }

    // Builds an item whose people each meet a different loading rule: a photo outside the media
    // folder, a valid photo with an untrimmed name, an impossible date, and a photo name
    // containing a path. The two tests that use it expect three people from the four.
    PlaylistItem stored()
    {
        const QString inside = mediaPhoto("person_1.jpg");
        const QString outsideDir = platform_.documentsDir() + "/ailleurs";
        QDir().mkpath(outsideDir);
        const QString outside = outsideDir + "/secret.jpg";
        // The file outside the media folder is a true copy of the valid photo. What makes the
        // editor drop it is its place on disk and not unreadable contents.
        QFile::copy(inside, outside);
        Json extra = Json::object();
        extra["birthdays"] = Json::parse(R"({
            "people": [
                {"name": "Zoé", "day": 15, "month": 8, "photo": "evil.jpg"},
                {"name": " Ninon ", "last": "De La Côte", "day": 3, "month": 3, "year": 1990, "photo": "person_1.jpg"},
                {"name": "Gildas", "day": 31, "month": 4},
                {"name": "Anne", "day": 1, "month": 1, "photo": "../person_1.jpg"}
            ],
            "message": "", "showAge": true, "custom": {"a": 1}, "bg": "#102030"})");
        // Maps photo names to local paths. The entry for "n.jpg" holds a number where a path is
        // expected, so loading must also cope with a value of the wrong type.
        extra["_legalFiles"] = {{"person_1.jpg", inside.toStdString()},
                                {"evil.jpg", outside.toStdString()},
                                {"../person_1.jpg", inside.toStdString()},
                                {"n.jpg", 12}};
        // This key sits beside the "birthdays" config and not in it, to see that the editor
        // carries over settings it has no field for.
        extra["headerLogo"] = true;
        return PlaylistItem(PlaylistItem::Fields{.id = "item-7", .type = PlaylistItemType::unknown,
                                                 .rawType = QString("birthdays"), .durationSec = 25,
                                                 .transition = QString("fade"), .extra = extra});
    }
};

// Opens the stored item, saves it without a change and compares both ends. The first half checks
// what is filtered or converted on loading, the second what survives in the saved item.
TEST_F(StoredBirthdaysTest, AnEditedItemKeepsWhatTheEditorDoesNotShowAndOnlyMediaPhotos)
{
    const PlaylistItem item = stored();
    BirthdaysDialog* d = open(item);
    EXPECT_EQ(d->windowTitle(), "Anniversaires");
    // The stored config has no "yearStyle", only "showAge": true, and the editor turns that into
    // the style "age".
    EXPECT_EQ(d->yearStyle(), "age");
    EXPECT_EQ(d->messageField()->toPlainText(), "");
    EXPECT_EQ(d->background(), QColor(0x10, 0x20, 0x30));
    // Gildas is gone because 31 April does not exist. The others are sorted by date, so Zoé moves
    // from first to last.
    ASSERT_EQ(names(d->people()), (QStringList{"Anne", "Ninon", "Zoé"}));
    EXPECT_FALSE(d->people()[0].photo);  // not a plain file name
    EXPECT_EQ(d->people()[1].photo, "person_1.jpg");
    EXPECT_FALSE(d->people()[2].photo);  // outside the media folder
    EXPECT_EQ(d->durationField()->text(), "25");

    click(d->saveButton());
    ASSERT_TRUE(waitUntil([&] { return d->savedItem().has_value(); }));
    const PlaylistItem saved = *d->savedItem();
    EXPECT_EQ(saved.id(), "item-7");
    EXPECT_EQ(saved.transition(), "fade");
    EXPECT_EQ(saved.durationSec(), 25);
    EXPECT_EQ(saved.extra().at("headerLogo"), true);
    const Json& cfg = saved.extra().at("birthdays");
    // The older "showAge" stays next to the "yearStyle" derived from it, so the saved config
    // carries both.
    EXPECT_EQ(cfg.at("showAge"), true);
    EXPECT_EQ(cfg.at("yearStyle"), "age");
    EXPECT_EQ(cfg.at("custom").dump(), R"({"a":1})");
    // The stored message was empty and shows as empty in the field, yet saving writes the default
    // sentence.
    EXPECT_EQ(cfg.at("message"), "Toute l'équipe vous souhaite une belle journée");
    EXPECT_EQ(cfg.at("bg"), "#102030");
    EXPECT_EQ(cfg.at("people").dump(),
              R"([{"name":"Anne","day":1,"month":1},)"
              R"({"name":"Ninon","last":"De La Côte","day":3,"month":3,"year":1990,"photo":"person_1.jpg"},)"
              R"({"name":"Zoé","day":15,"month":8}])");
    // The file map is rebuilt from the photos still in use. Only Ninon's is left, so the outside
    // file, the path name and the number are not written back.
    EXPECT_EQ(saved.extra().at("_legalFiles").dump(),
              Json({{"person_1.jpg", QDir(platform_.mediaDir()).filePath("person_1.jpg").toStdString()}}).dump());
}

// Follows a photo from the picker to the bytes the player receives: picked, stored under a new
// name, saved with the item, then sent as a part of the request.
TEST_F(StoredBirthdaysTest, APickedPhotoIsUploadedUnderItsNameWhenTheProgrammeIsSent)
{
    BirthdaysDialog* d = open();
    const QString picked = platform_.documentsDir() + "/Vacances.JPEG";
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picked, "JPG"));
    // The fake picker answers from a queue, so the file has to be queued before the photo button
    // is clicked.
    platform_.filePicker().enqueueImagePath(picked);

    click(d->addPersonButton());
    BirthdayPersonDialog* p = openDialog<BirthdayPersonDialog>(d);
    ASSERT_TRUE(p);
    type(p->nameField(), "Ninon");
    click(p->photoButton());
    waitUntil([&] { return p->photo().has_value(); });
    ASSERT_TRUE(p->photo());
    // The picked file's own name does not survive: "Vacances.JPEG" becomes a name starting with
    // "person_", with the extension in lower case.
    EXPECT_TRUE(p->photo()->startsWith("person_"));
    EXPECT_TRUE(p->photo()->endsWith(".jpeg"));
    EXPECT_EQ(p->photoButton()->text(), "Changer");
    ASSERT_EQ(platform_.filePicker().imageRequests().size(), 1);
    // The picker is asked to deliver an image of at most 800 by 800, so large pictures are reduced
    // before they reach the editor.
    EXPECT_EQ(platform_.filePicker().imageRequests()[0].maxWidth, 800);
    EXPECT_EQ(platform_.filePicker().imageRequests()[0].maxHeight, 800);
    EXPECT_EQ(platform_.filePicker().imageRequests()[0].imageQuality, 85);
    // Copied now, because the person editor closes on the next click and must not be read after
    // that.
    const QString photo = *p->photo();
    click(p->okButton());
    waitUntil([&] { return !d->people().isEmpty(); });
    click(d->saveButton());
    ASSERT_TRUE(waitUntil([&] { return d->savedItem().has_value(); }));
    // A new item is saved with an empty id, so one is set before the item goes into a programme.
    const PlaylistItem item = d->savedItem()->copyWith({.id = QString("b-1")});

    FakePlayer player;
    const SavedPlaylist programme({.localId = "p", .name = "Accueil", .loop = true, .items = {item}});
    const ManifestBuildResult built = ManifestBuilder::build(programme);
    DeviceApi api;
    // runTask() runs the event loop until the sending is over, so the fake player's list of
    // requests is complete afterwards.
    runTask(api.sendManifest(FakePlayer::address(), player.playerPort(), built.playlist.toJson(), built.files));
    ASSERT_EQ(player.requestCount(), 1);
    const auto request = player.requests()[0];
    // Stays false when no part carries the photo's name. When one does, its size must also equal
    // that of the local file in the item's map, which shows that the stored file was sent in full.
    bool uploaded = false;
    for (const auto& part : request.parts) {
        if (part.fileName == photo.toUtf8())
            uploaded = part.size == QFileInfo(d->savedItem()->extra().at("_legalFiles").at(photo.toStdString())
                                                  .get<std::string>().c_str()).size();
    }
    EXPECT_TRUE(uploaded);
    // The player reads the photo's name in the people list, never a path.
    const std::string manifest = built.playlist.toJson().dump();
    // The first search proves that the name is in the manifest; the second that no local folder
    // leaked into it.
    EXPECT_NE(manifest.find("\"photo\":\"" + photo.toStdString() + "\""), std::string::npos);
    EXPECT_EQ(manifest.find(platform_.mediaDir().toStdString()), std::string::npos);
}

// An import into a list that already has people asks what to do. The three answers are tried one
// after another on the same editor, so each starts from the list the answer before it left.
TEST_F(BirthdaysDialogTest, TheMergeQuestionHasThreeAnswers)
{
    BirthdaysDialog* d = open();
    // Into an empty list: added without a question.
    BirthdayImportDialog* import = importText(d, "Ninon ; Comptabilité ; 07/11\nGildas ; Atelier ; 3 mars");
    ASSERT_TRUE(import);
    // 7 November and 3 March: "07/11" is read as day then month, and a month written in words
    // works as well.
    waitUntil([&] { return d->people().size() == 2; });
    EXPECT_EQ(snackText(d), "2 personne(s) ajoutée(s).");

    // Imports the same two people each time. Anne is new; Gildas has the birthday already in the
    // list but brings a year, which tells a match apart from a second entry.
    const auto answer = [&](const QString& button) {
        ASSERT_TRUE(importText(d, "Anne ; Direction ; 1er janvier\nGildas ; Atelier ; 3 mars 1990"));
        MessageDialog* question = nullptr;
        waitUntil([&] {
            // An answered question may still be among the children, so only a visible one with the
            // expected title is taken.
            for (MessageDialog* m : d->findChildren<MessageDialog*>()) {
                if (m->isVisible() && m->windowTitle() == "2 personne(s) trouvée(s)")
                    question = m;
            }
            return question != nullptr;
        });
        ASSERT_TRUE(question);
        EXPECT_EQ(question->textLabel()->text(),
                  "Remplacer la liste actuelle (fichier mis à jour), ou ajouter ces personnes à la liste ?");
        click(question->button(button));
    };

    // The two people were read but are not applied. The short run of the event loop leaves time
    // for a late change before the list is compared.
    answer("Annuler");
    processEventsFor(50ms);
    EXPECT_EQ(names(d->people()), (QStringList{"Gildas", "Ninon"}));

    answer("Ajouter");
    // Three and not four: the imported Gildas is merged into the one present and gives him the
    // year 1990. The snack bar counts Anne alone as added.
    waitUntil([&] { return d->people().size() == 3; });
    EXPECT_EQ(names(d->people()), (QStringList{"Anne", "Gildas", "Ninon"}));
    EXPECT_EQ(d->people()[1].year, 1990);  // Gildas only gained his year
    EXPECT_EQ(snackText(d), "1 personne(s) ajoutée(s).");

    answer("Remplacer");
    // Ninon is not in the imported text, so replacing drops her. The size goes from three to two,
    // which is what the wait can see.
    waitUntil([&] { return d->people().size() == 2; });
    EXPECT_EQ(names(d->people()), (QStringList{"Anne", "Gildas"}));
    EXPECT_EQ(snackText(d), "Liste remplacée : 2 personne(s).");
}

// Keeps one import dialog open through three failures and a success, which shows that an error
// leaves it usable.
TEST_F(BirthdaysDialogTest, TheImportDialogReadsFilesAndShowsItsErrors)
{
    BirthdaysDialog* d = open();
    click(d->importButton());
    BirthdayImportDialog* import = openDialog<BirthdayImportDialog>(d);
    ASSERT_TRUE(import);
    EXPECT_EQ(import->windowTitle(), "Importer une liste");

    // Nothing recognised.
    import->textField()->setPlainText("HTTPS://exemple.test/liste.csv");
    // The text is an address with its scheme in capitals. The expected answer is the one for a
    // text without people, not the one for an unreadable link.
    click(import->goButton());
    waitUntil([&] { return import->error().has_value(); });
    EXPECT_EQ(import->errorLabel()->text(), BirthdayImportDialog::kNothingMessage);
    EXPECT_EQ(import->errorLabel()->accessibleName(), BirthdayImportDialog::kNothingMessage);

    // A file of the wrong kind, then the picker cancelled.
    platform_.filePicker().enqueuePaths({listFixture("make_fixtures.sh")});
    // A shell script stands for a file that is no list. Its kind is refused after the picker has
    // returned it, so the extension filter of the picker is not the sole check.
    click(import->fileButton());
    waitUntil([&] { return !import->isBusy(); });
    EXPECT_EQ(import->errorLabel()->text(), "Fichier illisible : choisissez un fichier Excel (.xlsx) ou CSV. "
                                            "Enregistrez-le au format Excel (.xlsx) ou CSV.");
    // Nothing is queued for this second request, which the fake picker treats as a cancel. The
    // import dialog just stops being busy and stays open.
    click(import->fileButton());
    waitUntil([&] { return !import->isBusy(); });
    EXPECT_TRUE(import->isVisible());
    ASSERT_EQ(platform_.filePicker().fileRequests().size(), 2);
    EXPECT_EQ(platform_.filePicker().fileRequests()[0].allowedExtensions, (QStringList{"xlsx", "csv", "txt"}));

    // The spreadsheet made by an office suite.
    platform_.filePicker().enqueuePaths({listFixture("liste.xlsx")});
    click(import->fileButton());
    // A successful import reaches the editor's list directly, as the list was empty and there is
    // nothing to ask.
    waitUntil([&] { return d->people().size() == 4; });
    EXPECT_EQ(names(d->people()), (QStringList{"Ninon", "Zoé", "Gildas", "Émile"}));
}

// Reads a published list from a local server: first three ways of failing in the same dialog, then
// the address that works.
TEST_F(BirthdaysDialogTest, ALinkIsFetchedAndItsFailuresShown)
{
    FakeHttpServer server;
    ASSERT_TRUE(server.listen());
    QFile csv(listFixture("liste.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Registers one good address and two bad ones. "/absent", used below, has no reply set, so the
    // server answers it as an unknown address.
    server.setReply("GET", "/pub", FakeHttpServer::Reply::text(csv.readAll(), 200, "text/csv"));
    FakeHttpServer::Reply silent;
    silent.neverAnswer = true;
    server.setReply("GET", "/slow", silent);
    // One byte above the limit is the smallest body that must be refused, so this also fails if
    // the comparison is off by one.
    server.setReply("GET", "/big", FakeHttpServer::Reply::text(QByteArray(BirthdayListIo::kMaxLinkBytes + 1, 'x'), 200));
    // Without a short timeout, the address that never answers would hold the test for the normal
    // waiting time.
    BirthdayImportDialog::setLinkReceiveTimeoutForTesting(300ms);

    BirthdaysDialog* d = open();
    click(d->importButton());
    BirthdayImportDialog* import = openDialog<BirthdayImportDialog>(d);
    ASSERT_TRUE(import);
    const std::vector<std::pair<QString, QString>> failures{
        {"/absent",
         "Lien illisible : vérifiez que la feuille est publiée au format CSV (Fichier > Partager > Publier sur le Web)."},
        {"/slow",
         "Lien illisible : vérifiez que la feuille est publiée au format CSV (Fichier > Partager > Publier sur le Web)."},
        {"/big", "Lien illisible : la feuille publiée dépasse 4 Mo, ce n’est pas une liste d’anniversaires."},
    };
    // The address is put between blanks and a newline, as text pasted from elsewhere often is, and
    // must still be recognised as a link.
    for (const auto& [path, message] : failures) {
        import->textField()->setPlainText("  " + server.url(path).toString() + "\n");
        click(import->goButton());
        // The busy state is set within the click: both ways to start an import are disabled before
        // control returns, so a second one cannot begin. The button's own text comes back after
        // the failure.
        EXPECT_TRUE(import->isBusy());
        EXPECT_EQ(import->goButton()->text(), "Lecture…");
        EXPECT_FALSE(import->goButton()->isEnabled());
        EXPECT_FALSE(import->fileButton()->isEnabled());
        waitUntil([&] { return !import->isBusy(); }, 20s);
        EXPECT_EQ(import->errorLabel()->text(), message) << path.toStdString();
        EXPECT_EQ(import->goButton()->text(), "Importer le texte");
    }

    import->textField()->setPlainText(server.url("/pub").toString());
    click(import->goButton());
    // The last failure does not prevent this import, and the list is empty, so the four people are
    // added without a question.
    waitUntil([&] { return d->people().size() == 4; }, 20s);
    EXPECT_EQ(snackText(d), "4 personne(s) ajoutée(s).");
}

#ifdef VT_SCREENSHOT_TOOL
// Pictures for a person to look at (scripts/screenshot.sh), outside the test suite.
TEST_F(StoredBirthdaysTest, Screenshots)
{
    // The folder comes from the environment, and each picture goes into it under a fixed name.
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    BirthdaysDialog* d = open(stored());
    d->resize(d->sizeHint().width(), 1100);
    processEventsFor(100ms);
    EXPECT_TRUE(d->grab().save(folder + "/birthdays.png"));
    click(d->personRows()[1]);
    BirthdayPersonDialog* p = openDialog<BirthdayPersonDialog>(d);
    ASSERT_TRUE(p);
    // 31 April, so that the picture includes the warning about a day that does not exist. The
    // editor is cancelled afterwards and the list stays as it was.
    p->dayBox()->setCurrentIndex(30);
    p->monthBox()->setCurrentIndex(3);
    processEventsFor(100ms);
    EXPECT_TRUE(p->grab().save(folder + "/birthday_person.png"));
    click(uitest::buttonWithText<QAbstractButton>(p, "Annuler"));
    click(d->importButton());
    BirthdayImportDialog* import = openDialog<BirthdayImportDialog>(d);
    ASSERT_TRUE(import);
    import->textField()->setPlainText("rien");
    click(import->goButton());
    waitUntil([&] { return import->error().has_value(); });
    processEventsFor(100ms);
    EXPECT_TRUE(import->grab().save(folder + "/birthday_import.png"));
}
#endif

// One button writes either a template or the list, depending on whether there are people. The fake
// file selector gets one queued answer for each of the four clicks.
TEST_F(BirthdaysDialogTest, ExportWritesTheListOrTheTemplate)
{
    BirthdaysDialog* d = open();
    const QString model = platform_.documentsDir() + "/modele.csv";
    platform_.fileSelector().enqueueSaveFile(model);
    click(d->exportButton());
    // The file can exist before its contents are complete, so the wait also asks for the message
    // that follows the write.
    waitUntil([&] { return QFileInfo::exists(model) && !snackText(d).isEmpty(); });
    EXPECT_EQ(snackText(d),
              "Modèle enregistré : ouvrez-le dans Excel ou Google Sheets, remplissez-le, puis « Importer ».");
    QFile modelFile(model);
    ASSERT_TRUE(modelFile.open(QIODevice::ReadOnly));
    // The file starts with the UTF-8 byte order mark, which lets spreadsheet programs recognise
    // the encoding of the accents. Fields are separated by semicolons and lines end with CR LF.
    EXPECT_EQ(modelFile.readAll(), "\xEF\xBB\xBF" "Prénom;Nom;Date (jour/mois, année facultative);Service\r\n");
    ASSERT_EQ(platform_.fileSelector().requests().size(), 1);
    EXPECT_EQ(platform_.fileSelector().requests()[0].title, "Enregistrer la liste des anniversaires");
    EXPECT_EQ(platform_.fileSelector().requests()[0].suggestedName, "anniversaires.csv");

    addPerson(d, "Ninon", 5, 3, "1990");
    const QString list = platform_.documentsDir() + "/liste.csv";
    platform_.fileSelector().enqueueSaveFile(list);
    click(d->exportButton());
    // The template's message may still be on screen, so the wait looks for the start of the new
    // one and not merely for some text.
    waitUntil([&] { return snackText(d).startsWith("Liste enregistrée"); });
    EXPECT_EQ(snackText(d), "Liste enregistrée : complétez-la dans Excel ou Google Sheets, puis « Importer ».");
    QFile listFile(list);
    ASSERT_TRUE(listFile.open(QIODevice::ReadOnly));
    // Day and month are written with two digits. The last name and the team are empty but keep
    // their separators, so the columns stay in place.
    EXPECT_TRUE(listFile.readAll().endsWith("\r\nNinon;;05/03/1990;\r\n"));

    // A folder in the way: the write fails and says so.
    const QString folder = platform_.documentsDir() + "/dossier.csv";
    // A folder with the chosen name cannot be opened for writing, which gives a failed write
    // without touching permissions.
    QDir().mkpath(folder);
    platform_.fileSelector().enqueueSaveFile(folder);
    click(d->exportButton());
    waitUntil([&] { return snackText(d).startsWith("Enregistrement impossible"); });
    EXPECT_EQ(snackText(d), "Enregistrement impossible : Écriture du fichier impossible");
    EXPECT_EQ(d->people().size(), 1);

    // Cancelled: nothing written, no message.
    SnackBar::current(d)->dismiss();
    platform_.fileSelector().enqueueSaveFile(std::nullopt);
    click(d->exportButton());
    // The end of a cancelled export shows in the button being enabled again. The count of four
    // requests proves that the selector was really asked this last time.
    waitUntil([&] { return d->exportButton()->isEnabled(); });
    EXPECT_EQ(platform_.fileSelector().requests().size(), 4);
}

// A keystroke at the limit is refused outright, while pasted text is cut to the room that is left.
// Both are tried in the middle of the text, where cutting at the end would show.
TEST_F(BirthdaysDialogTest, TheMessageRefusesAKeystrokeAtItsLimitAndCutsWhatIsPasted)
{
    BirthdaysDialog* d = open();
    QPlainTextEdit* field = d->messageField();
    // 90 characters, the limit. Two different halves make it visible when a character is pushed
    // out at the end or lost in the middle.
    const QString full = QString(45, u'a') + QString(45, u'b');
    field->setPlainText(full);
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(10);
    field->setTextCursor(cursor);

    // Typing at the limit: nothing changes, the cursor stays where it was.
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_Return, Qt::Key_Space}) {
        // A letter, a line break and a space can each take a different way into a text field, so
        // each must be refused. The cursor is checked as well, since restoring the old text could
        // move it.
        QTest::keyClick(field, key);
        EXPECT_EQ(field->toPlainText(), full) << key;
        EXPECT_EQ(field->textCursor().position(), 10) << key;
    }
    EXPECT_TRUE(uitest::showsText(d, "90/90"));

    // Over a selection a keystroke takes the selection's place.
    cursor.setPosition(0);
    // Selects the first five characters. Replacing them with one letter is allowed at the limit
    // because the text gets shorter: 90 - 5 + 1 = 86.
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    QTest::keyClick(field, Qt::Key_Z);
    EXPECT_EQ(field->toPlainText(), "z" + full.mid(5));
    EXPECT_EQ(field->textCursor().position(), 1);

    // 86 characters: a paste of 10 keeps its first 4, where the cursor is.
    QApplication::clipboard()->setText("0123456789");
    field->paste();
    // The cursor stood after the "z", so the four digits that fit go there and the cursor moves
    // from 1 to 5. The text after it is untouched.
    EXPECT_EQ(field->toPlainText(), "z0123" + full.mid(5));
    EXPECT_EQ(field->toPlainText().size(), BirthdaysDialog::kMessageMaxLength);
    EXPECT_EQ(field->textCursor().position(), 5);
    // Deleting still works, and typing again fills the room made.
    QTest::keyClick(field, Qt::Key_Backspace);
    // Backspace removes the "3" and leaves 89 characters, so one more letter fits and brings the
    // text back to 90.
    QTest::keyClick(field, Qt::Key_Y);
    EXPECT_EQ(field->toPlainText(), "z012y" + full.mid(5));
    EXPECT_TRUE(uitest::showsText(d, "90/90"));
}

// Compares put() with the plain way of doing it: change the list, then sort all of it. Every
// change is tried as a new person and in place of each person of the list, and the signals are
// counted so that views hear of one row and not of a reset.
TEST(BirthdayPeopleModelTest, APersonTakesThePlaceASortOfTheWholeListGivesIt)
{
    // Ties on all three keys (month, day, folded name) keep their order.
    const QList<BirthdayEntry> list{
        {.name = "Anne", .day = 1, .month = 1},       {.name = "Émile", .team = "A", .day = 2, .month = 1},
        {.name = "emile", .team = "B", .day = 2, .month = 1}, {.name = "Emile", .team = "C", .day = 2, .month = 1},
        {.name = "Zoé", .day = 2, .month = 1},        {.name = "Gildas", .day = 5, .month = 3},
        {.name = "Ninon", .day = 7, .month = 11},
    };
    const QList<BirthdayEntry> changes{
        {.name = "émile", .team = "X", .day = 2, .month = 1},  // ties with three others
        {.name = "Aaron", .day = 1, .month = 1},
        {.name = "Zz", .day = 31, .month = 12},
        {.name = "Anne", .day = 1, .month = 1},
        {.name = "Léa", .day = 5, .month = 3},
    };
    for (const BirthdayEntry& change : changes) {
        // Position -1 stands for a new person; 0 to 6 replace the person there.
        for (int position = -1; position < list.size(); ++position) {
            QList<BirthdayEntry> expected = list;
            if (position < 0)
                expected.append(change);
            else
                expected[position] = change;
            // The sort keeps the order of equal entries, so where the change stood matters.
            // "émile" put over Anne at 0 stays ahead of the three others of that name, at 0;
            // appended, it comes after them, at 4.
            BirthdayEntry::sort(expected);

            BirthdayPeopleModel model;
            model.setPeople(list);
            // The spies are made after setPeople(), so the signals of filling the model are not
            // counted.
            QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
            QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
            QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
            QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
            QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
            // Gives the person's final position, which the checks below use both for the contents
            // and for the signals.
            const qsizetype at = model.put(position < 0 ? std::nullopt : std::optional<qsizetype>(position), change);
            const std::string label = change.name.toStdString() + " at " + std::to_string(position);
            EXPECT_EQ(model.people(), expected) << label;
            EXPECT_EQ(model.people().value(at), change);
            // Views hear of the one row: a new person is inserted; a changed
            // one moves (when its place changes) and then changes.
            EXPECT_EQ(removed.size(), 0) << label;
            EXPECT_EQ(reset.size(), 0) << label;
            if (position < 0) {
                ASSERT_EQ(inserted.size(), 1) << label;
                // The arguments of rowsInserted are parent, first and last; equal ends mean a
                // single row.
                EXPECT_EQ(inserted[0][1].toInt(), at);
                EXPECT_EQ(inserted[0][2].toInt(), at);
                EXPECT_EQ(moved.size() + changed.size(), 0) << label;
                continue;
            }
            EXPECT_EQ(inserted.size(), 0) << label;
            ASSERT_EQ(moved.size(), at == position ? 0 : 1) << label;
            // "Zz" put over position 0 ends at 6, and rowsMoved then names 7, because the row is
            // still counted in its old place. Moving up needs no such step: "émile" put over Ninon
            // at 6 ends at 4, and the signal says 4.
            if (at != position) {
                EXPECT_EQ(moved[0][1].toInt(), position) << label;
                // Qt counts the destination before the move.
                EXPECT_EQ(moved[0][4].toInt(), at > position ? at + 1 : at) << label;
            }
            // The change is announced for the row's new position, so a view that handles the move
            // first repaints the right row.
            ASSERT_EQ(changed.size(), 1) << label;
            EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), at) << label;
            EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), at) << label;
        }
    }
}

// The list has the height of all its people but widgets only for a small part of them. The test
// looks at the top, jumps to the end and removes a person there.
TEST_F(BirthdaysDialogTest, ALongListMakesOnlyTheRowsInView)
{
    BirthdaysDialog* d = open(longList(3000));
    BirthdayPeopleView* view = d->peopleView();
    ASSERT_EQ(d->people().size(), 3000);
    EXPECT_EQ(d->countLabel()->text(), "Personnes (3000)");
    // The full height is what gives the scroll bar its true range, although most rows have no
    // widget.
    EXPECT_EQ(view->height(), 3000 * view->rowHeight());
    ASSERT_FALSE(d->personRows().isEmpty());
    EXPECT_LE(view->rowsMade(), 40);
    EXPECT_EQ(view->positionOf(d->personRows()[0]), 0);
    EXPECT_EQ(d->personRows()[0]->accessibleName(), "Personne 00000 · Atelier, 1 janv.");

    // Scrolling to the end shows the last people with the same widgets.
    ListRow* last = view->showRow(2999);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->isVisible());
    EXPECT_EQ(last->accessibleName(), BirthdayPeopleModel::describe(d->people()[2999]));
    EXPECT_GT(d->scrollArea()->verticalScrollBar()->value(), 0);
    // Measured in the viewport's coordinates, so the test demands that the whole row is in sight
    // and not just a part.
    const QRect seen(last->mapTo(d->scrollArea()->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(d->scrollArea()->viewport()->rect().contains(seen));
    // A jump across the whole list may make some more widgets than the 40 allowed at the start,
    // but the number stays far from 3000.
    EXPECT_LE(view->rowsMade(), 60);

    // Removing one far down moves only the rows after it.
    const BirthdayEntry next = d->people()[2999];
    ListRow* before = view->personRow(2998);
    ASSERT_TRUE(before);
    click(BirthdayPeopleView::removeButtonOf(before));
    ASSERT_EQ(d->people().size(), 2999);
    EXPECT_EQ(d->people()[2998], next);
    EXPECT_EQ(view->height(), 2999 * view->rowHeight());
    // The row is looked up again by position, since the widget that held 2998 may now serve
    // another person.
    EXPECT_EQ(view->personRow(2998)->accessibleName(), BirthdayPeopleModel::describe(next));
    EXPECT_EQ(d->countLabel()->text(), "Personnes (2999)");
    EXPECT_LE(view->rowsMade(), 60);
}

// Runs the same steps in three ways: mouse, keyboard and accessible action. Each round opens a
// fresh editor, because it ends with a person removed.
TEST_F(BirthdaysDialogTest, EachRowWorksByPointerKeyboardAndAccessibleAction)
{
    AccessibilityProbe probe;
    enum class Way { Pointer, Keyboard, Accessible };
    for (const Way way : {Way::Pointer, Way::Keyboard, Way::Accessible}) {
        const std::string label = way == Way::Pointer ? "pointer" : way == Way::Keyboard ? "keyboard" : "accessible";
        BirthdaysDialog* d = open(longList(200));
        BirthdayPeopleView* view = d->peopleView();
        ListRow* row = view->showRow(150);
        ASSERT_TRUE(row) << label;
        // A copy, as the list is compared with this person after they are gone.
        const BirthdayEntry person = d->people()[150];
        EXPECT_EQ(row->accessibleName(), BirthdayPeopleModel::describe(person)) << label;
        IconButton* remove = BirthdayPeopleView::removeButtonOf(row);
        ASSERT_TRUE(remove);
        EXPECT_EQ(remove->accessibleName(), "Retirer");
        // The remove buttons share one name, so the description has to tell a screen reader whose
        // button it is.
        EXPECT_EQ(remove->accessibleDescription(), person.fullName());
        EXPECT_TRUE(a11y::unnamedControls(view).isEmpty()) << label;

        // The row opens the person editor on its person.
        switch (way) {
        case Way::Pointer: click(row); break;
        case Way::Keyboard: QTest::keyClick(row, Qt::Key_Return); break;
        case Way::Accessible: EXPECT_TRUE(a11y::doAction(row, QAccessibleActionInterface::pressAction())); break;
        }
        BirthdayPersonDialog* p = openDialog<BirthdayPersonDialog>(d);
        ASSERT_TRUE(p) << label;
        EXPECT_EQ(p->windowTitle(), "Modifier");
        EXPECT_EQ(p->nameField()->text(), person.name) << label;
        click(uitest::buttonWithText<QAbstractButton>(p, "Annuler"));
        // Lets the cancelled person editor close, then deletes it, so that it cannot receive the
        // input or the focus of the next step.
        processEventsFor(20ms);
        uitest::flushDeletes();

        // Its remove button removes that person at once.
        remove->setFocus();
        switch (way) {
        case Way::Pointer: click(remove); break;
        case Way::Keyboard: QTest::keyClick(remove, Qt::Key_Space); break;
        case Way::Accessible: EXPECT_TRUE(a11y::doAction(remove, QAccessibleActionInterface::pressAction())); break;
        }
        ASSERT_EQ(d->people().size(), 199) << label;
        EXPECT_FALSE(d->people().contains(person)) << label;
        // The focus stays on the remove button, now the next person's.
        EXPECT_EQ(d->focusWidget(), remove) << label;
        // The row is the button's grandparent, and it still stands at 150. The widgets stayed and
        // were filled anew: the same button now belongs to the person who was at 151.
        EXPECT_EQ(view->positionOf(remove->parentWidget()->parentWidget()), 150) << label;
        EXPECT_EQ(remove->accessibleDescription(), d->people()[150].fullName()) << label;
        EXPECT_EQ(AccessibilityProbe::staleInterfaces(), 0) << label;
    }
}

// Saves a list of 3000 twice, once cancelled while it runs and once to the end.
TEST_F(BirthdaysDialogTest, ALongListIsSavedOffTheWindowsThreadAndCancellingDropsIt)
{
    for (const bool cancel : {true, false}) {
        BirthdaysDialog* d = open(longList(3000));
        click(d->saveButton());
        // The saving state is visible as soon as the click returns. Everything that could change
        // the list is disabled, so the people being saved cannot differ from those shown.
        EXPECT_TRUE(d->isSaving());
        EXPECT_FALSE(d->saveButton()->isEnabled());
        EXPECT_FALSE(d->addPersonButton()->isEnabled());
        EXPECT_FALSE(d->peopleView()->isEnabled());
        if (cancel) {
            // Cancel remains usable during a save. The extra time after the state has ended is for
            // a result that might still come in late; it must not be kept.
            click(d->cancelButton());
            EXPECT_TRUE(waitUntil([&] { return !d->isSaving(); }));
            processEventsFor(50ms);
            EXPECT_FALSE(d->savedItem());
            continue;
        }
        click(d->saveButton());  // disabled: no second save
        ASSERT_TRUE(waitUntil([&] { return d->savedItem().has_value(); }));
        const Json& people = d->savedItem()->extra().at("birthdays").at("people");
        ASSERT_EQ(people.size(), 3000u);
        // With the count, comparing both ends shows that the saved list is complete and in the
        // order of the editor.
        EXPECT_EQ(people.front().dump(), d->people().front().toJson().dump());
        EXPECT_EQ(people.back().dump(), d->people().back().toJson().dump());
    }
}

// Combines Tab, which goes from control to control, with the keys that jump between rows, across
// rows that had no widget before.
TEST_F(BirthdaysDialogTest, TheKeyboardReachesEveryRow)
{
    BirthdaysDialog* d = open(longList(500));
    BirthdayPeopleView* view = d->peopleView();
    // Tab goes from "Importer" to the first row, its remove button, the
    // next row.
    d->importButton()->setFocus();
    QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d->focusWidget(), view->personRow(0));
    QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d->focusWidget(), BirthdayPeopleView::removeButtonOf(view->personRow(0)));
    QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d->focusWidget(), view->personRow(1));

    // Holds while the focus is on a row; the focused widget is asked for at each call because it
    // changes with every key.
    const auto focusedPosition = [&] { return view->positionOf(d->focusWidget()); };
    view->personRow(0)->setFocus();
    QTest::keyClick(d->focusWidget(), Qt::Key_Down);
    EXPECT_EQ(focusedPosition(), 1);
    QTest::keyClick(d->focusWidget(), Qt::Key_End);
    // Row 499 was far out of view and must be made, shown and focused by the one key press.
    EXPECT_EQ(focusedPosition(), 499);
    EXPECT_TRUE(d->focusWidget()->isVisible());
    QTest::keyClick(d->focusWidget(), Qt::Key_PageUp);
    // How far a page goes depends on the height of the view, so only a range is required here:
    // more than one person is not proven, but fewer than twenty rows are passed.
    const qsizetype paged = focusedPosition();
    EXPECT_LT(paged, 499);
    EXPECT_GT(paged, 480);
    QTest::keyClick(d->focusWidget(), Qt::Key_Up);
    EXPECT_EQ(focusedPosition(), paged - 1);
    // Enter opens the focused person, wherever it is in the list.
    const BirthdayEntry person = d->people()[paged - 1];
    QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    BirthdayPersonDialog* p = openDialog<BirthdayPersonDialog>(d);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->nameField()->text(), person.name);
    click(uitest::buttonWithText<QAbstractButton>(p, "Annuler"));
    processEventsFor(20ms);
    // The row is taken by its position again, since the focus may not have come back from the
    // closed editor.
    QTest::keyClick(view->personRow(paged - 1), Qt::Key_Home);
    EXPECT_EQ(focusedPosition(), 0);
    const QRect seen(view->personRow(0)->mapTo(d->scrollArea()->viewport(), QPoint(0, 0)), view->personRow(0)->size());
    EXPECT_TRUE(d->scrollArea()->viewport()->rect().contains(seen));
    EXPECT_LE(view->rowsMade(), 60);
}

// The rows drawn at least in part within the scroll area's view, top to
// bottom, from the list's geometry alone.
QList<qsizetype> rowsInView(BirthdaysDialog* d)
{
    BirthdayPeopleView* view = d->peopleView();
    QWidget* viewport = d->scrollArea()->viewport();
    // The viewport's rectangle in the list's coordinates. When other fields of the editor are in
    // view above the list, its top is negative.
    const QRect seen(view->mapFrom(viewport, QPoint(0, 0)), viewport->size());
    QList<qsizetype> rows;
    // Starts at the row under the top edge instead of at 0, which keeps it quick for long lists.
    // Both limits to 0 cover a top edge above the first row: with a top at -200, the walk begins
    // at row 0.
    for (int row = std::max(0, view->rowAt(std::max(0, seen.top()))); row < d->people().size(); ++row) {
        const QRect rect = view->rowRect(row);
        // QRect's bottom is the last pixel inside, so bottom + 1 is the first one below. For a
        // view 600 high with its top at -200, that is 400, and a row starting there ends the walk.
        if (rect.top() >= seen.bottom() + 1)
            break;
        if (rect.intersects(seen))
            rows.append(row);
    }
    return rows;
}

// The people a made row widget shows, as assistive technology reads the
// list: its children that show (neither invisible nor off screen), in the
// order it reads them.
struct ListReading {
    // The three lists run in parallel, one entry for each child read. A position of -1 marks a
    // child that is no widget.
    QList<qsizetype> positions;
    QList<int> tops;  // where each is drawn, on the screen
    QStringList names;
};

ListReading readList(BirthdayPeopleView* view)
{
    ListReading reading;
    // Without an accessible interface the reading stays empty, and the comparison with the rows in
    // view then fails.
    QAccessibleInterface* list = a11y::of(view);
    for (int i = 0; list && i < list->childCount(); ++i) {
        QAccessibleInterface* child = list->child(i);
        if (!child || child->state().invisible || child->state().offscreen)
            continue;
        // Anything other than a widget is kept as -1 instead of being skipped, so an unexpected
        // child is reported as a wrong position.
        auto* widget = qobject_cast<QWidget*>(child->object());
        reading.positions.append(widget ? view->positionOf(widget) : -1);
        reading.tops.append(child->rect().top());
        reading.names.append(child->text(QAccessible::Name));
    }
    return reading;
}

// Assistive technology reads the rows in view, and only those, in the order
// they are drawn, each named for its person.
void expectReadAsDrawn(BirthdaysDialog* d, const std::string& where)
{
    const ListReading reading = readList(d->peopleView());
    // Comparing the positions covers three things at once: no row in view is left out, none
    // outside it is read, and the order is right.
    EXPECT_EQ(reading.positions, rowsInView(d)) << where;
    EXPECT_TRUE(std::is_sorted(reading.tops.cbegin(), reading.tops.cend(), std::less_equal<int>()))
        << where << ": read out of the drawn order";
    // Two rows with the same top would mean that one is drawn over the other.
    EXPECT_EQ(std::adjacent_find(reading.tops.cbegin(), reading.tops.cend()), reading.tops.cend()) << where;
    for (int i = 0; i < reading.positions.size(); ++i) {
        // A child marked -1 has no person to compare with; the check of positions has reported it
        // already.
        if (reading.positions[i] >= 0)
            EXPECT_EQ(reading.names[i], BirthdayPeopleModel::describe(d->people()[reading.positions[i]])) << where;
    }
}

// Presses, as assistive technology would, the row and its "Retirer" of every
// row widget that shows nobody (kept for reuse, or hidden): the list stays as
// it was, no person editor opens, and none of them is among the list's
// children. Gives how many were pressed.
int pressSpareRows(BirthdaysDialog* d, const std::string& where)
{
    BirthdayPeopleView* view = d->peopleView();
    const QList<BirthdayEntry> before = d->people();
    // Collected before the presses, so it describes the list as assistive technology finds it.
    QSet<QObject*> exposed;
    QAccessibleInterface* list = a11y::of(view);
    for (int i = 0; list && i < list->childCount(); ++i) {
        if (QAccessibleInterface* child = list->child(i))
            exposed.insert(child->object());
    }
    // Guarded pointers, because a row may be deleted while the event loop runs in the wait below.
    QList<QPointer<ListRow>> pressed;
    for (ListRow* row : view->findChildren<ListRow*>()) {
        // Visible and with a position means that the row shows a person, and pressing it would
        // change the list. Everything else counts as spare.
        if (row->isVisible() && view->positionOf(row) >= 0)
            continue;
        EXPECT_FALSE(exposed.contains(row)) << where << ": a spare row is exposed";
        a11y::doAction(row, QAccessibleActionInterface::pressAction());
        a11y::doAction(BirthdayPeopleView::removeButtonOf(row), QAccessibleActionInterface::pressAction());
        pressed.append(row);
    }
    // A row's press is an animated click: it ends when the row is up again.
    EXPECT_TRUE(waitUntil([&] {
        return std::none_of(pressed.cbegin(), pressed.cend(), [](const QPointer<ListRow>& r) { return r && r->isDown(); });
    })) << where;
    // Runs what a press may have queued, so that an unwanted effect has happened before the list
    // is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(d->people(), before) << where;
    for (BirthdayPersonDialog* p : d->findChildren<BirthdayPersonDialog*>())
        EXPECT_FALSE(p->isVisible()) << where << ": a spare row opened the person editor";
    return int(pressed.size());
}

// Opens the person editor on the row of `position` and gives the person
// the birthday `day`/`month`.
void editBirthday(BirthdaysDialog* d, qsizetype position, int day, int month)
{
    // The row may be out of view and without a widget; showRow() brings it in and gives a widget
    // to click.
    ListRow* row = d->peopleView()->showRow(position);
    ASSERT_TRUE(row);
    click(row);
    BirthdayPersonDialog* person = openDialog<BirthdayPersonDialog>(d);
    ASSERT_TRUE(person);
    person->monthBox()->setCurrentIndex(month - 1);
    person->dayBox()->setCurrentIndex(day - 1);
    click(person->okButton());
    // The change is applied as the editor closes. Deleting it at once keeps a later search from
    // meeting it.
    ASSERT_TRUE(waitUntil([&] { return !person->isVisible(); }));
    uitest::flushDeletes();
}

// Scrolls up and down and changes the list, and after each step compares what is read aloud with
// what is drawn. Reused widgets make this worth checking: their creation order soon differs from
// their order on screen.
TEST_F(BirthdaysDialogTest, AssistiveTechnologyReadsTheRowsInViewInTheirOrderAndSpareRowsDoNothing)
{
    AccessibilityProbe probe;  // accessibility on, as with a screen reader listening
    window.resize(900, 700);   // a short window: the list scrolls a lot
    BirthdaysDialog* d = open(longList(300));
    BirthdayPeopleView* view = d->peopleView();
    QScrollBar* bar = d->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    int spares = 0;
    // Rows are made in several goes, so the check waits until that is finished. An empty view is
    // ruled out, because empty lists would agree without proving anything.
    const auto check = [&](const std::string& where) {
        ASSERT_TRUE(waitUntil([&] { return !view->isMaking(); })) << where;
        ASSERT_FALSE(rowsInView(d).isEmpty()) << where;
        expectReadAsDrawn(d, where);
        spares += pressSpareRows(d, where);
    };

    // Jumps in both directions, with the middle visited twice, so widgets are given up at one
    // place and taken up at another.
    for (const double at : {0.0, 0.5, 0.37, 1.0, 0.12, 0.81, 0.5}) {
        bar->setValue(int(bar->maximum() * at));
        check("scrolled to " + std::to_string(int(at * 100)) + " %");
    }
    EXPECT_GT(spares, 0) << "no row was ever kept for reuse";

    // From the middle of the list: a person added at the top, one in view
    // removed, and one in view whose new birthday sorts it to the end.
    bar->setValue(bar->maximum() / 2);
    const int value = bar->value();
    addPerson(d, "Aaron", 1, 1);
    ASSERT_EQ(d->people().front().name, "Aaron");
    // The new row is above the view, so the scroll value grows by one row height and the same
    // people stay under the user's eyes.
    EXPECT_EQ(bar->value(), value + view->rowHeight()) << "the rows in view did not stay in view";
    check("after an insertion at the top");

    QList<qsizetype> shown = rowsInView(d);
    // From the middle of the view, so the row is fully in sight and its button can be clicked.
    const BirthdayEntry gone = d->people()[shown[shown.size() / 2]];
    click(BirthdayPeopleView::removeButtonOf(view->personRow(shown[shown.size() / 2])));
    ASSERT_EQ(d->people().size(), 300);
    EXPECT_FALSE(d->people().contains(gone));
    check("after a removal");

    shown = rowsInView(d);
    // The second row in view, because the first may be cut by the edge. Generated birthdays stop
    // at the 28th, so 31 December sorts this person to the very end.
    const QString moved = d->people()[shown[1]].name;
    editBirthday(d, shown[1], 31, 12);
    ASSERT_EQ(d->people().back().name, moved);
    check("after a sort");

    bar->setValue(bar->maximum());
    check("at the end, after the changes");
    // One added and one removed leave 300 people, so the last one read is at 299.
    EXPECT_EQ(readList(view).positions.constLast(), 299);
}

// Up, Down, Page Up, Page Down, Home and End move the focus from a row (or
// its "Retirer") to the same control of another row, which comes into view.
TEST_F(BirthdaysDialogTest, TheKeysMoveTheFocusToTheRowTheyNameAndShowIt)
{
    BirthdaysDialog* d = open(longList(500));
    BirthdayPeopleView* view = d->peopleView();
    // A page: the rows a view holds, less the one kept in sight.
    const int page = std::max(1, d->scrollArea()->viewport()->height() / view->rowHeight() - 1);
    // With a smaller page, Page Up and Page Down could not be told apart from Up and Down.
    ASSERT_GT(page, 2);
    struct Case {
        int from;
        Qt::Key key;
        int to;
        bool onRemove;  // from the row's "Retirer" rather than the row
    };
    // Besides the plain moves, the cases cover the ends: Up at 0 and Down at 499 stay, while Page
    // Down from 498 and Page Up from 1 stop at the last and first row instead of passing it.
    const Case cases[] = {
        {0, Qt::Key_Down, 1, false},
        {1, Qt::Key_Up, 0, true},
        {0, Qt::Key_Up, 0, false},
        {499, Qt::Key_Down, 499, true},
        {250, Qt::Key_Down, 251, true},
        {250, Qt::Key_Up, 249, false},
        {250, Qt::Key_PageDown, 250 + page, false},
        {250, Qt::Key_PageUp, 250 - page, true},
        {498, Qt::Key_PageDown, 499, false},
        {1, Qt::Key_PageUp, 0, false},
        {250, Qt::Key_Home, 0, true},
        {250, Qt::Key_End, 499, false},
        {0, Qt::Key_End, 499, true},
        {499, Qt::Key_Home, 0, false},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.from) + " " + QKeySequence(c.key).toString().toStdString();
        // Brings the starting row into view first, so that it has a widget to focus wherever the
        // case before ended.
        ListRow* row = view->showRow(c.from);
        ASSERT_TRUE(row) << label;
        QWidget* control = c.onRemove ? static_cast<QWidget*>(BirthdayPeopleView::removeButtonOf(row)) : row;
        control->setFocus();
        ASSERT_TRUE(waitUntil([&] { return control->hasFocus(); })) << label;
        QTest::keyClick(control, c.key);

        QWidget* focused = d->focusWidget();
        ASSERT_TRUE(focused) << label;
        // Looked up after the key press, since the target's widget may have been made or filled by
        // it.
        ListRow* target = view->personRow(c.to);
        ASSERT_TRUE(target) << label;
        EXPECT_EQ(focused, c.onRemove ? static_cast<QWidget*>(BirthdayPeopleView::removeButtonOf(target)) : target)
            << label << ": focus on " << view->positionOf(focused->parentWidget()->parentWidget());
        // The drawn geometry and the view's own answer are both asked, so an error in one of them
        // cannot hide.
        EXPECT_TRUE(rowsInView(d).contains(c.to)) << label << ": the focused row is out of view";
        EXPECT_TRUE(view->isRowInView(c.to)) << label;
        EXPECT_TRUE(focused->isVisible()) << label;
    }
}

// A change costs the rows it touches: the made rows that only shift keep
// their widgets and what they show.
TEST_F(BirthdaysDialogTest, AChangeFillsOnlyTheRowsItTouches)
{
    BirthdaysDialog* d = open(longList(3000));
    BirthdayPeopleView* view = d->peopleView();
    // Starts in the middle, with rows above and below the view, and waits until the rows around it
    // are made. Otherwise their first filling would be counted against a step.
    view->showRow(1500);
    ASSERT_TRUE(waitUntil([&] { return !view->isMaking(); }));
    const QList<ListRow*> made = d->personRows();
    ASSERT_GT(made.size(), 10);

    // A row in the middle of the view.
    const auto middle = [&] {
        const QList<qsizetype> shown = rowsInView(d);
        return shown.value(shown.size() / 2, 0);
    };
    // Goes straight to the model, so no person editor opens and the cost measured is that of the
    // list alone.
    const auto changed = [&](qsizetype at, int day, int month, const QString& team) {
        BirthdayEntry person = d->people()[at];
        person.day = day;
        person.month = month;
        person.team = team;
        d->peopleModel()->put(at, person);
    };
    struct Step {
        const char* name;
        std::function<void()> run;
        int most;  // rows filled anew at most (a row at each end of the view may come or go)
    };
    // The steps build on each other. After the move to 31 December that person is the last of the
    // list, as the others' days end at 28, so the next step picks them by the last position and
    // brings them back to the date of the middle row.
    const Step steps[] = {
        {"a removal in view", [&] { click(BirthdayPeopleView::removeButtonOf(view->personRow(middle()))); }, 2},
        {"a removal above the view", [&] { d->remove(10); }, 2},
        {"an insertion above the view", [&] { addPerson(d, "Aaron", 1, 1); }, 2},
        {"a change that moves a row away", [&] { changed(middle(), 31, 12, "Accueil"); }, 1},
        {"a change that moves a row into view", [&] { changed(d->people().size() - 1, d->people()[middle()].day,
                                                              d->people()[middle()].month, "Atelier"); }, 2},
        {"a change in place", [&] {
             const qsizetype at = middle();
             changed(at, d->people()[at].day, d->people()[at].month, "Accueil");
         }, 1},
    };
    for (const Step& step : steps) {
        // A running count of how often a row was filled with a person; the difference after the
        // step is its cost.
        const int before = view->rowsBound();
        const QList<qsizetype> shownBefore = rowsInView(d);
        const QList<BirthdayEntry> people = d->people();
        step.run();
        ASSERT_TRUE(waitUntil([&] { return !view->isMaking(); })) << step.name;
        // Guards against a step that does nothing, which would pass the limit on filled rows
        // without effort.
        EXPECT_TRUE(d->people() != people) << step.name;
        EXPECT_LE(view->rowsBound() - before, step.most) << step.name;
        // The number of rows in view stays the same, so a low cost does not come from rows that
        // went missing.
        EXPECT_EQ(rowsInView(d).size(), shownBefore.size()) << step.name;
        // Every made row shows its person.
        for (ListRow* row : d->personRows()) {
            // Rows that only shifted keep their contents, so this confirms that the contents still
            // match the position they now have.
            const qsizetype at = view->positionOf(row);
            ASSERT_GE(at, 0) << step.name;
            EXPECT_EQ(row->accessibleName(), BirthdayPeopleModel::describe(d->people()[at])) << step.name;
            EXPECT_EQ(BirthdayPeopleView::removeButtonOf(row)->accessibleDescription(), d->people()[at].fullName())
                << step.name;
        }
    }
}

// Works with an item read from a settings file. The helpers take the list out to a file and back
// in through the dialogs.
class StoredSettingsTest : public BirthdaysDialogTest {
protected:
    static Json fixture()
    {
        // If the file cannot be read, the text is empty and parsing throws, so the test fails here
        // and not on a later comparison.
        QFile file(listFixture("reglages.json"));
        file.open(QIODevice::ReadOnly);
        return Json::parse(file.readAll().toStdString());
    }

    static PlaylistItem storedItem()
    {
        return infoModuleItem(fixture(), 20, std::nullopt, "birthdays").copyWith({.id = QString("b-9")});
    }

    // Imports `path` and answers the merge question with `answer`.
    void importFile(BirthdaysDialog* d, const QString& path, const QString& answer)
    {
        // Queued first: the file button asks the picker and gets this path as its answer.
        platform_.filePicker().enqueuePaths({path});
        click(d->importButton());
        BirthdayImportDialog* import = openDialog<BirthdayImportDialog>(d);
        ASSERT_TRUE(import);
        click(import->fileButton());
        MessageDialog* question = nullptr;
        waitUntil([&] {
            for (MessageDialog* m : d->findChildren<MessageDialog*>()) {
                // Only the end of the title is compared, because the number of people found
                // depends on the file.
                if (m->isVisible() && m->windowTitle().endsWith("personne(s) trouvée(s)"))
                    question = m;
            }
            return question != nullptr;
        });
        ASSERT_TRUE(question);
        click(question->button(answer));
        // Both must hold: the report is on screen and the merge has ended. A message still shown
        // from before would satisfy the first part too early, so callers clear it beforehand.
        waitUntil([&] { return !snackText(d).isEmpty() && !d->isMerging(); });
    }

    // Exports the list, imports the file back with `answer`; checks the snack
    // bar's `report`.
    void exportAndImport(BirthdaysDialog* d, const QString& answer, const QString& report)
    {
        const QString path = platform_.documentsDir() + "/liste.csv";
        platform_.fileSelector().enqueueSaveFile(path);
        click(d->exportButton());
        waitUntil([&] { return snackText(d).startsWith("Liste enregistrée"); });
        // Removes the export's message, so that the text read after the import is the import's
        // own.
        SnackBar::current(d)->dismiss();
        importFile(d, path, answer);
        EXPECT_EQ(snackText(d), report);
    }
};

// Whatever goes in and comes back unchanged must be saved as it was stored, down to key order. The
// flows go through the person editor, removal and the file format, where a field could get lost.
TEST_F(StoredSettingsTest, WhatIsSavedAfterAFlowThatChangesNothingIsWhatWasStored)
{
    const Json stored = fixture();
    using Flow = std::function<void(BirthdaysDialog*)>;
    const std::vector<std::pair<const char*, Flow>> flows{
        {"untouched", [](BirthdaysDialog*) {}},
        {"add then remove",
         [&](BirthdaysDialog* d) {
             addPerson(d, "Paul", 9, 6);
             // Searched by the whole entry, not by a fixed position, as the place depends on the
             // dates in the settings file.
             const qsizetype at = d->people().indexOf(BirthdayEntry{.name = "Paul", .day = 9, .month = 6});
             ASSERT_GE(at, 0);
             click(BirthdayPeopleView::removeButtonOf(d->peopleView()->showRow(at)));
         }},
        {"edit with OK",
         [&](BirthdaysDialog* d) {
             // OK without a change still passes the person through the editor's fields and back
             // into the list.
             click(d->peopleView()->showRow(4));
             BirthdayPersonDialog* p = openDialog<BirthdayPersonDialog>(d);
             ASSERT_TRUE(p);
             click(p->okButton());
             processEventsFor(50ms);
         }},
        {"export, then import with Remplacer",
         [&](BirthdaysDialog* d) { exportAndImport(d, "Remplacer", "Liste remplacée : 7 personne(s)."); }},
        {"export, then import with Ajouter",
         [&](BirthdaysDialog* d) { exportAndImport(d, "Ajouter", "0 personne(s) ajoutée(s)."); }},
    };
    for (const auto& [name, flow] : flows) {
        BirthdaysDialog* d = open(storedItem());
        ASSERT_EQ(d->people().size(), 7) << name;
        flow(d);
        click(d->saveButton());
        ASSERT_TRUE(waitUntil([&] { return d->savedItem().has_value(); })) << name;
        const Json& saved = d->savedItem()->extra().at("birthdays");
        // Checked before walking both objects together, so that `kept` cannot run past its end.
        ASSERT_EQ(saved.size(), stored.size()) << name;
        auto kept = saved.begin();
        for (auto it = stored.begin(); it != stored.end(); ++it, ++kept) {
            // The keys are compared in order and the values as text, so a moved key or a number
            // written differently is noticed.
            EXPECT_EQ(kept.key(), it.key()) << name;
            EXPECT_EQ(kept.value().dump(), it.value().dump()) << name << ": " << it.key();
        }
        EXPECT_FALSE(d->savedItem()->extra().contains("_legalFiles")) << name;
        EXPECT_EQ(d->savedItem()->id(), "b-9");
    }
}

// Gives 300 people a photo each and counts the decoding: first at the top, then after a jump to
// the end and back.
TEST_F(StoredBirthdaysTest, PhotosAreDecodedOnlyForTheRowsInViewAndKept)
{
    Json people = Json::array();
    Json files = Json::object();
    for (int i = 0; i < 300; ++i) {
        const QString name = QString("person_%1.jpg").arg(i);
        // Writes the file and keeps its path in the map that ties photo names to files.
        files[name.toStdString()] = mediaPhoto(name).toStdString();
        people.push_back({{"name", QString("P%1").arg(i, 3, 10, QChar('0')).toStdString()},
                          {"day", 1 + i % 28},
                          {"month", 1 + i * 12 / 300},
                          {"photo", name.toStdString()}});
    }
    Json extra = Json::object();
    extra["birthdays"] = {{"people", people}};
    extra["_legalFiles"] = files;
    BirthdaysDialog* d = open(PlaylistItem(PlaylistItem::Fields{
        .id = "b", .type = PlaylistItemType::unknown, .rawType = QString("birthdays"), .extra = extra}));
    BirthdayPeopleView* view = d->peopleView();
    ASSERT_EQ(d->people().size(), 300);
    // Loading runs in the background. The count above zero is needed too, as before the start
    // nothing is loading either and the wait would end at once.
    ASSERT_TRUE(waitUntil([&] { return view->photosDecoded() > 0 && !view->isLoadingPhotos(); }));
    // Rows with a widget now, including those kept just outside the view; they are the upper limit
    // for what may have been decoded.
    const int shown = int(d->personRows().size());
    EXPECT_LE(view->photosDecoded(), shown);
    // The avatar shows the photo (red), not the round placeholder.
    const QImage avatar = BirthdayPeopleView::avatarOf(d->personRows()[0]).toImage();
    ASSERT_EQ(avatar.size(), QSize(32, 32));
    // JPEG loses a little precision, so the colour has to be close to red and not exactly equal.
    // The centre lies well inside the picture.
    const QColor center = avatar.pixelColor(16, 16);
    EXPECT_TRUE(center.red() > 200 && center.green() < 60 && center.blue() < 60) << center.name().toStdString();
    // The row draws it where the avatar goes.
    ListRow* first = d->personRows()[0];
    // One radius from the left edge and halfway down is the middle of the avatar as drawn in the
    // row.
    const QColor drawn = first->grab().toImage().pixelColor(BirthdayPeopleView::kAvatarRadius, first->height() / 2);
    EXPECT_TRUE(drawn.red() > 200 && drawn.green() < 60 && drawn.blue() < 60) << drawn.name().toStdString();

    // Coming back to rows already seen decodes nothing again.
    view->showRow(299);
    ASSERT_TRUE(waitUntil([&] { return !view->isLoadingPhotos(); }));
    const int decoded = view->photosDecoded();
    // Allows for the rows at the top and at the end, plus the margin the list keeps beyond the
    // view on both sides. The division rounds down, so one row is added to it.
    EXPECT_LE(decoded, 2 * shown + 2 * (LazyRowList::kOverscan / view->rowHeight() + 1));
    d->scrollArea()->verticalScrollBar()->setValue(0);
    processEventsFor(100ms);
    EXPECT_EQ(view->positionOf(d->personRows()[0]), 0);
    // The count is the same as before the return, so the photos at the top were kept and not read
    // again.
    EXPECT_EQ(view->photosDecoded(), decoded);
}

// Closing the import dialog while it reads: nothing reaches the list, the
// read is left behind without harm.
TEST_F(BirthdaysDialogTest, ClosingTheImportDialogWhileItReadsChangesNothing)
{
    // A link whose server never answers.
    QTcpServer server;
    // Port 0 lets the system choose a free port. The server accepts connections but sends nothing,
    // so a read stays unfinished for as long as needed.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QPointer<QTcpSocket> peer;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { peer = server.nextPendingConnection(); });
    // A file whose bytes only come when the test writes them.
    const QString fifo = platform_.documentsDir() + "/liste.csv";
    // Reading a named pipe waits until someone opens it for writing. That makes a file whose
    // reading stays unfinished until the test writes to it.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case {
        const char* name;
        bool link;
        bool escape;  // closed with Escape rather than "Annuler"
    };
    // The four cases share the server and the pipe, so each has to leave both free for the next.
    for (const Case& c : {Case{"link, Annuler", true, false}, Case{"link, Escape", true, true},
                          Case{"file, Annuler", false, false}, Case{"file, Escape", false, true}}) {
        BirthdaysDialog* d = open(longList(3));
        const QList<BirthdayEntry> before = d->people();
        click(d->importButton());
        BirthdayImportDialog* import = openDialog<BirthdayImportDialog>(d);
        ASSERT_TRUE(import) << c.name;
        // Becomes null when the dialog is deleted, which is how the test sees that closing it also
        // ends it.
        QPointer<BirthdayImportDialog> guard(import);
        if (c.link) {
            import->textField()->setPlainText(QString("http://127.0.0.1:%1/liste.csv").arg(server.serverPort()));
            click(import->goButton());
            // Request bytes have arrived, so the dialog is closed in the middle of a real exchange
            // and not before it began.
            ASSERT_TRUE(waitUntil([&] { return peer && peer->bytesAvailable() > 0; })) << c.name;
        } else {
            platform_.filePicker().enqueuePaths({fifo});
            click(import->fileButton());
            // Gives the reader time to open the pipe. There is nothing to observe from outside;
            // the busy state is checked next.
            processEventsFor(50ms);
        }
        ASSERT_TRUE(import->isBusy()) << c.name;
        if (c.escape)
            QTest::keyClick(import, Qt::Key_Escape);
        else
            click(import->cancelButton());
        EXPECT_TRUE(waitUntil([&] { return !guard; })) << c.name;

        if (c.link) {
            // The request is dropped: the connection closes.
            EXPECT_TRUE(waitUntil([&] { return !peer || peer->state() == QAbstractSocket::UnconnectedState; }))
                << c.name;
            if (peer)
                peer->deleteLater();
        } else {
            // The file's bytes arrive after the close: read, and dropped.
            QFile writer(fifo);
            // Opening for writing waits for a reader, and the one left behind by the closed dialog
            // is still there. Closing then ends its read, so the pipe is free for the next case.
            ASSERT_TRUE(writer.open(QIODevice::WriteOnly)) << c.name;
            writer.write("Prénom;Date\nAnne;1/1\nPaul;2/2\n");
            writer.close();
        }
        // Long enough for a result from the abandoned read to arrive, if one were still delivered.
        processEventsFor(200ms);
        EXPECT_EQ(d->people(), before) << c.name;
        EXPECT_EQ(snackText(d), "") << c.name;
        for (MessageDialog* m : d->findChildren<MessageDialog*>())
            EXPECT_FALSE(m->isVisible()) << c.name << ": " << m->windowTitle().toStdString();
        EXPECT_TRUE(d->importButton()->isEnabled()) << c.name;
        EXPECT_FALSE(d->isMerging());
        // The editor goes on: its next import works.
        ASSERT_TRUE(importText(d, "Zoé ; Atelier ; 3/3"));
        // Clicks from inside the condition and reports success at once, so the question is
        // answered a single time. Zoé joins the three people already there.
        ASSERT_TRUE(waitUntil([&] {
            for (MessageDialog* m : d->findChildren<MessageDialog*>()) {
                if (m->isVisible() && m->windowTitle() == "1 personne(s) trouvée(s)") {
                    click(m->button("Ajouter"));
                    return true;
                }
            }
            return false;
        })) << c.name;
        EXPECT_TRUE(waitUntil([&] { return d->people().size() == 4; })) << c.name;
    }
}

}  // namespace
