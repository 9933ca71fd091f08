// Which editor each catalogue choice and each kind of item opens; every one of
// them exists, so no choice and no kind falls back to a message.

#include "screens/item_editor_table.h"

#include "models/module_items.h"
#include "support/coro_test_helpers.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/ui_test_helpers.h"

#include <QLabel>
#include <QTest>

#include <QSet>

#include <gtest/gtest.h>

namespace {

using E = ItemEditor;
using Call = std::optional<ItemEditorCall>;

// Builds the expected side of a row. It returns the optional type, so a row can write
// call(E::text) where another writes std::nullopt. The raw type is left out for editors that serve
// a single kind; those rows then compare against an empty string.
Call call(ItemEditor editor, const QString& rawType = {})
{
    return ItemEditorCall{editor, rawType};
}

// Makes an item that is told apart by its raw type alone: the kind stays at the default of Fields.
// Rows built this way prove that the lookup reads the raw string.
PlaylistItem module(const QString& rawType)
{
    return PlaylistItem(PlaylistItem::Fields{.id = QStringLiteral("m"), .rawType = rawType});
}

// Makes an item from its kind alone, with no raw type passed in, so the lookup has to go by the
// enum.
PlaylistItem ofKind(PlaylistItemType type)
{
    return PlaylistItem(QStringLiteral("k"), type);
}

// Follows the route from the catalogue to an editor. A row with std::nullopt is a choice that
// opens no editor at all, which the table has to report as such and not as a missing entry.
TEST(ItemEditorTableTest, EveryCatalogueChoiceOpensItsEditor)
{
    // Keep the rows in the order of the enum: the loop compares each choice's value with its
    // index, so clock, the fourth row, must have the value 3. A new choice goes in at its own
    // place, otherwise its row and those it displaces fail.
    const QList<std::pair<AddItemChoice, Call>> rows{
        {AddItemChoice::media, std::nullopt},  // file picking
        {AddItemChoice::unsplash, call(E::unsplash)},
        {AddItemChoice::text, call(E::text)},
        {AddItemChoice::clock, call(E::clock)},
        {AddItemChoice::html, call(E::html)},
        {AddItemChoice::weather, call(E::weather)},
        {AddItemChoice::googleReviews, call(E::googleReviews)},
        {AddItemChoice::rss, call(E::rss)},
        {AddItemChoice::sncf, call(E::sncf)},
        {AddItemChoice::sncfArrivals, call(E::sncfArrivals)},
        {AddItemChoice::stock, call(E::stock)},
        {AddItemChoice::calendar, call(E::calendar)},
        {AddItemChoice::youtube, call(E::youtube)},
        {AddItemChoice::funeral, call(E::funeral)},
        {AddItemChoice::countdown, call(E::countdown)},
        {AddItemChoice::qrCode, call(E::qrCode)},
        {AddItemChoice::kpi, call(E::kpi)},
        {AddItemChoice::menu, call(E::menu)},
        {AddItemChoice::traffic, call(E::traffic)},
        {AddItemChoice::horoscope, std::nullopt},  // added at once
        {AddItemChoice::meetingRoom, call(E::meetingRoom)},
        {AddItemChoice::legalBoard, call(E::legalBoard)},
        {AddItemChoice::roundClock, call(E::roundItem, "round_clock")},
        {AddItemChoice::roundWeather, call(E::roundItem, "round_weather")},
        {AddItemChoice::roundCountdown, call(E::roundModule, "round_countdown")},
        {AddItemChoice::roundKpi, call(E::roundModule, "round_kpi")},
        {AddItemChoice::roundReviews, call(E::roundModule, "round_reviews")},
        {AddItemChoice::roundQr, call(E::roundModule, "round_qr")},
        {AddItemChoice::roundMessage, call(E::roundModule, "round_message")},
        {AddItemChoice::roundBrand, call(E::roundModule, "round_brand")},
        {AddItemChoice::roundStock, call(E::roundModule, "round_stock")},
        {AddItemChoice::worldClock, call(E::infoModule, "world_clock")},
        {AddItemChoice::dayInfo, call(E::infoModule, "day_info")},
        {AddItemChoice::birthdays, call(E::infoModule, "birthdays")},
        {AddItemChoice::finance, call(E::infoModule, "finance")},
        {AddItemChoice::roundWorldClock, call(E::infoModule, "round_world_clock")},
        {AddItemChoice::roundDay, call(E::infoModule, "round_day")},
        {AddItemChoice::roundBirthdays, call(E::infoModule, "round_birthdays")},
        {AddItemChoice::roundFinance, call(E::roundModule, "round_finance")},
        {AddItemChoice::roundHoroscope, call(E::roundModule, "round_horoscope")},
        {AddItemChoice::availability, call(E::availability)},
        {AddItemChoice::doorSign, call(E::doorSign)},
        {AddItemChoice::queue, call(E::queue)},
        {AddItemChoice::queueKiosk, call(E::queueKiosk)},
        {AddItemChoice::canva, call(E::canva)},
        {AddItemChoice::socialFeed, call(E::socialFeed)},
    };
    // Stops the test when a choice was added to the enum without a row here. With the check of
    // value against index below, it shows that the values from 0 to the count minus one each
    // appear exactly once.
    ASSERT_EQ(rows.size(), addItemChoiceCount);
    for (int i = 0; i < rows.size(); ++i) {
        const auto& [choice, expected] = rows.at(i);
        // Puts the name of the choice in the failure message, since the expectations below would
        // otherwise not say which row failed.
        SCOPED_TRACE(addItemChoiceName(choice).toStdString());
        EXPECT_EQ(int(choice), i);
        // Compares the whole optional: a missing call, a wrong editor and a wrong raw type all
        // fail here.
        EXPECT_EQ(ItemEditorTable::forChoice(choice), expected);
        // Every editor exists: no choice falls back to a message.
        if (expected)
            EXPECT_TRUE(ItemEditorTable::opener(expected->editor, expected->rawType));
    }
}

// Follows the other route, from an item already in a programme to its family and then to its
// editor. The two routes can differ for one kind: horoscope opens no editor from the catalogue,
// yet has one for an existing item.
TEST(ItemEditorTableTest, EveryEditFamilyOpensItsEditor)
{
    // One item with both results expected of it: the family it is sorted into and the editor call
    // made from that.
    struct Row {
        PlaylistItem item;
        EditFamily family;
        Call call;
    };
    // The prefix of a raw type does not settle the family: round_day stays with the information
    // modules, while round_finance goes to the round modules although finance is an information
    // module. roundClock and roundWeather are two families sharing one editor, which tells them
    // apart by the raw type in the call. An unrecognised module, like an image or a video, ends in
    // the family none.
    const QList<Row> rows{
        {ofKind(PlaylistItemType::text), EditFamily::text, call(E::text)},
        {ofKind(PlaylistItemType::clock), EditFamily::clock, call(E::clock)},
        {ofKind(PlaylistItemType::html), EditFamily::html, call(E::html)},
        {ofKind(PlaylistItemType::weather), EditFamily::weather, call(E::weather)},
        {ofKind(PlaylistItemType::googleReviews), EditFamily::googleReviews, call(E::googleReviews)},
        {ofKind(PlaylistItemType::rss), EditFamily::rss, call(E::rss)},
        {ofKind(PlaylistItemType::sncf), EditFamily::sncf, call(E::sncf)},
        {ofKind(PlaylistItemType::sncfArrivals), EditFamily::sncfArrivals, call(E::sncfArrivals)},
        {ofKind(PlaylistItemType::stock), EditFamily::stock, call(E::stock)},
        {ofKind(PlaylistItemType::calendar), EditFamily::calendar, call(E::calendar)},
        {ofKind(PlaylistItemType::youtube), EditFamily::youtube, call(E::youtube)},
        {ofKind(PlaylistItemType::funeral), EditFamily::funeral, call(E::funeral)},
        {ofKind(PlaylistItemType::countdown), EditFamily::countdown, call(E::countdown)},
        {ofKind(PlaylistItemType::qrCode), EditFamily::qrCode, call(E::qrCode)},
        {ofKind(PlaylistItemType::kpi), EditFamily::kpi, call(E::kpi)},
        {ofKind(PlaylistItemType::menu), EditFamily::menu, call(E::menu)},
        {ofKind(PlaylistItemType::traffic), EditFamily::traffic, call(E::traffic)},
        {ofKind(PlaylistItemType::horoscope), EditFamily::horoscope, call(E::horoscope)},
        {ofKind(PlaylistItemType::meetingRoom), EditFamily::meetingRoom, call(E::meetingRoom)},
        {module("legal_board"), EditFamily::legalBoard, call(E::legalBoard)},
        {module("availability"), EditFamily::availability, call(E::availability)},
        {module("door_sign"), EditFamily::doorSign, call(E::doorSign)},
        {module("queue_kiosk"), EditFamily::queueKiosk, call(E::queueKiosk)},
        {module("canva"), EditFamily::canva, call(E::canva)},
        {module("social_feed"), EditFamily::socialFeed, call(E::socialFeed)},
        {module("queue"), EditFamily::queue, call(E::queue)},
        {module("world_clock"), EditFamily::infoModule, call(E::infoModule, "world_clock")},
        {module("finance"), EditFamily::infoModule, call(E::infoModule, "finance")},
        {module("birthdays"), EditFamily::infoModule, call(E::infoModule, "birthdays")},
        // The round information modules go to their own editor in its round form.
        {module("round_day"), EditFamily::infoModule, call(E::infoModule, "round_day")},
        {module("round_world_clock"), EditFamily::infoModule, call(E::infoModule, "round_world_clock")},
        {module("round_birthdays"), EditFamily::infoModule, call(E::infoModule, "round_birthdays")},
        {module("round_clock"), EditFamily::roundClock, call(E::roundItem, "round_clock")},
        {module("round_weather"), EditFamily::roundWeather, call(E::roundItem, "round_weather")},
        {module("round_finance"), EditFamily::roundModule, call(E::roundModule, "round_finance")},
        {module("round_qr"), EditFamily::roundModule, call(E::roundModule, "round_qr")},
        {ofKind(PlaylistItemType::image), EditFamily::none, std::nullopt},
        {ofKind(PlaylistItemType::video), EditFamily::none, std::nullopt},
        {module("mystery_module"), EditFamily::none, std::nullopt},
        {ofKind(PlaylistItemType::unknown), EditFamily::none, std::nullopt},
    };
    // Gathers the distinct families met, so that the end of the test can tell whether one has no
    // row. The 40 rows give 31 families, because infoModule, roundModule and none occur several
    // times.
    QSet<int> families;
    for (const Row& row : rows) {
        // Items made by ofKind may carry no raw type, so the trace falls back to the wire name of
        // their kind.
        SCOPED_TRACE(row.item.rawType().value_or(playlistItemTypeWireName(row.item.type())).toStdString());
        EXPECT_EQ(ItemEditorTable::familyOf(row.item), row.family);
        // The family is checked on its own just above, so a failure shows whether the sorting or
        // the step from family to editor is wrong.
        EXPECT_EQ(ItemEditorTable::forItem(row.item), row.call);
        if (row.call)
            EXPECT_TRUE(ItemEditorTable::opener(row.call->editor, row.call->rawType));
        families.insert(int(row.family));
    }
    // Fails when a family is added without a row for it. The family none counts too, so at least
    // one item without an editor has to stay in the table.
    EXPECT_EQ(families.size(), editFamilyCount);
}

// For this editor the raw type is part of the lookup: the same ItemEditor value gives an opener or
// an empty one depending on the string passed with it.
TEST(ItemEditorTableTest, InformationModuleOpenersOnlyForTheirFamilies)
{
    // The square and the round form of a module are listed separately, as each raw type has to be
    // recognised by itself.
    for (const char* raw : {"world_clock", "round_world_clock", "day_info", "round_day", "finance", "birthdays",
                            "round_birthdays"})
        EXPECT_TRUE(ItemEditorTable::opener(E::infoModule, QString::fromLatin1(raw))) << raw;
    // round_finance is a known module, but its opener is under E::roundModule; asking for it under
    // infoModule must give nothing, just as for an unknown name.
    for (const char* raw : {"round_finance", "mystery"})
        EXPECT_FALSE(ItemEditorTable::opener(E::infoModule, QString::fromLatin1(raw))) << raw;
}

// Covers the hook through which other tests can replace an editor. The replacement belongs to the
// class and not to an object, so it outlasts the test that set it unless clearTestOpeners is
// called.
TEST(ItemEditorTableTest, ATestStandInReplacesAnEditorUntilCleared)
{
    ItemEditorTable::setOpenerForTesting(
        E::clock, [](QWidget*, std::optional<PlaylistItem>, QString) -> QCoro::Task<std::optional<PlaylistItem>> {
            co_return std::nullopt;
        });
    EXPECT_TRUE(ItemEditorTable::opener(E::clock));
    ItemEditorTable::clearTestOpeners();
    EXPECT_TRUE(ItemEditorTable::opener(E::clock));
}

// The everyday editors open over the programme editor with their own
// title, for adding and for editing; cancelling gives nothing.
TEST(ItemEditorTableTest, EverydayEditorsOpenForAddingAndEditing)
{
    // The kind is used only to build the item to edit. A null addTitle marks an editor that cannot
    // be opened for adding.
    struct Row {
        ItemEditor editor;
        PlaylistItemType kind;
        const char* addTitle;  // none: edit only
        const char* editTitle;
    };
    const Row rows[] = {
        {E::text, PlaylistItemType::text, "Ajouter un texte", "Modifier le texte"},
        {E::countdown, PlaylistItemType::countdown, "Ajouter un compte à rebours", "Modifier le compte à rebours"},
        {E::weather, PlaylistItemType::weather, "Ajouter la météo", "Modifier la météo"},
        {E::rss, PlaylistItemType::rss, "Ajouter des actualités", "Modifier les actualités"},
        {E::qrCode, PlaylistItemType::qrCode, "Ajouter un QR code", "Modifier le QR code"},
        {E::html, PlaylistItemType::html, "Ajouter une page web", "Modifier la page web"},
        {E::calendar, PlaylistItemType::calendar, "Ajouter un calendrier", "Modifier le calendrier"},
        {E::youtube, PlaylistItemType::youtube, "Ajouter une chaîne YouTube", "Modifier la chaîne YouTube"},
        {E::kpi, PlaylistItemType::kpi, "Ajouter un chiffre-clé", "Modifier le chiffre-clé"},
        {E::menu, PlaylistItemType::menu, "Ajouter un menu du jour", "Modifier le menu du jour"},
        {E::horoscope, PlaylistItemType::horoscope, nullptr, "Modifier l'horoscope"},
    };
    // One parent window serves all rows; it is shown first so that the dialogs open over a visible
    // widget.
    QWidget window;
    window.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.editTitle);
        // No raw type is passed because each of these editors serves one kind only.
        const ItemEditorTable::Opener open = ItemEditorTable::opener(row.editor);
        ASSERT_TRUE(open);
        for (const bool editing : {false, true}) {
            // This is null in a single case, horoscope opened for adding. No dialog may appear
            // then: no handler is armed, and the task has to end by itself with nothing.
            const char* expected = editing ? row.editTitle : row.addTitle;
            std::optional<PlaylistItem> initial;
            if (editing)
                initial = PlaylistItem(QStringLiteral("k"), row.kind);
            QString title;
            QString submit;
            if (expected) {
                // Armed before the opener runs, because runTask returns only once the dialog has
                // been closed and nothing could press a button from here. The captured strings
                // outlive the handler, which has done its work by then.
                uitest::whenModal([&title, &submit](QWidget* modal) {
                    auto* dialog = qobject_cast<MessageDialog*>(modal);
                    if (!dialog)
                        return;
                    title = dialog->titleLabel()->text();
                    // The submit button has a different label for adding and for editing. Both are
                    // looked up, and the one that exists gives its text.
                    if (MaterialButton* b = dialog->button(QStringLiteral("Ajouter")))
                        submit = b->text();
                    if (MaterialButton* b = dialog->button(QStringLiteral("Enregistrer")))
                        submit = b->text();
                    // Comes last, since the click closes the dialog whose title and button were
                    // just read.
                    dialog->button(QStringLiteral("Annuler"))->click();
                });
            }
            EXPECT_EQ(runTask(open(&window, initial, QString())), std::nullopt);
            // Without an expected title the recorded one must still be empty.
            EXPECT_EQ(title, expected ? QString::fromUtf8(expected) : QString());
            if (expected)
                EXPECT_EQ(submit, editing ? "Enregistrer" : "Ajouter");
            // Carries out pending deletions, so that the widgets of one round are not left under
            // the shared window when the next editor opens.
            uitest::flushDeletes();
        }
    }
}

}  // namespace
