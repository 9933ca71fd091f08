/*
 * Drives the schedule screen as a user would, with simulated clicks and keys, against a fake
 * preference store and a fake player. A test first writes programmes and a schedule as JSON into
 * the store, then opens the screen, because the screen loads its data while opening. It then
 * checks two sides: the widgets on show, and the JSON in the store or the requests the player
 * received. Saving, sending and closing sheets may finish after the click returns, so results are
 * polled for, and "nothing happened" checks first let events run for a short while.
 */
#include "screens/schedule_screen.h"

#include "services/local_store.h"
#include "support/coro_test_helpers.h"
#include "support/fake_player.h"
#include "support/test_platform.h"
#include "ui/app_bar.h"
#include "ui/bottom_sheet.h"
#include "ui/card.h"
#include "ui/chip_group.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/progress_dialog.h"
#include "ui/snack_bar.h"
#include "ui/ui_test_helpers.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QDir>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the global
// namespace beside QString. Moved into the anonymous namespace below, it would no longer be picked
// for printing failed comparisons.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Links the two halves of the fixture: device() gives this id to the screen and storedSchedule()
// searches the stored array for it.
const QString kDeviceId = QStringLiteral("salle-1");
// A fixed moment in the past, so a send that touched updatedAt would show up as a difference in
// the stored programmes.
const QDateTime kEdited(QDate(2026, 1, 2), QTime(3, 4, 5));

// Gives every programme the same edit time, which lets a test rebuild an equal programme later and
// compare the two as JSON.
SavedPlaylist programme(const QString& id, const QString& name, QList<PlaylistItem> items = {})
{
    return SavedPlaylist({.localId = id, .name = name, .items = std::move(items), .updatedAt = kEdited});
}

// Days run from 1 for Monday to 7 for Sunday, so the default set is the working week. The hours
// are fixed at 17:00–19:00, and the arguments come in a different order from the constructor's,
// with the ones tests vary most placed early.
ScheduleSlot slot(const QString& id, const QString& programId, int priority = 0, const QString& label = {},
                  std::set<int> days = {1, 2, 3, 4, 5}, bool active = true,
                  std::optional<QDate> startDate = std::nullopt, std::optional<QDate> endDate = std::nullopt)
{
    return ScheduleSlot(id, programId, std::move(days), QStringLiteral("17:00"), QStringLiteral("19:00"), startDate,
                        endDate, label, priority, active);
}

