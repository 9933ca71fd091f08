// The queue display editor on real widgets: a new item's defaults, stored
// settings read back (wrong kinds as defaults, unknown keys kept), the queue
// and desk sub-dialogs, the direction picker, the limits and the duration rule.

#include "editors/queue_dialog.h"

#include "editors/service_editor_test_support.h"
#include "support/test_platform.h"
#include "ui/choice_chip.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "widgets/arrow_picker_dialog.h"
#include "widgets/light_dark_picker.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using Json = nlohmann::ordered_json;
using namespace servicetest;

namespace {

// Opens the queue display editor on settings built as JSON, drives it with clicks and keys, and
// compares what it saves with what was stored. The settings sit under the "queue" key of the
// item's extra data, beside a foreign key that must survive the save. Sub-dialogs are modal, so
// throughModal() takes the button to press and a callback that acts on the dialog it opens;
// waitUntil() then waits for a confirmed change to reach the lists. Comparisons go through dump()
// on ordered JSON, so the order of the keys counts as much as their values.
PlaylistItem queueItem(const Json& settings, std::optional<qint64> duration = 120)
{
    PlaylistItem::Fields f;
    f.id = QStringLiteral("q-1");
    f.rawType = QStringLiteral("queue");
    f.durationSec = duration;
    f.extra = Json{{"queue", settings}, {"headerLogo", true}};
    return PlaylistItem(f);
}

// Each queue gets an empty name, so its row shows "File" and the letter: letters({"A", "C"}) gives
// the rows "File A" and "File C".
Json letters(const QStringList& list)
{
    // Starts from an explicit array, so that an empty list gives [] and not null, which would be a
    // value of another kind.
    Json queues = Json::array();
    for (const QString& letter : list)
        queues.push_back(Json{{"letter", letter.toStdString()}, {"name", ""}});
    return queues;
}

// Numbers the names from 1, so desks(2) holds "G1" and "G2". No desk has an "arrow" key, which
// reads as no direction.
Json desks(int count)
{
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(Json{{"name", "G" + std::to_string(i)}});
    return list;
}

class QueueDialogTest : public ServiceEditorTest<QueueDialog> {
protected:
    // The name handed to the base is the key under which queueItem() stores the settings, so the
    // two have to stay the same.
    QueueDialogTest() : ServiceEditorTest("queue") {}

    // Without an argument the editor opens on a new item with its defaults; with one it edits that
    // item.
    void open(std::optional<PlaylistItem> initial = std::nullopt) { showDialog(std::move(initial)); }

    // The cast to ListRow is unchecked, so this may only be given the rows of the queue and desk
    // lists.
    QStringList rowTitles(const QList<QWidget*>& rows) const
    {
        QStringList titles;
        for (QWidget* row : rows)
            titles << static_cast<ListRow*>(row)->title();
        return titles;
    }

    // Looks inside one row only, because queue and desk rows carry a button with the same text.
    static QAbstractButton* removeButton(QWidget* row) { return visibleButton(row, QStringLiteral("Retirer")); }

    // The letters offered by the queue sub-dialog and the selected one.
    static std::pair<QStringList, QString> offered(QWidget* modal)
    {
        // The texts keep the order in which the chips are found, so callers check the order of the
        // letters too. With no chip selected, the second value stays an empty string.
        QStringList texts;
        QString selected;
        for (ChoiceChip* chip : modal->findChildren<ChoiceChip*>()) {
            texts << chip->text();
            if (chip->isSelected())
                selected = chip->text();
        }
        return {texts, selected};
    }