QString labelText(const QWidget* parent, const char* name)
{
    const auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

class ScheduleScreenTest : public ::testing::Test {
protected:
    // The window goes first and the pending deletions run at once, while the preferences and the
    // player are still alive. Left to the implicit member destruction, objects queued with
    // deleteLater could outlive both.
    ~ScheduleScreenTest() override
    {
        window.reset();
        uitest::flushDeletes();
    }

    // The port is read from the running fake player, so requests made by the screen land in that
    // player's record.
    Device device() const
    {
        Device d;
        d.id = kDeviceId;
        d.name = QStringLiteral("Salle");
        d.ip = FakePlayer::address();
        d.port = player.playerPort();
        return d;
    }

    // Replaces the whole stored list and keeps the order given. Call it before open(), since the
    // screen reads the store while loading.
    void storeProgrammes(const QList<SavedPlaylist>& programmes)
    {
        Json array = Json::array();
        for (const SavedPlaylist& p : programmes)
            array.push_back(p.toJson());
        platform.preferences().setString(LocalStore::playlistsKey, QString::fromStdString(array.dump()));
    }

    // The stored value is an array with one element per player. This writes an array holding just
    // the given schedule and drops whatever was there.
    void storeSchedule(const DeviceSchedule& schedule)
    {
        const Json array = Json::array({schedule.toJson()});
        platform.preferences().setString(LocalStore::schedulesKey, QString::fromStdString(array.dump()));
    }

    // Returns nothing both when the key is absent and when no element belongs to the test player,
    // so polling code can treat either case as "not saved yet". Text that is not JSON makes the
    // parse throw.
    std::optional<DeviceSchedule> storedSchedule()
    {
        const auto text = platform.preferences().getString(LocalStore::schedulesKey);
        if (!text)
            return std::nullopt;
        for (const Json& element : Json::parse(text->toStdString())) {
            if (element.at("deviceId") == kDeviceId.toStdString())
                return DeviceSchedule::fromJson(element);
        }
        return std::nullopt;
    }

    // An absent key is read as an empty array, so the result is an empty list rather than a parse
    // error.
    QList<SavedPlaylist> storedProgrammes()
    {
        QList<SavedPlaylist> result;
        for (const Json& element :
             Json::parse(platform.preferences().getString(LocalStore::playlistsKey).value_or("[]").toStdString()))
            result.append(SavedPlaylist::fromJson(element));
        return result;
    }

    // Returns once loading has ended, whether on the ready page or the error page; the test
    // decides which one it expects. Everything the screen needs must be in the store by then. The
    // function returns void because the ASSERT macros need that.
    void open()
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        // An empty page serves as the root, so the tested screen is pushed on top of another page.
        stack->setRoot(new QWidget);
        screen = new ScheduleScreen(device());
        stack->push(screen);
        // Loading may already be over at this point, so the loading page and the title without the
        // player's name are checked just when it is still running.
        if (screen->isLoading()) {
            EXPECT_EQ(screen->currentBody(), screen->loadingPage());
            EXPECT_EQ(screen->appBar()->title(), "Planification");
        }
        window->resize(700, 1000);
        window->show();
        // Simulated keys and focus depend on an active window, hence the request here and the wait
        // that follows the show.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    }

    // A bar that has been closed but not yet deleted counts as no message, so its old text cannot
    // satisfy a later check.
    QString snackText() const
    {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && !bar->isClosed() ? bar->text() : QString();
    }

    // Waits for this exact text, up to two seconds, so a different message still on screen is
    // waited out. The same text left from an earlier step would match at once.
    bool snackShows(const QString& text) const
    {
        return waitUntil([&] { return snackText() == text; }, 2s);
    }

    // Sheets that are hidden but not yet deleted are still children of the window, so visibility
    // decides, not mere existence.
    BottomSheet* shownSheet() const
    {
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    // Returns null when no sheet appears in time, which is why callers assert on the result before
    // using it.
    BottomSheet* waitForSheet() const
    {
        BottomSheet* sheet = nullptr;
        waitUntil([&] { return (sheet = shownSheet()) != nullptr; });
        return sheet;
    }

    // Titles come in the order in which the screen lists its cards, so comparing the list also
    // checks the sorting.
    QStringList programTitles() const
    {
        QStringList titles;
        for (Card* card : screen->programCards())
            titles << labelText(card, "title");
        return titles;
    }

    // "title | subtitle" for each slot card, top to bottom.
    QStringList slotLines() const
    {
        QStringList lines;
        for (Card* card : screen->slotCards())
            lines << labelText(card, "title") + QStringLiteral(" | ") + labelText(card, "subtitle");
        return lines;
    }

    // Records the failure here and returns null; a caller that goes on to use the card has to
    // check for that.
    Card* programCard(const QString& title) const
    {
        for (Card* card : screen->programCards()) {
            if (labelText(card, "title") == title)
                return card;
        }
        ADD_FAILURE() << "no programme card " << title.toStdString();
        return nullptr;
    }

    // Opens the card's menu; the menu's entries, after choosing `entry` (when given) or closing it.
    QStringList useMenu(const QString& title, const QString& entry = {})
    {
        Card* card = programCard(title);
        if (!card)
            return {};
        // The click has to return before the menu can be looked for, so this helper relies on the
        // menu opening without blocking. The dialogs are handled differently, with a callback
        // registered before the click.
        QTest::mouseClick(card->findChild<QAbstractButton*>(QStringLiteral("menu")), Qt::LeftButton);
        QMenu* menu = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        if (!menu)
            return {};
        QStringList entries;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            entries << action->text();
            if (action->text() == entry)
                chosen = action;
        }
        // Clicks the entry's place in the menu, as a mouse user would, rather than triggering the
        // action directly. An entry that is not found just closes the menu, and the returned list
        // then shows that it was missing.
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
        // Runs the deletions queued by closing the menu, so the next search does not meet leftover
        // widgets.
        uitest::flushDeletes();
        return entries;
    }

    // Returns when the sheet has closed, not when the change has been stored. Tests follow it with
    // storedIdsBecome(), and the failed-save test relies on it not waiting for a write.
    void addThroughSheet(const QString& name)
    {
        QTest::mouseClick(screen->addProgramButton(), Qt::LeftButton);
        BottomSheet* sheet = waitForSheet();
        ASSERT_TRUE(sheet);
        ListRow* row = uitest::buttonWithText<ListRow>(sheet, name);
        ASSERT_TRUE(row) << name.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !shownSheet(); }));
    }

    // The ids and default of the stored schedule, once it holds `ids`.
    bool storedIdsBecome(const QStringList& ids, const std::optional<QString>& defaultId)
    {
        // Compares the ids in their stored order and the default together, in one reading of the
        // store. No schedule yet means keep waiting, and a timeout gives false.
        return waitUntil([&] {
            const auto stored = storedSchedule();
            return stored && stored->programIds == ids && stored->defaultProgramId == defaultId;
        });
    }

    // Declared ahead of the window, so both exist before any widget does and are destroyed after
    // it.
    TestPlatform platform;
    FakePlayer player;
    std::unique_ptr<QWidget> window;
    // Plain pointers into the window's widget tree. They dangle once the window is reset, until
    // open() sets them again.
    PageStack* stack = nullptr;
    ScheduleScreen* screen = nullptr;
};

// Each refusal has its own text, so waiting for one cannot be satisfied by the message before it.
// The final check on the store covers both the opening and the three refused clicks.
TEST_F(ScheduleScreenTest, APlayerWithoutScheduleOpensEmptyAndStoresNothingUntilAChange)
{
    storeProgrammes({});
    open();
    EXPECT_EQ(screen->appBar()->title(), "Planification — Salle");
    EXPECT_EQ(screen->currentBody(), screen->readyPage());
    EXPECT_TRUE(screen->noProgramLabel()->isVisible());
    EXPECT_EQ(screen->noProgramLabel()->text(), "Aucun programme pour l'instant.");
    EXPECT_TRUE(screen->noSlotLabel()->isVisible());
    EXPECT_EQ(screen->noSlotLabel()->text(), "Aucun créneau pour l'instant.");
    EXPECT_EQ(screen->sendButton()->text(), "Envoyer le planning à l'écran");

    // Each refusal without a programme, and none of them asks the player anything.
    const struct {
        QAbstractButton* button;
        QString text;
    } refusals[] = {
        {screen->addProgramButton(),
         "Tous vos programmes sont déjà dans ce planning. Créez-en un nouveau depuis l'onglet Programmes."},
        {screen->addSlotButton(), "Ajoutez au moins un programme avant de créer un créneau."},
        {screen->sendButton(), "Ajoutez au moins un programme avant d'envoyer le planning."},
    };
    for (const auto& refusal : refusals) {
        QTest::mouseClick(refusal.button, Qt::LeftButton);
        EXPECT_TRUE(snackShows(refusal.text)) << refusal.text.toStdString();
        EXPECT_EQ(shownSheet(), nullptr);
    }
    // Gives a late request or write time to arrive; without the pause the two checks below could
    // pass too early.
    processEventsFor(100ms);
    EXPECT_EQ(player.requestCount(), 0);
    EXPECT_FALSE(platform.preferences().contains(LocalStore::schedulesKey));
}

// Both cases end on the error page, the first through a read that fails and the second through
// text that cannot be parsed. An empty expected text means that any non-empty message will do.
TEST_F(ScheduleScreenTest, AFailedLoadShowsItsTextInsteadOfSpinning)
{
    const struct {
        const char* what;
        std::function<void(FakePreferenceStore&)> spoil;
        QString text;
    } cases[] = {
        {"unreadable store", [](FakePreferenceStore& p) { p.setFailReads(true); },
         "Impossible de lire les préférences."},
        {"schedules not JSON",
         [](FakePreferenceStore& p) { p.setString(LocalStore::schedulesKey, QStringLiteral("{oops")); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases share one preference store, so the previous case's damage is undone before
        // the next is applied.
        platform.preferences().clear();
        platform.preferences().setFailReads(false);
        c.spoil(platform.preferences());
        open();
        EXPECT_EQ(screen->currentBody(), screen->errorPage());
        EXPECT_FALSE(screen->errorLabel()->text().isEmpty());
        if (!c.text.isEmpty())
            EXPECT_EQ(screen->errorLabel()->text(), c.text);
        // The player's name joins the title after a successful load, so here the title keeps its
        // short form.
        EXPECT_EQ(screen->appBar()->title(), "Planification");
        // Destroys the screen and its queued deletions before the next turn alters the store, so
        // the old screen cannot react to the new case.
        window.reset();
        uitest::flushDeletes();
    }
}

TEST_F(ScheduleScreenTest, ProgrammesAreAddedRemovedAndTheDefaultMovesToTheFirstLeft)
{
    // The order B, C, A differs from the order by name, which keeps stored order and shown order
    // apart throughout the test. The programme with an empty name covers the fallback title.
    storeProgrammes({programme("p-b", "B"), programme("p-c", "C", {PlaylistItem("i1", PlaylistItemType::text)}),
                     programme("p-a", "A"), programme("p-none", "")});
    open();

    // The sheet lists the programmes not yet included, by name, with their item counts.
    QTest::mouseClick(screen->addProgramButton(), Qt::LeftButton);
    BottomSheet* sheet = waitForSheet();
    ASSERT_TRUE(sheet);
    QStringList rows;
    for (ListRow* row : sheet->findChildren<ListRow*>())
        rows << row->title() + " / " + row->subtitle();
    // The unnamed programme comes first because its empty name sorts before "A". Sorting by the
    // displayed text "Programme sans nom" would have put it last.
    EXPECT_EQ(rows, QStringList({"Programme sans nom / 0 élément(s)", "A / 0 élément(s)", "B / 0 élément(s)",
                                 "C / 1 élément(s)"}));
    // Dismissing the sheet must not create a schedule, so the store is checked after a short
    // pause.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shownSheet(); }));
    processEventsFor(50ms);
    EXPECT_FALSE(platform.preferences().contains(LocalStore::schedulesKey));

    addThroughSheet("B");
    // The first programme added becomes the default without being asked for; the two added next
    // leave that choice alone.
    EXPECT_TRUE(storedIdsBecome({"p-b"}, QStringLiteral("p-b")));
    addThroughSheet("C");
    addThroughSheet("A");
    // Ids are stored in the order of adding, while the cards below are sorted by name.
    EXPECT_TRUE(storedIdsBecome({"p-b", "p-c", "p-a"}, QStringLiteral("p-b")));
    EXPECT_EQ(programTitles(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(labelText(programCard("B"), "subtitle"), "Programme par défaut");
    // The label exists on a card that is not the default but stays hidden, so the check is on
    // visibility and not on a missing child.
    EXPECT_FALSE(programCard("A")->findChild<QLabel*>("subtitle")->isVisible());

    // The default's menu has no "Définir par défaut".
    EXPECT_EQ(useMenu("B"), QStringList({"Retirer du planning"}));
    EXPECT_EQ(useMenu("A"), QStringList({"Définir par défaut", "Retirer du planning"}));

    // Removing the default gives it to the first id left in stored order (C), not to the first shown (A).
    useMenu("B", "Retirer du planning");
    EXPECT_TRUE(storedIdsBecome({"p-c", "p-a"}, QStringLiteral("p-c")));
    EXPECT_EQ(programTitles(), QStringList({"A", "C"}));
    EXPECT_EQ(labelText(programCard("C"), "subtitle"), "Programme par défaut");

    // Choosing another default changes just that field; the ids keep the order C, A.
    useMenu("A", "Définir par défaut");
    EXPECT_TRUE(storedIdsBecome({"p-c", "p-a"}, QStringLiteral("p-a")));
    // A is the default at this point, so its removal passes the default to C. Removing C then
    // leaves no id to inherit it, and the default must become empty as well.
    useMenu("A", "Retirer du planning");
    useMenu("C", "Retirer du planning");
    EXPECT_TRUE(storedIdsBecome({}, std::nullopt));
    EXPECT_TRUE(screen->noProgramLabel()->isVisible());
}

// Upper-case ASCII comes before lower-case, and accented letters follow both: Z is U+005A, a is
// U+0061, É is U+00C9 and é is U+00E9. A French dictionary order would instead put "Zeta" last.
TEST_F(ScheduleScreenTest, ProgrammesAreListedByCodePointOrder)
{
    storeProgrammes({programme("1", "écran"), programme("2", "b"), programme("3", "Zeta"), programme("4", "Élan"),
                     programme("5", "a")});
    // The id "gone" has no stored programme, and it must not produce a card.
    storeSchedule(DeviceSchedule(kDeviceId, {"1", "2", "3", "4", "5", "gone"}));
    open();
    EXPECT_EQ(programTitles(), QStringList({"Zeta", "a", "b", "Élan", "écran"}));
}

// Bar is both the default and used by a slot. The first removal is refused because of the slot,
// and the same removal goes through once the slot is deleted, which also moves the default to
// Café.
TEST_F(ScheduleScreenTest, AProgrammeInUseCannotBeRemovedUntilItsSlotIsDeleted)
{
    storeProgrammes({programme("p-bar", "Bar"), programme("p-cafe", "Café")});
    storeSchedule(DeviceSchedule(kDeviceId, {"p-bar", "p-cafe"}, {slot("100", "p-bar", 1, "Happy hour")},
                                 QStringLiteral("p-bar")));
    open();
    // Counted after loading, so the comparison below concerns the refused removal alone.
    const int writes = platform.preferences().writeCount();

    useMenu("Bar", "Retirer du planning");
    EXPECT_TRUE(snackShows("Retirez d'abord les créneaux qui utilisent « Bar »."));
    processEventsFor(50ms);
    EXPECT_EQ(platform.preferences().writeCount(), writes);
    EXPECT_EQ(programTitles(), QStringList({"Bar", "Café"}));

    ASSERT_EQ(screen->slotCards().size(), 1);
    QTest::mouseClick(screen->slotCards().first()->findChild<QAbstractButton*>("delete"), Qt::LeftButton);
    // The dereference relies on a schedule having been stored before open(); the wait is for its
    // slots to disappear.
    EXPECT_TRUE(waitUntil([&] { return storedSchedule()->slotList.isEmpty(); }));
    EXPECT_TRUE(screen->noSlotLabel()->isVisible());

    useMenu("Bar", "Retirer du planning");
    EXPECT_TRUE(storedIdsBecome({"p-cafe"}, QStringLiteral("p-cafe")));
}

// Cards are sorted by falling priority, and the two slots with priority 5 appear in their stored
// order. The stored list starts with the lowest priority, so an unsorted list would fail at the
// first line.
TEST_F(ScheduleScreenTest, SlotCardsTellTheirProgrammeDaysTimesValidityAndState)
{
    storeProgrammes({programme("p-bar", "Bar"), programme("p-none", "")});
    const QList<ScheduleSlot> stored = {
        slot("1", "p-bar", 0, {}, {6, 7}, false),
        slot("2", "p-bar", 5, "Happy hour"),
        slot("3", "p-gone", 5, {}, {1, 3}, true, QDate(2026, 3, 5)),
        slot("4", "p-none", 2, {}, {1, 2, 3, 4, 5, 6, 7}, true, QDate(2026, 3, 1), QDate(2026, 3, 15)),
        slot("5", "p-bar", 1, "Soldes", {5}, true, std::nullopt, QDate(2026, 12, 31)),
    };
    // Only p-bar is included here, yet the slot on p-none is still shown as an unnamed programme
    // and not as a deleted one. Names are thus looked up among all stored programmes, not just
    // those in the schedule.
    storeSchedule(DeviceSchedule(kDeviceId, {"p-bar"}, stored));
    open();
    // A label takes the title and moves the programme's name into the subtitle; without a label
    // the name is the title and is not repeated. Full sets of days get a phrase, while others are
    // spelled in letters: {1, 3} gives "L M", where M stands for Wednesday and could equally be
    // Tuesday.
    EXPECT_EQ(slotLines(), QStringList({
                               "Happy hour | Bar · Semaine (L-V) · 17:00–19:00",
                               "Programme supprimé | L M · 17:00–19:00 · À partir du 05/03/2026",
                               "Programme sans nom | Tous les jours · 17:00–19:00 · Du 01/03/2026 au 15/03/2026",
                               "Soldes | Bar · V · 17:00–19:00 · Jusqu'au 31/12/2026",
                               "Bar | Week-end · 17:00–19:00 · désactivé",
                           }));
    QStringList circles;
    for (Card* card : screen->slotCards())
        circles << labelText(card, "priority");
    EXPECT_EQ(circles, QStringList({"5", "5", "2", "1", "0"}));
    // The stored order is untouched by the sort.
    ASSERT_TRUE(screen->schedule());
    EXPECT_EQ(screen->schedule()->slotList, stored);
}

// Adds the steps for the slot sheet: opening it, finding its controls by object name, and
// answering the time and date dialogs it opens. The dialog helpers register their answer before
// clicking, so they work even if the dialog runs its own event loop inside the click.
class SlotSheetTest : public ScheduleScreenTest {
protected:
    // Gives null if the screen refuses, as it does when the schedule has no programme.
    BottomSheet* openNewSlot()
    {
        QTest::mouseClick(screen->addSlotButton(), Qt::LeftButton);
        return waitForSheet();
    }

    // A function that returns a value cannot use ASSERT, so a missing control is reported here
    // with its name and null is returned. The type defaults to a button because most lookups in
    // these tests are for one.
    template <typename T = QAbstractButton>
    static T* child(BottomSheet* sheet, const char* name)
    {
        T* widget = sheet->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }

    // Clicks `button`, then sets the time picker that opens to `time` and answers with `answer`.
    void pickTime(QAbstractButton* button, QTime time, const QString& answer = QStringLiteral("OK"))
    {
        // Set at the very end of the callback. An ASSERT that fails inside the lambda leaves just
        // the lambda, and this flag staying false makes the outer wait fail too.
        bool answered = false;
        uitest::whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<MessageDialog*>(modal);
            ASSERT_TRUE(dialog);
            auto* editor = dialog->findChild<QTimeEdit*>();
            ASSERT_TRUE(editor);
            editor->setTime(time);
            QTest::mouseClick(dialog->button(answer), Qt::LeftButton);
            answered = true;
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // The callback writes to local variables by reference, so the function waits for it before
        // returning.
        EXPECT_TRUE(waitUntil([&] { return answered; }));
        // Lets the sheet take over the answer once the dialog has closed, before the test reads
        // the button's text.
        processEventsFor(20ms);
    }

    // Clicks `button`, records the calendar's preset and range, picks `date`.
    void pickDate(QAbstractButton* button, QDate date, QDate* preset = nullptr, QDate* first = nullptr,
                  QDate* last = nullptr)
    {
        bool answered = false;
        uitest::whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<MessageDialog*>(modal);
            ASSERT_TRUE(dialog);
            auto* calendar = dialog->findChild<QCalendarWidget*>();
            ASSERT_TRUE(calendar);
            // The preset has to be read before the new date is selected; afterwards the calendar
            // would report the test's own choice.
            if (preset)
                *preset = calendar->selectedDate();
            if (first)
                *first = calendar->minimumDate();
            if (last)
                *last = calendar->maximumDate();
            calendar->setSelectedDate(date);
            QTest::mouseClick(dialog->button("OK"), Qt::LeftButton);
            answered = true;
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return answered; }));
        processEventsFor(20ms);
    }
};

// Walks through the whole form in one sheet, so later steps build on earlier ones, and the saved
// JSON at the end has to reflect all of them. Each limit is tried on the way: priority below 0, no
// day chosen, and an end date before the start.
TEST_F(SlotSheetTest, ANewSlotProposesTheFirstProgrammeOnWeekdaysAndSavesWhatWasChosen)
{
    storeProgrammes({programme("p-z", "Zeta"), programme("p-a", "Alpha"), programme("p-out", "Ailleurs")});
    storeSchedule(DeviceSchedule(kDeviceId, {"p-z", "p-a"}, {}, QStringLiteral("p-z")));
    open();
    BottomSheet* sheet = openNewSlot();
    ASSERT_TRUE(sheet);

    EXPECT_EQ(labelText(sheet, "title"), "Nouveau créneau");
    auto* program = child<QComboBox>(sheet, "program");
    // Two entries, because p-out is stored but not part of this schedule. Alpha is preselected as
    // first by name, although the default programme is Zeta.
    EXPECT_EQ(program->count(), 2);
    EXPECT_EQ(program->currentText(), "Alpha");
    auto* days = child<ChipGroup>(sheet, "days");
    QStringList letters;
    for (int i = 0; i < days->count(); ++i)
        letters << days->chip(i)->text();
    EXPECT_EQ(letters, QStringList({"L", "M", "M", "J", "V", "S", "D"}));
    // Chip indexes start at 0 and stored days at 1, so indexes 0 to 4 stand for days 1 to 5.
    EXPECT_EQ(days->selectedIndexes(), QList<int>({0, 1, 2, 3, 4}));
    auto* startTime = child(sheet, "startTime");
    auto* endTime = child(sheet, "endTime");
    auto* startDate = child(sheet, "startDate");
    auto* endDate = child(sheet, "endDate");
    EXPECT_EQ(startTime->text(), "Début : 09:00");
    EXPECT_EQ(endTime->text(), "Fin : 18:00");
    EXPECT_EQ(startDate->text(), "Début : —");
    EXPECT_EQ(endDate->text(), "Fin : —");
    EXPECT_FALSE(child(sheet, "clearStartDate")->isVisible());
    EXPECT_EQ(labelText(sheet, "priority"), "0");
    EXPECT_TRUE(child<QAbstractButton>(sheet, "active")->isChecked());
    QAbstractButton* save = uitest::buttonWithText(sheet, "Enregistrer");
    ASSERT_TRUE(save);

    // Priority stays within 0..99.
    QTest::mouseClick(child(sheet, "priorityDown"), Qt::LeftButton);
    EXPECT_EQ(labelText(sheet, "priority"), "0");
    QTest::mouseClick(child(sheet, "priorityUp"), Qt::LeftButton);
    QTest::mouseClick(child(sheet, "priorityUp"), Qt::LeftButton);
    EXPECT_EQ(labelText(sheet, "priority"), "2");

    // No day, no save.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(days->chip(i), Qt::LeftButton);
    EXPECT_FALSE(save->isEnabled());
    QTest::mouseClick(days->chip(5), Qt::LeftButton);
    QTest::mouseClick(days->chip(6), Qt::LeftButton);
    EXPECT_TRUE(save->isEnabled());

    // Times: a dismissed picker changes nothing; a chosen time is written HH:mm.
    pickTime(startTime, QTime(6, 0), QStringLiteral("Annuler"));
    EXPECT_EQ(startTime->text(), "Début : 09:00");
    pickTime(startTime, QTime(7, 5));
    EXPECT_EQ(startTime->text(), "Début : 07:05");
    pickTime(endTime, QTime(1, 30));  // before the start: allowed
    EXPECT_EQ(endTime->text(), "Fin : 01:30");

    // Dates: preset to today within last year's 1 January .. 1 January five years ahead.
    const QDate today = QDate::currentDate();
    // 10 March of the current year lies within the picker's range on whatever day the test runs.
    const QDate start(today.year(), 3, 10);
    QDate preset, first, last;
    pickDate(startDate, start, &preset, &first, &last);
    EXPECT_EQ(preset, today);
    EXPECT_EQ(first, QDate(today.year() - 1, 1, 1));
    EXPECT_EQ(last, QDate(today.year() + 5, 1, 1));
    EXPECT_EQ(startDate->text(), "Début : " + start.toString("dd/MM/yyyy"));
    EXPECT_TRUE(child(sheet, "clearStartDate")->isVisible());

    // An end before the start is refused and the sheet stays; the same day passes.
    pickDate(endDate, start.addDays(-1), &preset);
    EXPECT_EQ(preset, today);
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(snackShows("La date de fin doit être après la date de début."));
    EXPECT_EQ(shownSheet(), sheet);
    EXPECT_TRUE(screen->slotCards().isEmpty());
    // The preset is the date just refused, which shows that the sheet kept the entry instead of
    // dropping it with the message.
    pickDate(endDate, start, &preset);
    EXPECT_EQ(preset, start.addDays(-1));

    // Moves the choice from Alpha to Zeta, so the saved p-z proves that the selection was used and
    // not the initial proposal.
    QTest::keyClick(program, Qt::Key_Down);
    EXPECT_EQ(program->currentText(), "Zeta");
    QTest::keyClick(child<QAbstractButton>(sheet, "active"), Qt::Key_Space);
    // The spaces around the label are there to be trimmed; the saved value is "Nuit".
    QTest::keyClicks(child<QLineEdit>(sheet, "label"), "  Nuit  ");
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shownSheet(); }));

    ASSERT_TRUE(waitUntil([&] { return storedSchedule() && storedSchedule()->slotList.size() == 1; }));
    const ScheduleSlot saved = storedSchedule()->slotList.first();
    // The id is generated on saving, so its length is checked here and its value is copied into
    // the expected JSON below.
    EXPECT_EQ(saved.id().size(), 16);
    // Compares the complete object, so a field that is missing, extra or altered fails the test.
    // The braces around 6 and 7 become a JSON array, because nlohmann builds an object only from
    // pairs that begin with a string.
    EXPECT_EQ(saved.toJson(), (Json{{"id", saved.id().toStdString()},
                                    {"label", "Nuit"},
                                    {"programId", "p-z"},
                                    {"days", {6, 7}},
                                    {"startTime", "07:05"},
                                    {"endTime", "01:30"},
                                    {"startDate", start.toString(Qt::ISODate).toStdString()},
                                    {"endDate", start.toString(Qt::ISODate).toStdString()},
                                    {"priority", 2},
                                    {"active", false}}));
    const QString day = start.toString("dd/MM/yyyy");
    EXPECT_EQ(slotLines(),
              QStringList({"Nuit | Zeta · Week-end · 07:05–01:30 · Du " + day + " au " + day + " · désactivé"}));
}