    TestPlatform platform;
};

TEST_F(QueueDialogTest, ANewQueueDisplayStartsWithItsDefaultsAndSavesThemInOrder)
{
    open();
    EXPECT_EQ(dialog->titleLabel()->text(), "File d'attente");
    EXPECT_EQ(dialog->saveButton()->text(), "Enregistrer");
    EXPECT_EQ(rowTitles(dialog->queueRows()), QStringList{"Accueil"});
    EXPECT_EQ(rowTitles(dialog->deskRows()), (QStringList{"Guichet 1", "Guichet 2"}));
    EXPECT_EQ(dialog->queuesHeading()->text(), "Files (1)");
    EXPECT_EQ(dialog->desksHeading()->text(), "Guichets (2)");
    EXPECT_TRUE(dialog->themePicker()->chip("light")->isSelected());
    EXPECT_TRUE(dialog->sound());
    EXPECT_TRUE(dialog->band());
    EXPECT_EQ(dialog->callBox()->currentText(), "15 secondes (conseillé)");
    QStringList entries;
    // Reading the entries by index checks their order as well. A later test picks index 5 and
    // relies on it being 60 seconds.
    for (int i = 0; i < dialog->callBox()->count(); ++i)
        entries << dialog->callBox()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"10 secondes", "15 secondes (conseillé)", "20 secondes", "30 secondes",
                                    "45 secondes", "60 secondes"}));
    EXPECT_EQ(dialog->durationField()->text(), "3600");
    EXPECT_TRUE(dialog->titleField()->text().isEmpty());
    EXPECT_EQ(dialog->titleField()->placeholderText(), "Numéro appelé");

    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "");
    // This kind of item has no value of its own in the enum: the type reads as unknown, and
    // rawType carries the real name through the save.
    EXPECT_EQ(item->type(), PlaylistItemType::unknown);
    EXPECT_EQ(item->rawType(), "queue");
    EXPECT_EQ(item->durationSec(), 3600);
    // There is no "title" key, because the field was left blank and its placeholder is only a
    // hint. The new desks have no "arrow" key either.
    const Json expected = {
        {"queues", Json::array({{{"letter", "A"}, {"name", "Accueil"}}})},
        {"desks", Json::array({{{"name", "Guichet 1"}}, {{"name", "Guichet 2"}}})},
        {"theme", "light"},
        {"sound", true},
        {"band", true},
        {"callSeconds", 15},
    };
    EXPECT_EQ(item->extra().dump(), Json({{"queue", expected}}).dump());
}

TEST_F(QueueDialogTest, AnEditedItemComesBackWithItsValuesAndUnknownKeys)
{
    // The unknown keys "colour", "custom" and "floor" stand among the known ones. As the saved
    // object is compared as text, they have to come back in their place, not just with their
    // value.
    const Json stored = {
        {"queues", Json::array({{{"letter", "B"}, {"name", "Prises de sang"}, {"colour", "red"}}, 7})},
        {"custom", {{"kept", true}}},
        {"desks", Json::array({{{"name", "Bureau 3"}, {"arrow", "ne"}, {"floor", 2}}})},
        {"theme", "dark"},
        {"sound", false},
        {"band", false},
        {"callSeconds", 30.0},
        {"title", "Appel"},
    };
    open(queueItem(stored, 120));
    EXPECT_EQ(dialog->titleLabel()->text(), "Modifier la file d'attente");
    EXPECT_EQ(rowTitles(dialog->queueRows()), QStringList{"Prises de sang"});
    EXPECT_EQ(rowTitles(dialog->deskRows()), QStringList{"Bureau 3"});
    EXPECT_TRUE(dialog->themePicker()->chip("dark")->isSelected());
    EXPECT_FALSE(dialog->sound());
    EXPECT_FALSE(dialog->band());
    EXPECT_EQ(dialog->callSeconds(), 30);
    EXPECT_EQ(dialog->titleField()->text(), "Appel");
    EXPECT_EQ(dialog->durationField()->text(), "120");

    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "q-1");
    EXPECT_EQ(item->durationSec(), 120);
    EXPECT_EQ(item->extra()["headerLogo"], true);
    // Starts from the stored object, so whatever is not changed below must come back as it was.
    // Assigning to a key that exists keeps its position in ordered JSON.
    Json expected = stored;
    expected["queues"] = Json::array({stored["queues"][0]});  // the entry that is not an object is dropped
    // The stored 30.0 would print as "30.0", so this line asks for the saved value to be a whole
    // number, printed as "30".
    expected["callSeconds"] = 30;
    EXPECT_EQ(item->extra()["queue"].dump(), expected.dump());
}

TEST_F(QueueDialogTest, StoredValuesOfAnotherKindReadAsDefaults)
{
    struct Row {
        Json stored;
        int callSeconds;
        bool sound;
        const char* theme;
    };
    // 25 is a number but not one of the six choices, so it gives 15, as does the text "30". 30.0
    // is accepted because it equals a choice. 1e30 must be refused without being converted, since
    // a double beyond the range of int has no defined result. The theme is matched exactly, so
    // "Dark" gives "light".
    const QList<Row> rows{
        {{{"callSeconds", 25}}, 15, true, "light"},
        {{{"callSeconds", "30"}}, 15, true, "light"},
        {{{"callSeconds", 30.0}}, 30, true, "light"},
        {{{"callSeconds", 1e30}}, 15, true, "light"},
        {{{"sound", "false"}}, 15, true, "light"},
        {{{"theme", "Dark"}}, 15, true, "light"},
        {{{"theme", "dark"}, {"sound", false}}, 15, false, "dark"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored.dump());
        open(queueItem(row.stored));
        EXPECT_EQ(dialog->callSeconds(), row.callSeconds);
        EXPECT_EQ(dialog->sound(), row.sound);
        EXPECT_EQ(dialog->theme(), row.theme);
        dialog.reset();
    }
}