// Uses the toggle action that assistive tools call, then saves, so the test shows that the action
// changes the stored slot and not just the look of the control.
TEST_F(SlotSheetTest, DaysAndTheActiveSwitchFollowTheirAccessibleToggleAction)
{
    storeProgrammes({programme("p-a", "Alpha")});
    storeSchedule(DeviceSchedule(kDeviceId, {"p-a"}, {}, QStringLiteral("p-a")));
    open();
    BottomSheet* sheet = openNewSlot();
    ASSERT_TRUE(sheet);
    // An ASSERT inside this lambda ends that one call, not the test.
    const auto toggle = [](QObject* control) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
        ASSERT_TRUE(iface && iface->actionInterface());
        ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    auto* days = child<ChipGroup>(sheet, "days");
    toggle(days->chip(5));  // Saturday on
    toggle(days->chip(0));  // Monday off
    // Starting from indexes 0 to 4, adding 5 and dropping 0 leaves 1 to 5. Saved, that becomes
    // days 2 to 6, Tuesday to Saturday.
    EXPECT_EQ(days->selectedIndexes(), QList<int>({1, 2, 3, 4, 5}));
    auto* active = child<QAbstractButton>(sheet, "active");
    QAccessibleInterface* activeIface = QAccessible::queryAccessibleInterface(active);
    EXPECT_EQ(activeIface->text(QAccessible::Name), "Créneau actif");
    EXPECT_TRUE(activeIface->state().checkable);
    // A new slot starts active, so one toggle switches it off.
    toggle(active);
    QTest::mouseClick(uitest::buttonWithText(sheet, "Enregistrer"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return storedSchedule() && storedSchedule()->slotList.size() == 1; }));
    const ScheduleSlot saved = storedSchedule()->slotList.first();
    EXPECT_EQ(saved.days(), (std::set<int>{2, 3, 4, 5, 6}));
    EXPECT_FALSE(saved.active());
}

// The edited slot is second in the store but first on screen because of its priority of 99. This
// tells apart an edit that replaces the slot in place from one that appends it or follows the
// screen's order.
TEST_F(SlotSheetTest, EditingASlotWhoseProgrammeIsGoneKeepsItsReferenceAndPlace)
{
    storeProgrammes({programme("p-bar", "Bar")});
    const QDate old(2020, 6, 1);
    storeSchedule(DeviceSchedule(kDeviceId, {"p-bar"},
                                 {slot("1", "p-bar", 3), slot("2", "p-gone", 99, "Ancien", {2}, true, old, old),
                                  slot("3", "p-bar", 1)}));
    open();
    ASSERT_EQ(labelText(screen->slotCards().first(), "title"), "Ancien");
    EXPECT_EQ(labelText(screen->slotCards().first(), "subtitle"),
              "Programme supprimé · M · 17:00–19:00 · Du 01/06/2020 au 01/06/2020");
    QTest::mouseClick(screen->slotCards().first(), Qt::LeftButton);
    BottomSheet* sheet = waitForSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(labelText(sheet, "title"), "Modifier le créneau");
    EXPECT_EQ(child<QLineEdit>(sheet, "label")->text(), "Ancien");
    // The missing programme has no entry in the list, so nothing is selected. The test leaves it
    // that way, and saving must keep p-gone instead of falling back to Bar.
    EXPECT_EQ(child<QComboBox>(sheet, "program")->currentIndex(), -1);
    // The priority is already at its upper limit, so another press leaves 99.
    QTest::mouseClick(child(sheet, "priorityUp"), Qt::LeftButton);
    EXPECT_EQ(labelText(sheet, "priority"), "99");

    // A stored date outside the picker's usual range is offered as it is.
    QDate preset;
    pickDate(child(sheet, "startDate"), old, &preset);
    EXPECT_EQ(preset, old);
    // Clearing the end date is the one real change in this edit, which makes it the sign to wait
    // for in the store.
    QTest::mouseClick(child(sheet, "clearEndDate"), Qt::LeftButton);
    EXPECT_EQ(child(sheet, "endDate")->text(), "Fin : —");
    QTest::mouseClick(uitest::buttonWithText(sheet, "Enregistrer"), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return storedSchedule() && !storedSchedule()->slotList[1].endDate(); }));
    const QList<ScheduleSlot> stored = storedSchedule()->slotList;
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].id(), "1");
    // Rebuilds the slot as it was stored, minus the end date, so an accidental change to another
    // field would be caught.
    EXPECT_EQ(stored[1], slot("2", "p-gone", 99, "Ancien", {2}, true, old, std::nullopt));
    EXPECT_EQ(stored[2].id(), "3");

    // Cancelling changes nothing.
    const int writes = platform.preferences().writeCount();
    QTest::mouseClick(screen->slotCards().first(), Qt::LeftButton);
    sheet = waitForSheet();
    ASSERT_TRUE(sheet);
    // Makes a change worth discarding: had the sheet altered the slot directly, the card would
    // show 98 at the end.
    QTest::mouseClick(child(sheet, "priorityDown"), Qt::LeftButton);
    QTest::mouseClick(uitest::buttonWithText(sheet, "Annuler"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shownSheet(); }));
    processEventsFor(50ms);
    EXPECT_EQ(platform.preferences().writeCount(), writes);
    EXPECT_EQ(labelText(screen->slotCards().first(), "priority"), "99");
}