TEST_F(QueueDialogTest, WithoutQueuesSaveWaitsForOneToBeAdded)
{
    // A desk is present, so the lack of a queue is what holds save back; adding one below is
    // enough to enable it.
    open(queueItem({{"queues", Json::array()}, {"desks", desks(1)}}));
    EXPECT_TRUE(dialog->queueRows().isEmpty());
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    ASSERT_TRUE(throughModal(dialog->addQueueButton(), [](QWidget* modal) {
        EXPECT_EQ(static_cast<MessageDialog*>(modal)->titleLabel()->text(), "Ajouter une file");
        // With no queue stored every letter is free, and the first one is selected without a
        // click.
        EXPECT_EQ(offered(modal).second, "A");
        QTest::keyClicks(modal->findChild<QLineEdit*>(), "  Consultations ");
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    ASSERT_TRUE(waitUntil([&] { return dialog->queues().size() == 1; }));
    // The name was typed with spaces around it and is stored without them.
    EXPECT_EQ(dialog->queues().first().dump(), Json({{"letter", "A"}, {"name", "Consultations"}}).dump());
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    // A stored list that is missing opens empty too.
    dialog.reset();
    // Only a new item starts with the queue "Accueil"; a stored item without the key does not get
    // it, so save stays disabled.
    open(queueItem({{"desks", desks(1)}}));
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
}

TEST_F(QueueDialogTest, TheQueueSubDialogOffersTheFreeLetters)
{
    open(queueItem({{"queues", letters({"A", "C"})}, {"desks", desks(1)}}));
    // The letters run from A to H. Taking away A and C, which are in use, leaves these six.
    EXPECT_EQ(dialog->freeLetters(std::nullopt), (QStringList{"B", "D", "E", "F", "G", "H"}));
    ASSERT_TRUE(throughModal(dialog->addQueueButton(), [](QWidget* modal) {
        // The first free letter is selected beforehand: A is taken, so it is B.
        EXPECT_EQ(offered(modal), std::make_pair(QStringList{"B", "D", "E", "F", "G", "H"}, QString("B")));
        QTest::mouseClick(dialogButton(modal, "Annuler"), Qt::LeftButton);
    }));
    EXPECT_EQ(dialog->queues().size(), 2);
    ASSERT_TRUE(throughModal(static_cast<QAbstractButton*>(dialog->queueRows().first()), [](QWidget* modal) {
        EXPECT_EQ(static_cast<MessageDialog*>(modal)->titleLabel()->text(), "Modifier la file");
        // A queue being edited is offered its own letter along with the free ones, hence A and the
        // six above. C stays out because the other queue holds it.
        EXPECT_EQ(offered(modal), std::make_pair(QStringList{"A", "B", "D", "E", "F", "G", "H"}, QString("A")));
        // Another letter, then OK.
        for (ChoiceChip* chip : modal->findChildren<ChoiceChip*>()) {
            if (chip->text() == "D")
                QTest::mouseClick(chip, Qt::LeftButton);
        }
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    ASSERT_TRUE(waitUntil([&] { return dialog->queues().first().value("letter", "") == "D"; }));
    // The list is not sorted by letter: the edited queue keeps its first place, so D now comes
    // before C.
    EXPECT_EQ(rowTitles(dialog->queueRows()), (QStringList{"File D", "File C"}));
}

TEST_F(QueueDialogTest, AConfirmedQueueWithABlankNameReadsFileAndItsLetter)
{
    open(queueItem({{"queues", letters({"A"})}, {"desks", desks(1)}}));
    ASSERT_TRUE(throughModal(dialog->addQueueButton(), [](QWidget* modal) {
        QTest::keyClicks(modal->findChild<QLineEdit*>(), "   ");
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    ASSERT_TRUE(waitUntil([&] { return dialog->queues().size() == 2; }));
    // The blank name is stored as "". "File B" is made for display only and never written into the
    // settings.
    EXPECT_EQ(dialog->queues().at(1).dump(), Json({{"letter", "B"}, {"name", ""}}).dump());
    EXPECT_EQ(rowTitles(dialog->queueRows()), (QStringList{"File A", "File B"}));
}

TEST_F(QueueDialogTest, AnEditedQueueIsExactlyLetterAndNameWhileADeskKeepsItsKeys)
{
    // Both entries carry a key the editor does not know. Confirming the queue writes it anew from
    // its letter and name, so "colour" is lost, while a renamed desk only has its name replaced.
    open(queueItem({{"queues", Json::array({{{"letter", "A"}, {"name", "X"}, {"colour", "red"}}})},
                    {"desks", Json::array({{{"name", "G1"}, {"arrow", "ne"}, {"floor", 2}}})}}));
    ASSERT_TRUE(throughModal(static_cast<QAbstractButton*>(dialog->queueRows().first()), [](QWidget* modal) {
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    // Nothing was altered in the sub-dialog, so letter and name stay the same. The loss of
    // "colour" is the one sign that the confirmation has arrived.
    ASSERT_TRUE(waitUntil([&] { return !dialog->queues().first().contains("colour"); }));
    ASSERT_TRUE(throughModal(static_cast<QAbstractButton*>(dialog->deskRows().first()), [](QWidget* modal) {
        EXPECT_EQ(static_cast<MessageDialog*>(modal)->titleLabel()->text(), "Nom du guichet");
        typeInto(modal, "Bureau 4");
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    ASSERT_TRUE(waitUntil([&] { return dialog->desks().first().value("name", "") == "Bureau 4"; }));
    const Json saved = savedSettings();
    EXPECT_EQ(saved["queues"].dump(), Json::array({{{"letter", "A"}, {"name", "X"}}}).dump());
    EXPECT_EQ(saved["desks"].dump(), Json::array({{{"name", "Bureau 4"}, {"arrow", "ne"}, {"floor", 2}}}).dump());
}

TEST_F(QueueDialogTest, DesksAreAddedAndRenamedThroughTheirSubDialog)
{
    open();
    // Removing the first desk, then adding one, proposes "Guichet 2".
    QTest::mouseClick(removeButton(dialog->deskRows().first()), Qt::LeftButton);
    ASSERT_EQ(rowTitles(dialog->deskRows()), QStringList{"Guichet 2"});
    // At least one desk has to remain, so the only row left cannot be removed.
    EXPECT_FALSE(removeButton(dialog->deskRows().first())->isEnabled());
    ASSERT_TRUE(throughModal(dialog->addDeskButton(), [](QWidget* modal) {
        EXPECT_EQ(static_cast<MessageDialog*>(modal)->titleLabel()->text(), "Ajouter un guichet");
        auto* field = modal->findChild<QLineEdit*>();
        // One desk is left, so the proposal carries the number 2, even though that desk already
        // bears the name.
        EXPECT_EQ(field->text(), "Guichet 2");
        EXPECT_EQ(field->placeholderText(), "Ex. Guichet 2, Bureau 3");
        EXPECT_EQ(field->maxLength(), 24);
        typeInto(modal, "Caisse");
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    ASSERT_TRUE(waitUntil([&] { return dialog->desks().size() == 2; }));
    EXPECT_EQ(rowTitles(dialog->deskRows()), (QStringList{"Guichet 2", "Caisse"}));
    // Only spaces change nothing.
    ASSERT_TRUE(throughModal(static_cast<QAbstractButton*>(dialog->deskRows().first()), [](QWidget* modal) {
        typeInto(modal, "   ");
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    // There is no change to wait for, so the rows are compared at once. A blank desk name is
    // ignored, whereas a blank queue name is accepted and shown by its letter.
    EXPECT_EQ(rowTitles(dialog->deskRows()), (QStringList{"Guichet 2", "Caisse"}));
}

// The widgets Tab goes through from `start`, up to `end`, as focus moves.
QList<QWidget*> tabOrder(QWidget* start, QWidget* end)
{
    QList<QWidget*> order{start};
    // The focus chain is a ring, so coming back to the start ends the walk if the end is never
    // met. The limit of 500 keeps the list bounded.
    for (QWidget* w = start->nextInFocusChain(); w != start && order.size() < 500; w = w->nextInFocusChain()) {
        // The chain also holds widgets that Tab passes over: those that do not take focus by Tab,
        // and hidden or disabled ones. They are left out so that the list matches what a user goes
        // through.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            order << w;
        // This check stands outside the filter, so the walk stops at the end widget even if Tab
        // would skip it. The list then lacks it, which is why the caller checks the last entry.
        if (w == end)
            break;
    }
    return order;
}

TEST_F(QueueDialogTest, TabGoesThroughTheQueuesAndDesksBeforeTheDuration)
{
    open(queueItem({{"queues", letters({"A", "B"})}, {"desks", desks(2)}}));
    // The lists made again once the dialog is built: a desk removed.
    QTest::mouseClick(removeButton(dialog->deskRows().last()), Qt::LeftButton);
    ASSERT_EQ(dialog->deskRows().size(), 1);
    // tabOrder() leaves out hidden widgets, so the remade row must be visible before the walk
    // starts, or it would be absent from the order.
    ASSERT_TRUE(waitUntil([&] { return dialog->deskRows().first()->isVisible(); }));
    const QList<QWidget*> order = tabOrder(dialog->queueRows().first(), dialog->durationField());
    ASSERT_EQ(order.last(), dialog->durationField());
    // Gives the position in the Tab order, or -1 for a widget that was not reached.
    const auto at = [&order](QWidget* w) { return order.indexOf(w); };
    EXPECT_LT(at(dialog->queueRows().first()), at(removeButton(dialog->queueRows().first())));
    EXPECT_LT(at(removeButton(dialog->queueRows().first())), at(dialog->queueRows().last()));
    EXPECT_LT(at(dialog->queueRows().last()), at(dialog->addQueueButton()));
    EXPECT_LT(at(dialog->addQueueButton()), at(dialog->deskRows().first()));
    EXPECT_LT(at(dialog->deskRows().first()), at(dialog->addDeskButton()));
    EXPECT_LT(at(dialog->addDeskButton()), at(dialog->durationField()));
    // A position of -1 would satisfy a comparison with the widget on its left side, so the remade
    // desk row is also checked on its own.
    EXPECT_GE(at(dialog->deskRows().first()), 0);
}

TEST_F(QueueDialogTest, ListsStopAtTheirLimits)
{
    // Eight queues use up the letters A to H, and twenty desks are the most allowed, so neither
    // list can grow.
    open(queueItem({{"queues", letters({"A", "B", "C", "D", "E", "F", "G", "H"})}, {"desks", desks(20)}}));
    EXPECT_FALSE(dialog->addQueueButton()->isEnabled());
    EXPECT_FALSE(dialog->addDeskButton()->isEnabled());
    EXPECT_TRUE(removeButton(dialog->queueRows().first())->isEnabled());
    // Removing one entry from each list is enough to open both again; the headings then count 7
    // and 19.
    QTest::mouseClick(removeButton(dialog->queueRows().first()), Qt::LeftButton);
    QTest::mouseClick(removeButton(dialog->deskRows().first()), Qt::LeftButton);
    EXPECT_TRUE(dialog->addQueueButton()->isEnabled());
    EXPECT_TRUE(dialog->addDeskButton()->isEnabled());
    EXPECT_EQ(dialog->queuesHeading()->text(), "Files (7)");
    EXPECT_EQ(dialog->desksHeading()->text(), "Guichets (19)");
    dialog.reset();
    // The lower limit is one of each: with a single queue and a single desk, neither can be
    // removed.
    open(queueItem({{"queues", letters({"A"})}, {"desks", desks(1)}}));
    EXPECT_FALSE(removeButton(dialog->queueRows().first())->isEnabled());
    EXPECT_FALSE(removeButton(dialog->deskRows().first())->isEnabled());
}

TEST_F(QueueDialogTest, ADesksDirectionIsChosenOrRemoved)
{
    open(queueItem({{"queues", letters({"A"})}, {"desks", Json::array({{{"name", "G1"}, {"arrow", "ne"}}})}}));
    // The button is found by the direction it names, so its text has to follow the stored value:
    // "ne" gives "Nord-est", no key gives "Aucune" and "w" gives "Ouest".
    QAbstractButton* direction = visibleButton(dialog->deskRows().first(), "Direction : Nord-est");
    ASSERT_TRUE(direction);
    ASSERT_TRUE(throughModal(direction, [](QWidget* modal) {
        auto* picker = qobject_cast<ArrowPickerDialog*>(modal);
        // A failed ASSERT leaves only this callback, which is enough to keep the lines below from
        // using a null picker.
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->titleLabel()->text(), "Direction de « G1 »");
        EXPECT_EQ(picker->selectedArrow(), "ne");
        // The cell without a value stands for no direction. Confirming it removes the "arrow" key
        // altogether instead of storing an empty one.
        QTest::mouseClick(picker->cell(std::nullopt), Qt::LeftButton);
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    ASSERT_TRUE(waitUntil([&] { return !dialog->desks().first().contains("arrow"); }));
    EXPECT_EQ(dialog->desks().first().dump(), Json({{"name", "G1"}}).dump());
    ASSERT_TRUE(throughModal(visibleButton(dialog->deskRows().first(), "Direction : Aucune"), [](QWidget* modal) {
        auto* picker = qobject_cast<ArrowPickerDialog*>(modal);
        QTest::mouseClick(picker->cell(QString("w")), Qt::LeftButton);
        QTest::keyClicks(picker->hintField(), "Couloir");
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    ASSERT_TRUE(waitUntil([&] { return dialog->desks().first().contains("arrow"); }));
    // The indication is not kept.
    EXPECT_EQ(dialog->desks().first().dump(), Json({{"name", "G1"}, {"arrow", "w"}}).dump());
    // Cancelling changes nothing.
    ASSERT_TRUE(throughModal(visibleButton(dialog->deskRows().first(), "Direction : Ouest"), [](QWidget* modal) {
        QTest::mouseClick(dialogButton(modal, "Annuler"), Qt::LeftButton);
    }));
    EXPECT_EQ(dialog->desks().first()["arrow"], "w");
}

TEST_F(QueueDialogTest, TheDurationIsTenSecondsOrMoreElseAnHour)
{
    // This is a fallback and not a clamp: 9, 0 and -20 become 3600, not 10. 10 is the smallest
    // value kept, spaces around the number are ignored, and 100000 passes unchanged.
    const QList<std::pair<QString, qint64>> rows{
        {"9", 3600}, {"abc", 3600}, {"", 3600}, {" 45 ", 45}, {"10", 10}, {"0", 3600}, {"-20", 3600}, {"100000", 100000},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text.toStdString());
        // Saving ends the life of a dialog, so each text gets a new one.
        open();
        dialog->durationField()->setText(text);
        const std::optional<PlaylistItem> item = save();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->durationSec(), expected);
        dialog.reset();
    }
}

TEST_F(QueueDialogTest, ATitleOfSpacesIsRemovedAndSwitchesAndChoicesAreSaved)
{
    // Neither "sound" nor "band" is stored, so both start on, and the single click on each below
    // turns it off.
    open(queueItem({{"queues", letters({"A"})}, {"desks", desks(1)}, {"title", "Ancien"}, {"mystery", 1}}));
    dialog->titleField()->setText("   ");
    QTest::mouseClick(dialog->themePicker()->chip("dark"), Qt::LeftButton);
    // Index 5 is the last entry, 60 seconds, and must be saved as the number 60, not as the index.
    dialog->callBox()->setCurrentIndex(5);
    click("« Ding » à chaque appel");
    click("Bandeau des numéros en bas");
    const Json saved = savedSettings();
    // The blank title takes its key away instead of being saved as "", so the old "Ancien" does
    // not remain.
    EXPECT_FALSE(saved.contains("title"));
    EXPECT_EQ(saved["mystery"], 1);
    EXPECT_EQ(saved["theme"], "dark");
    EXPECT_EQ(saved["callSeconds"], 60);
    EXPECT_EQ(saved["sound"], false);
    EXPECT_EQ(saved["band"], false);
}

TEST_F(QueueDialogTest, CancelYieldsNothing)
{
    open();
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Without a save there is no item at all, which callers can tell from an item saved unchanged.
    EXPECT_FALSE(dialog->savedItem());
    EXPECT_FALSE(dialog->isVisible());
}

#ifdef VT_SCREENSHOT_TOOL
// Pictures for a person to look at (scripts/screenshot.sh business).
TEST_F(QueueDialogTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    open();
    saveScreenshots(dialog.get(), folder, "queue_new");
    // The desks cover two directions and none, and one of the queues below has a blank name, so
    // the picture holds each form a row can take.
    Json deskList = Json::array({Json{{"name", "Guichet 1"}, {"arrow", "ne"}}, Json{{"name", "Bureau 3"}, {"arrow", "w"}},
                                 Json{{"name", "Accueil"}}});
    open(queueItem(Json{{"queues", Json::array({Json{{"letter", "A"}, {"name", "Accueil"}},
                                                Json{{"letter", "C"}, {"name", ""}}})},
                        {"desks", deskList}, {"title", "Numéro appelé"}, {"theme", "dark"}, {"callSeconds", 30}}));
    saveScreenshots(dialog.get(), folder, "queue_edit");
}
#endif

}  // namespace