// The screen keeps the programme it could not store: A stays on show while the store has no
// schedule. The next successful save writes the whole schedule, so both ids arrive together and A,
// added first, is the default.
TEST_F(ScheduleScreenTest, AFailedSaveIsReportedAndTheChangeIsStoredWithTheNextOne)
{
    storeProgrammes({programme("p-a", "A"), programme("p-b", "B")});
    open();
    platform.preferences().setFailWrites(true);
    addThroughSheet("A");
    EXPECT_TRUE(snackShows("Impossible d'enregistrer les préférences."));
    EXPECT_EQ(programTitles(), QStringList({"A"}));
    EXPECT_FALSE(platform.preferences().contains(LocalStore::schedulesKey));

    platform.preferences().setFailWrites(false);
    addThroughSheet("B");
    EXPECT_TRUE(storedIdsBecome({"p-a", "p-b"}, QStringLiteral("p-a")));
}


// Prepares a schedule whose stored order, included programmes and slots all differ from what the
// player should receive, then reads the fake player's requests back. The tests compare the
// received manifest with one built by hand and check which stored programmes record the sending.
class SendScheduleTest : public ScheduleScreenTest {
protected:
    void SetUp() override
    {
        // Picked photos are kept in the media folder: only those are sent.
        ASSERT_TRUE(QDir().mkpath(platform.mediaDir()));
        // The upper-case extension is deliberate input: the expected part name is media_0.jpg, in
        // lower case.
        photoPath = platform.mediaDir() + QStringLiteral("/photo.JPG");
        QFile photo(photoPath);
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write(QByteArray(2048, 'p'));
        // Closed here so that the bytes are on disk before any upload reads the file.
        photo.close();
        // Assigned here and not at the declaration, because the path depends on the media folder
        // of this test's platform.
        photoItem = PlaylistItem({.id = "img-1", .type = PlaylistItemType::image, .durationSec = 10,
                                  .localFilePath = photoPath});
        textItem = PlaylistItem({.id = "txt-1", .type = PlaylistItemType::text, .durationSec = 5});
        storeProgrammes({programme("p-out", "Ailleurs"), programme("p-cafe", "Café", {textItem}),
                         programme("p-bar", "Bar", {photoItem})});
        // Café comes before Bar here, while the expected bundle lists Bar first. The id p-stale
        // has no stored programme and must be absent from the bundle.
        storeSchedule(DeviceSchedule(kDeviceId, {"p-cafe", "p-bar", "p-stale"}, bundleSlots, QStringLiteral("p-cafe")));
    }

    // The bundle the player must receive with `version`.
    Json expectedManifest(const std::string& version) const
    {
        // The manifest refers to the photo by the name of its upload part, not by its name on
        // disk.
        const PlaylistItem sentPhoto = photoItem.copyWith({.fileName = QStringLiteral("media_0.jpg")});
        // Programmes are listed by name and slots in stored order. The slot at index 1 is skipped
        // because p-out is not in the schedule, even though it has the highest priority.
        return Json{{"version", version},
                    {"programs",
                     {Json{{"id", "p-bar"}, {"name", "Bar"}, {"loop", true}, {"items", {sentPhoto.toJson()}}},
                      Json{{"id", "p-cafe"}, {"name", "Café"}, {"loop", true}, {"items", {textItem.toJson()}}}}},
                    {"schedule", {bundleSlots[0].toJson(), bundleSlots[2].toJson()}},
                    {"defaultProgramId", "p-cafe"}};
    }

    // A request without a manifest is reported here and yields a null value, so the comparisons
    // that follow fail as well.
    static Json manifestOf(const FakeHttpServer::Request& request)
    {
        for (const FakeHttpServer::Part& part : request.parts) {
            if (part.name == "manifest")
                return Json::parse(part.data.toStdString());
        }
        ADD_FAILURE() << "no manifest part";
        return {};
    }

    // Gives nothing both for an unknown id and for a programme that was never sent, so it can
    // serve directly as a polling condition.
    std::optional<QString> sentVersionOf(const QString& id)
    {
        for (const SavedPlaylist& stored : storedProgrammes()) {
            if (stored.localId() == id)
                return stored.lastSentVersion();
        }
        return std::nullopt;
    }

    // Leaves out the other requests, such as the one for /info, so the count equals the number of
    // bundles sent.
    std::vector<FakeHttpServer::Request> uploads() const
    {
        std::vector<FakeHttpServer::Request> found;
        for (const FakeHttpServer::Request& request : player.requests()) {
            if (request.method == "POST" && request.path == "/playlist")
                found.push_back(request);
        }
        return found;
    }

    QString photoPath;
    // These first values do not last: SetUp replaces both items before a test runs.
    PlaylistItem photoItem{QStringLiteral("img-1"), PlaylistItemType::image};
    PlaylistItem textItem{QStringLiteral("txt-1"), PlaylistItemType::text};
    // The second names a programme left out of the schedule: it is not sent.
    const QList<ScheduleSlot> bundleSlots = {slot("1", "p-bar", 2), slot("2", "p-out", 9), slot("3", "p-cafe", 0)};
};

TEST_F(SendScheduleTest, TheBundleReachesThePlayerAndEveryIncludedProgrammeRecordsIt)
{
    // The delays hold open the moments under test. The slow /info reply leaves time for a second
    // press before the upload starts, and the slow upload reply keeps the progress dialog up while
    // it is examined.
    FakeHttpServer::Reply ok = FakeHttpServer::Reply::json({{"status", "ok"}});
    ok.delay = 400ms;
    player.setReply("POST", "/playlist", ok);
    FakeHttpServer::Reply slowInfo = FakeHttpServer::Reply::json(FakePlayer::defaultInfo());
    slowInfo.delay = 200ms;
    player.setReply("GET", "/info", slowInfo);
    open();

    // A second press while the player is asked for its faces starts nothing.
    QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    ProgressDialog* progress = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (progress = qobject_cast<ProgressDialog*>(QApplication::activeModalWidget())); }));
    EXPECT_EQ(progress->titleLabel()->text(), "Envoi du planning à « Salle »…");
    // There is no cancel button, so the user cannot stop a sending once it has begun.
    EXPECT_EQ(progress->cancelButton(), nullptr);
    EXPECT_TRUE(screen->isSending());
    EXPECT_EQ(screen->sendButton()->text(), "Envoi en cours…");
    EXPECT_FALSE(screen->sendButton()->isEnabled());

    // The success message marks the end of the sending, so the button is checked for its idle
    // state after it.
    EXPECT_TRUE(snackShows("Planning envoyé à l'écran."));
    EXPECT_FALSE(screen->isSending());
    EXPECT_EQ(screen->sendButton()->text(), "Envoyer le planning à l'écran");
    EXPECT_TRUE(screen->sendButton()->isEnabled());

    const auto sent = uploads();
    // Exactly one upload shows that the second press had no effect.
    ASSERT_EQ(sent.size(), 1u);
    // A player with one face gets no face parameter at all, rather than a default value.
    EXPECT_EQ(sent[0].queryValue("face"), std::nullopt);
    const Json manifest = manifestOf(sent[0]);
    // The version is made at the time of sending, so the test takes it from the request, checks
    // its form as a UTC time in whole seconds, and uses it to build the expected manifest.
    const std::string version = manifest.value("version", "");
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(QString::fromStdString(version))
                    .hasMatch())
        << version;
    // Comparing the text also checks the order of the keys, which ordered_json preserves, and a
    // failure prints as readable lines.
    EXPECT_EQ(manifest.dump(2), expectedManifest(version).dump(2));
    QStringList partNames;
    for (const FakeHttpServer::Part& part : sent[0].parts)
        partNames << QString::fromUtf8(part.name);
    EXPECT_EQ(partNames, QStringList({"manifest", "media_0.jpg"}));

    // Every included programme records the player and the version; nothing else changes.
    EXPECT_TRUE(waitUntil([&] { return sentVersionOf("p-bar") && sentVersionOf("p-cafe"); }));
    const QList<SavedPlaylist> stored = storedProgrammes();
    ASSERT_EQ(stored.size(), 3);
    // The programme left out of the schedule must come back exactly as it was stored, with no
    // trace of the sending.
    EXPECT_EQ(stored[0].toJson(), programme("p-out", "Ailleurs").toJson());
    // Positions 1 and 2 are Café and Bar: recording the version must not reorder the stored list.
    for (int i : {1, 2}) {
        SCOPED_TRACE(stored[i].name().toStdString());
        EXPECT_EQ(stored[i].lastSentToDeviceId(), kDeviceId);
        EXPECT_EQ(stored[i].lastSentVersion(), QString::fromStdString(version));
        EXPECT_EQ(stored[i].updatedAt(), kEdited);
    }
}

TEST_F(SendScheduleTest, AFailedSendingOffersOnlyFermerAndRecordsNothing)
{
    player.setReply("POST", "/playlist", FakeHttpServer::Reply::json({{"message", "Disque plein"}}, 500));
    open();
    // Taken after loading, so a difference at the end can come only from the failed sending.
    const QString before = platform.preferences().getString(LocalStore::playlistsKey).value_or("");

    QString title;
    QStringList buttons;
    // The progress dialog shows first; answer the dialog that follows it.
    const auto failureDialog = [] { return qobject_cast<MessageDialog*>(QApplication::activeModalWidget()); };
    // Waits for a message dialog in particular. Reacting to the first modal window would catch the
    // progress dialog instead.
    uitest::when([&] { return failureDialog() != nullptr; }, [&] {
        MessageDialog* dialog = failureDialog();
        title = dialog->titleLabel()->text();
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            buttons << button->text();
        QTest::mouseClick(dialog->button("Fermer"), Qt::LeftButton);
    });
    QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    // A filled title shows that the dialog was answered, and the sending must also be over before
    // the button is checked.
    ASSERT_TRUE(waitUntil([&] { return !title.isEmpty() && !screen->isSending(); }));
    EXPECT_EQ(title, "Échec de l'envoi");
    EXPECT_EQ(buttons, QStringList({"Fermer"}));
    EXPECT_EQ(screen->sendButton()->text(), "Envoyer le planning à l'écran");
    processEventsFor(100ms);
    EXPECT_EQ(platform.preferences().getString(LocalStore::playlistsKey).value_or(""), before);
    EXPECT_NE(snackText(), "Planning envoyé à l'écran.");
}

// The choice of faces comes up before the upload starts, so its answer is registered before the
// press. One sending then makes two uploads, face A first and face B second.
TEST_F(SendScheduleTest, BothFacesOfADoubleSidedPlayerReceiveTheSameBundle)
{
    Json info = FakePlayer::defaultInfo();
    info["faceCount"] = 2;
    player.setInfo(info);
    open();

    uitest::whenModal([](QWidget* modal) {
        QAbstractButton* both = uitest::buttonWithText(modal, "Les 2 faces");
        ASSERT_TRUE(both);
        QTest::mouseClick(both, Qt::LeftButton);
    });
    QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    EXPECT_TRUE(snackShows("Planning envoyé à l'écran."));

    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].queryValue("face"), "A");
    EXPECT_EQ(sent[1].queryValue("face"), "B");
    const Json first = manifestOf(sent[0]);
    // The version is part of the manifest, so equality also proves that both faces got the same
    // one and that it was not made anew for the second upload.
    EXPECT_EQ(manifestOf(sent[1]), first);
    EXPECT_EQ(first, expectedManifest(first.value("version", "")));
    const QString version = QString::fromStdString(first.value("version", ""));
    // The stored programmes must hold that shared version, and a programme with none recorded yet
    // simply keeps the wait going.
    EXPECT_TRUE(waitUntil([&] { return sentVersionOf("p-bar") == version && sentVersionOf("p-cafe") == version; }));
}

}  // namespace
