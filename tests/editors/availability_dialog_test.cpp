// The availability summary editor and its room pickers on real widgets: the
// kinds, stored settings read back (unknown keys kept at map and room level),
// rooms from the saved programmes, a typed calendar and a saved player, the
// 24-room limit, the renaming, arrows, occupant logos and the duration rule.

#include "editors/availability_dialog.h"

#include "config/app_config.h"
#include "editors/service_editor_test_support.h"
#include "editors/manual_room_dialog.h"
#include "editors/room_pickers.h"
#include "services/local_store.h"
#include "services/ms365_api.h"
#include "widgets/arrow_picker_dialog.h"
#include "support/fake_web_service.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/choice_chip.h"
#include "ui/elided_label.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/segmented_choice.h"
#include "ui/snack_bar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;
using namespace servicetest;
using namespace std::chrono_literals;

namespace {


PlaylistItem summaryItem(const Json& settings, const Json& files = Json())
{
    PlaylistItem::Fields f;
    f.id = QStringLiteral("a-1");
    f.rawType = QStringLiteral("availability");
    f.durationSec = 45;
    f.extra = Json{{"availability", settings}, {"headerLogo", true}};
    if (!files.is_null())
        f.extra["_legalFiles"] = files;
    return PlaylistItem(f);
}

PlaylistItem meetingRoom(const QString& calendarId, const QString& label, const QString& email = {},
                         const QString& key = {})
{
    PlaylistItem::Fields f;
    f.id = QStringLiteral("m");
    f.type = PlaylistItemType::meetingRoom;
    f.meetingRoomCalendarId = calendarId;
    if (!label.isEmpty())
        f.meetingRoomLabel = label;
    if (!email.isEmpty())
        f.meetingRoomServiceAccountEmail = email;
    if (!key.isEmpty())
        f.meetingRoomServiceAccountKey = key;
    return PlaylistItem(f);
}

Json calendarRoom(const std::string& label, const std::string& id)
{
    return Json{{"label", label}, {"calendarId", id}, {"provider", "google"}};
}

class AvailabilityDialogTest : public ServiceEditorTest<AvailabilityDialog> {
protected:
    AvailabilityDialogTest() : ServiceEditorTest("availability")
    {
        web.reply("/ms365/status", Json{{"state", "pending"}});
    }

    void open(std::optional<PlaylistItem> initial = std::nullopt, std::optional<QString> kind = std::nullopt)
    {
        dialog = std::make_unique<AvailabilityDialog>(std::move(initial), std::move(kind));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    QStringList labels() const
    {
        QStringList titles;
        for (QWidget* row : dialog->roomRows())
            titles << static_cast<ListRow*>(row)->title();
        return titles;
    }

    QStringList menuTexts(int index) const
    {
        QStringList texts;
        for (QAction* action : dialog->roomMenu(index)->actions())
            texts << action->text();
        return texts;
    }

    void trigger(int index, const QString& text)
    {
        for (QAction* action : dialog->roomMenu(index)->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << text.toStdString();
    }

    // The sheet opened by "Ajouter …", once shown.
    BottomSheet* openSheet()
    {
        QTest::mouseClick(dialog->addRoomButton(), Qt::LeftButton);
        BottomSheet* sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            sheet = dialog->findChild<BottomSheet*>();
            return sheet && sheet->isVisible();
        }));
        return sheet;
    }

    ListRow* option(BottomSheet* sheet, const QString& title)
    {
        for (ListRow* row : sheet->findChildren<ListRow*>()) {
            if (row->title() == title)
                return row;
        }
        return nullptr;
    }

    void storeDevices(const QList<Device>& devices) { runTask(LocalStore().saveDevices(devices)); }
    void storeProgrammes(const QList<QList<PlaylistItem>>& itemLists)
    {
        QList<SavedPlaylist> programmes;
        int n = 0;
        for (const auto& items : itemLists)
            programmes << SavedPlaylist({.localId = QString::number(++n), .name = "P", .items = items});
        runTask(LocalStore().savePlaylists(programmes));
    }

    ServiceAccountSettings serviceAccount;
    TestPlatform platform;
    FakeWebService web;
};

TEST_F(AvailabilityDialogTest, FromTheCatalogueTheKindIsChosenAndChangingItEmptiesTheRooms)
{
    open();
    EXPECT_EQ(dialog->titleLabel()->text(), "Synthèse de disponibilité");
    ASSERT_TRUE(dialog->kindChoice());
    EXPECT_EQ(dialog->kind(), "meeting");
    EXPECT_EQ(dialog->addRoomButton()->text(), "Ajouter une salle");
    EXPECT_EQ(dialog->roomsHeading()->text(), "Salles à afficher (0)");
    EXPECT_EQ(dialog->titleField()->placeholderText(), "Disponibilité des salles");
    EXPECT_EQ(dialog->durationField()->text(), "30");
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    // A room typed by hand.
    BottomSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(uitest::showsText(sheet, "Aucune pour l’instant."));
    uitest::whenModal([](QWidget* modal) {
        auto* manual = qobject_cast<ManualRoomDialog*>(modal);
        ASSERT_TRUE(manual);
        manual->nameField()->setText(" Salle Colombe ");
        EXPECT_FALSE(manual->addButton()->isEnabled());
        manual->calendarField()->setText(" colombe@group.calendar.example ");
        QTest::mouseClick(manual->addButton(), Qt::LeftButton);
    });
    QTest::mouseClick(option(sheet, "Autre agenda"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->rooms().size() == 1; }));
    EXPECT_EQ(dialog->rooms().first().dump(), calendarRoom("Salle Colombe", "colombe@group.calendar.example").dump());
    EXPECT_TRUE(dialog->saveButton()->isEnabled());

    click("Salons funéraires");
    EXPECT_EQ(dialog->kind(), "funeral");
    EXPECT_TRUE(dialog->rooms().isEmpty());
    EXPECT_EQ(dialog->addRoomButton()->text(), "Ajouter un salon");
    EXPECT_EQ(dialog->roomsHeading()->text(), "Salons à afficher (0)");
    EXPECT_EQ(dialog->titleField()->placeholderText(), "Nos salons");
}

// The kind chosen on the two segments is the kind saved, by keyboard too.
TEST_F(AvailabilityDialogTest, TheKindChosenOnTheSegmentsIsSaved)
{
    storeDevices({Device{.id = "s-1", .name = "Salon Rose", .ip = "192.168.1.31", .port = 8090}});
    open();
    QPushButton* funeral = dialog->kindChoice()->segment("funeral");
    ASSERT_TRUE(funeral);
    funeral->setFocus();
    QTest::keyClick(funeral, Qt::Key_Space);
    EXPECT_EQ(dialog->kind(), "funeral");
    EXPECT_TRUE(funeral->isChecked());
    EXPECT_FALSE(dialog->kindChoice()->segment("meeting")->isChecked());
    BottomSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(option(sheet, "Salon Rose"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->rooms().size() == 1; }));
    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->extra()["availability"]["kind"], "funeral");
    EXPECT_EQ(item->extra()["availability"]["rooms"][0]["screenName"], "Salon Rose");
}

TEST_F(AvailabilityDialogTest, AFuneralSummaryTakesItsRoomsFromTheSavedPlayers)
{
    Device a;
    a.id = "s-1";
    a.name = "Salon Rose";
    a.ip = "192.168.1.31";
    a.port = 8090;
    Device b;
    b.id = "s-2";
    b.ip = "192.168.1.32";
    b.port = 8091;
    storeDevices({a, b});
    open(std::nullopt, QStringLiteral("funeral"));
    EXPECT_FALSE(dialog->kindChoice());
    for (int i = 0; i < 2; ++i) {
        BottomSheet* sheet = openSheet();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(option(sheet, "Salon Rose"));
        ListRow* row = option(sheet, "192.168.1.32");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->subtitle(), "192.168.1.32");
        QTest::mouseClick(i == 0 ? option(sheet, "Salon Rose") : row, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return dialog->rooms().size() == i + 1; }));
    }
    EXPECT_EQ(labels(), (QStringList{"Salon 1", "Salon 2"}));
    EXPECT_EQ(static_cast<ListRow*>(dialog->roomRows().at(1))->subtitle(), "écran «  »");
    // No occupant logo in a funeral summary.
    EXPECT_FALSE(menuTexts(0).contains("Logo de l’occupant…"));
    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "");
    EXPECT_EQ(item->durationSec(), 30);
    const Json expected = {
        {"kind", "funeral"},
        {"showNames", true},
        {"showCount", true},
        {"theme", "light"},
        {"rooms", Json::array({{{"label", "Salon 1"}, {"deviceId", "s-1"}, {"host", "192.168.1.31"}, {"port", 8090},
                                {"screenName", "Salon Rose"}},
                               {{"label", "Salon 2"}, {"deviceId", "s-2"}, {"host", "192.168.1.32"}, {"port", 8091},
                                {"screenName", ""}}})},
    };
    EXPECT_EQ(item->extra().dump(), Json({{"availability", expected}}).dump());
}

TEST_F(AvailabilityDialogTest, NoSavedPlayerIsExplained)
{
    open(std::nullopt, QStringLiteral("funeral"));
    BottomSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(uitest::showsText(
        sheet, "Aucun écran dans l’appli : ajoutez d’abord les écrans des salons dans l’onglet Écrans."));
    sheet->reject();
    processEventsFor(20ms);
    EXPECT_TRUE(dialog->rooms().isEmpty());
}

TEST_F(AvailabilityDialogTest, StoredSettingsReadBackAndUnknownKeysSurvive)
{
    const Json stored = {
        {"kind", "Funeral"},
        {"title", "Salles"},
        {"rooms", Json::array({{{"label", "A"}, {"calendarId", "a@x"}, {"provider", "ms365"}, {"email", "ms365:old"},
                                {"key", "k"}, {"floor", 3}},
                               {{"calendarId", "no-label"}},
                               5,
                               {{"label", "B"}, {"deviceId", "p"}, {"host", "10.0.0.2"}, {"port", 8090},
                                {"email", "x"}, {"key", "y"}},
                               {{"label", "C"}, {"calendarId", "c@group"}, {"provider", "google"}}})},
        {"showNames", false},
        {"theme", "dark"},
        {"mystery", "kept"},
    };
    open(summaryItem(stored));
    EXPECT_EQ(dialog->titleLabel()->text(), "Modifier la synthèse");
    EXPECT_FALSE(dialog->kindChoice());
    EXPECT_EQ(dialog->kind(), "meeting");
    EXPECT_EQ(labels(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(AvailabilityDialog::sourceOf(dialog->rooms().at(0)),
              "Microsoft 365 · a@x · organisation à relier (retirez et ajoutez de nouveau la salle)");
    EXPECT_EQ(AvailabilityDialog::sourceOf(dialog->rooms().at(1)), "écran « 10.0.0.2 »");
    EXPECT_EQ(AvailabilityDialog::sourceOf(dialog->rooms().at(2)), "agenda Google · c@group");
    EXPECT_EQ(AvailabilityDialog::sourceOf(Json{{"provider", "ms365"}, {"calendarId", "s@m"}, {"email", "ms365site:o"}}),
              "Microsoft 365 · s@m");
    // A source line longer than the row stays on one line, cut with an ellipsis.
    const auto* line = dialog->roomRows().at(0)->findChild<ElidedLabel*>();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), AvailabilityDialog::sourceOf(dialog->rooms().at(0)));
    EXPECT_TRUE(line->shownText().endsWith(QChar(0x2026))) << line->shownText().toStdString();
    EXPECT_EQ(dialog->roomRows().at(0)->accessibleDescription(), line->text());
    EXPECT_EQ(dialog->durationField()->text(), "45");
    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "a-1");
    EXPECT_EQ(item->extra()["headerLogo"], true);
    const Json expected = {
        {"kind", "meeting"},
        {"title", "Salles"},
        {"rooms", Json::array({{{"label", "A"}, {"calendarId", "a@x"}, {"provider", "ms365"}, {"floor", 3}},
                               {{"label", "B"}, {"deviceId", "p"}, {"host", "10.0.0.2"}, {"port", 8090},
                                {"email", "x"}, {"key", "y"}},
                               {{"label", "C"}, {"calendarId", "c@group"}, {"provider", "google"},
                                {"email", kServiceEmail}, {"key", kServiceKey}}})},
        {"showNames", false},
        {"theme", "dark"},
        {"mystery", "kept"},
        {"showCount", true},
    };
    EXPECT_EQ(item->extra()["availability"].dump(), expected.dump());
}

TEST_F(AvailabilityDialogTest, TwentyFourRoomsAreTheMost)
{
    Json rooms = Json::array();
    for (int i = 1; i <= 24; ++i)
        rooms.push_back(calendarRoom("S" + std::to_string(i), "c" + std::to_string(i)));
    open(summaryItem({{"rooms", rooms}}));
    QTest::mouseClick(dialog->addRoomButton(), Qt::LeftButton);
    processEventsFor(50ms);
    EXPECT_FALSE(dialog->findChild<BottomSheet*>());
    trigger(23, "Retirer de la liste");
    EXPECT_EQ(dialog->rooms().size(), 23);
    BottomSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    sheet->reject();
}

TEST_F(AvailabilityDialogTest, RoomsAreRenamedMovedAndGivenAnArrow)
{
    open(summaryItem({{"rooms", Json::array({calendarRoom("Une salle au nom vraiment très long", "c1"),
                                             calendarRoom("B", "c2")})}}));
    EXPECT_EQ(menuTexts(0), (QStringList{"Renommer", "Logo de l’occupant…", "Retirer de la liste"}));
    EXPECT_EQ(menuTexts(1), (QStringList{"Monter", "Renommer", "Logo de l’occupant…", "Retirer de la liste"}));
    ASSERT_TRUE(throughModal(static_cast<QAbstractButton*>(dialog->roomRows().first()), [](QWidget* modal) {
        EXPECT_EQ(static_cast<MessageDialog*>(modal)->titleLabel()->text(), "Nom affiché");
        // A label found elsewhere is not shortened.
        EXPECT_EQ(modal->findChild<QLineEdit*>()->text(), "Une salle au nom vraiment très long");
        typeInto(modal, "   ");
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    EXPECT_EQ(labels().first(), "Une salle au nom vraiment très long");
    ASSERT_TRUE(throughModal(static_cast<QAbstractButton*>(dialog->roomRows().at(1)), [](QWidget* modal) {
        typeInto(modal, "Salle Panoramique du dernier etage");
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    ASSERT_TRUE(waitUntil([&] { return labels().at(1) == "Salle Panoramique du dernier"; }));
    trigger(1, "Monter");
    EXPECT_EQ(labels(), (QStringList{"Salle Panoramique du dernier", "Une salle au nom vraiment très long"}));
    ASSERT_TRUE(throughModal(visibleButton(dialog->roomRows().first(), "Flèche"), [](QWidget* modal) {
        auto* picker = qobject_cast<ArrowPickerDialog*>(modal);
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->titleLabel()->text(), "Direction de « Salle Panoramique du dernier »");
        QTest::mouseClick(picker->cell(QString("ne")), Qt::LeftButton);
        QTest::keyClicks(picker->hintField(), "  Couloir gauche ");
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    ASSERT_TRUE(waitUntil([&] { return dialog->rooms().first().contains("arrow"); }));
    EXPECT_EQ(dialog->rooms().first().dump(),
              Json({{"label", "Salle Panoramique du dernier"}, {"calendarId", "c2"}, {"provider", "google"}, {"arrow", "ne"},
                    {"hint", "Couloir gauche"}})
                  .dump());
    // A screen reader hears the direction and the note of the arrow button.
    ASSERT_TRUE(waitUntil([&] { return visibleButton(dialog->roomRows().first(), "Flèche"); }));
    EXPECT_EQ(visibleButton(dialog->roomRows().first(), "Flèche")->accessibleDescription(), "Nord-est · Couloir gauche");
    EXPECT_EQ(visibleButton(dialog->roomRows().at(1), "Flèche")->accessibleDescription(), "Aucune");
}

TEST_F(AvailabilityDialogTest, AnOccupantLogoTravelsWithTheItemUntilRemoved)
{
    QDir(platform.documentsDir()).mkpath("picked.dir");
    const QString picked = platform.documentsDir() + "/picked.dir/LOGO.PNG";
    const QString bare = platform.documentsDir() + "/picked.dir/logo";
    for (const QString& path : {picked, bare}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png bytes");
    }
    // The first logo is a real picture, shown in its row.
    QImage red(80, 56, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picked, "PNG"));
    open(summaryItem({{"rooms", Json::array({calendarRoom("A", "c1"), calendarRoom("B", "c2")})}},
                     Json{{"old.png", "/media/old.png"}}));
    platform.filePicker().enqueueImagePath(picked);
    trigger(0, "Logo de l’occupant…");
    ASSERT_TRUE(waitUntil([&] { return dialog->rooms().first().contains("logo"); }));
    const QString name = QString::fromStdString(dialog->rooms().first()["logo"].get<std::string>());
    EXPECT_TRUE(name.startsWith("occupant_"));
    EXPECT_TRUE(name.endsWith(".png"));
    EXPECT_EQ(dialog->rooms().first()["logoSetMs"].get<qint64>(), name.mid(9, name.size() - 13).toLongLong());
    EXPECT_EQ(QFileInfo(dialog->knownFiles().value(name)).fileName(), name);
    ASSERT_TRUE(SnackBar::current(dialog.get()));
    EXPECT_EQ(SnackBar::current(dialog.get())->text(),
              "Logo ajouté pour aujourd’hui : il s’affiche pendant l’occupation de la salle et se retire dès qu’elle "
              "est libre (au plus tard demain). Pensez à envoyer le programme.");
    EXPECT_TRUE(menuTexts(0).contains("Retirer le logo"));
    // Fitted inside 40 × 28, with curved corners.
    const auto occupantLogo = [&]() -> QLabel* {
        for (QLabel* label : dialog->roomRows().first()->findChildren<QLabel*>()) {
            if (label->accessibleName() == "Logo de l’occupant")
                return label;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return occupantLogo(); }));
    const QImage shown = occupantLogo()->pixmap().toImage();
    EXPECT_EQ(shown.size(), QSize(40, 28));
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    EXPECT_EQ(QColor(shown.pixel(20, 14)), QColor(Qt::red));
    // A file without an extension: ".png" for the name and for the copy.
    platform.filePicker().enqueueImagePath(bare);
    trigger(1, "Logo de l’occupant…");
    ASSERT_TRUE(waitUntil([&] { return dialog->rooms().at(1).contains("logo"); }));
    const QString bareName = QString::fromStdString(dialog->rooms().at(1)["logo"].get<std::string>());
    EXPECT_TRUE(bareName.endsWith(".png"));
    EXPECT_EQ(QFileInfo(dialog->knownFiles().value(bareName)).fileName(), bareName);
    EXPECT_TRUE(QFile::exists(dialog->knownFiles().value(bareName)));

    trigger(1, "Retirer le logo");
    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    // The old file and the removed logo are not attached.
    EXPECT_EQ(item->extra()["_legalFiles"].dump(),
              Json({{name.toStdString(), dialog->knownFiles().value(name).toStdString()}}).dump());
}

TEST_F(AvailabilityDialogTest, AChangedItemWithoutLogosLosesItsFiles)
{
    open(summaryItem({{"rooms", Json::array({calendarRoom("A", "c1")})}}, Json{{"old.png", "/media/old.png"}}));
    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->extra().contains("_legalFiles"));
}

TEST_F(AvailabilityDialogTest, TheDurationIsFiveSecondsOrMoreElseThirty)
{
    for (const auto& [text, expected] : QList<std::pair<QString, qint64>>{{"4", 30}, {"abc", 30}, {"", 30}, {"5", 5}}) {
        SCOPED_TRACE(text.toStdString());
        open(summaryItem({{"rooms", Json::array({calendarRoom("A", "c1")})}, {"title", "T"}}));
        dialog->durationField()->setText(text);
        dialog->titleField()->setText("  ");
        const std::optional<PlaylistItem> item = save();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->durationSec(), expected);
        EXPECT_FALSE(item->extra()["availability"].contains("title"));
        dialog.reset();
    }
}

TEST(RoomPickersTest, GathersTheMeetingRoomsOfTheProgrammes)
{
    const QList<SavedPlaylist> programmes{
        SavedPlaylist({.localId = "1",
                       .items = {meetingRoom(" r1@x ", ""), meetingRoom("  ", "Vide"),
                                 meetingRoom("r2@x", "", "ms365site:   ", "K"), meetingRoom("r3@x", "", "ms365site:o-1", "")}}),
        SavedPlaylist({.localId = "2",
                       .items = {meetingRoom("r1@x", "Grande salle", "ms365site:o-2", "K2"), meetingRoom("r4@x", "")}}),
    };
    const QList<Json> rooms = RoomPickers::roomsOfProgrammes(programmes);
    ASSERT_EQ(rooms.size(), 4);
    EXPECT_EQ(rooms.at(0).dump(), Json({{"label", "Grande salle"}, {"calendarId", "r1@x"}, {"provider", "ms365"},
                                        {"email", "ms365site:o-2"}, {"key", "K2"}})
                                      .dump());
    EXPECT_EQ(rooms.at(1).dump(), Json({{"label", "Salle 2"}, {"calendarId", "r2@x"}, {"provider", "ms365"}}).dump());
    EXPECT_EQ(rooms.at(2).dump(), Json({{"label", "Salle 3"}, {"calendarId", "r3@x"}, {"provider", "ms365"}}).dump());
    EXPECT_EQ(rooms.at(3).dump(), Json({{"label", "Salle 4"}, {"calendarId", "r4@x"}, {"provider", "google"}}).dump());
}

TEST(RoomPickersTest, APlayersRoomIsLabelledByKind)
{
    Device d;
    d.id = "p";
    d.ip = "10.0.0.5";
    d.port = 8090;
    EXPECT_EQ(RoomPickers::screenRoom(d, "meeting", 3)["label"], "Bureau 4");
    EXPECT_EQ(RoomPickers::screenRoom(d, "funeral", 2)["label"], "Salon 3");
    d.name = "Bureau de Lina";
    EXPECT_EQ(RoomPickers::screenRoom(d, "meeting", 3)["label"], "Bureau de Lina");
    EXPECT_EQ(RoomPickers::screenRoom(d, "funeral", 2)["label"], "Salon 3");
}

TEST_F(AvailabilityDialogTest, TheSheetOffersTheRoomsOfTheProgrammesAndTheDoorPlates)
{
    storeProgrammes({{meetingRoom("r1@x", "Salle Bleue")}, {meetingRoom("r2@x", "Salle Verte", "ms365site:o", "K")}});
    Device plate;
    plate.id = "plate";
    plate.ip = "10.0.0.9";
    storeDevices({plate});
    open(summaryItem({{"rooms", Json::array()}}));
    BottomSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(uitest::showsText(sheet, "Salles déjà réglées dans vos programmes"));
    ASSERT_TRUE(option(sheet, "Salle Verte"));
    EXPECT_EQ(option(sheet, "Salle Verte")->subtitle(), "Microsoft 365");
    EXPECT_EQ(option(sheet, "Salle Bleue")->subtitle(), "Agenda Google");
    EXPECT_EQ(option(sheet, "Plaque de porte")->subtitle(), "L’état choisi sur la tablette d’un bureau");
    QTest::mouseClick(option(sheet, "Salle Verte"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->rooms().size() == 1; }));
    EXPECT_EQ(dialog->rooms().first()["key"], "K");
    uitest::flushDeletes();
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    // The rooms sheet is gone once a choice is made, and the players' sheet
    // may take its address.
    const QPointer<BottomSheet> roomsSheet(sheet);
    QTest::mouseClick(option(sheet, "Plaque de porte"), Qt::LeftButton);
    BottomSheet* players = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (BottomSheet* s : dialog->findChildren<BottomSheet*>()) {
            if (s != roomsSheet && s->isVisible() && option(s, "10.0.0.9"))
                players = s;
        }
        return players != nullptr;
    }));
    QTest::mouseClick(option(players, "10.0.0.9"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->rooms().size() == 2; }));
    EXPECT_EQ(dialog->rooms().at(1)["label"], "Bureau 2");
}

TEST_F(AvailabilityDialogTest, AMicrosoft365RoomTypedByHandNeedsAnOrganisationAndAnAtSign)
{
    runTask(Ms365Api::keep(Ms365Connection{"o-1", "s", "K1", "Mairie", {"mairie.fr"}}));
    auto* manual = new ManualRoomDialog(nullptr);
    manual->show();
    manual->nameField()->setText("Salle du conseil");
    manual->calendarField()->setText("conseil-mairie.fr");
    QTest::mouseClick(uitest::buttonWithText(manual, "Microsoft 365"), Qt::LeftButton);
    EXPECT_EQ(manual->calendarLabel()->text(), "Adresse e-mail de la salle");
    processEventsFor(50ms);
    EXPECT_FALSE(manual->addButton()->isEnabled());
    manual->calendarField()->setText("conseil@mairie.fr");
    ASSERT_TRUE(waitUntil([&] { return manual->organisation().has_value(); }));
    EXPECT_TRUE(manual->addButton()->isEnabled());
    EXPECT_EQ(manual->room().dump(), Json({{"label", "Salle du conseil"}, {"calendarId", "conseil@mairie.fr"},
                                           {"provider", "ms365"}, {"email", "ms365site:o-1"}, {"key", "K1"}})
                                         .dump());
    // Back to Google: no credential of the organisation.
    QTest::mouseClick(uitest::buttonWithText(manual, "Google"), Qt::LeftButton);
    EXPECT_EQ(manual->calendarLabel()->text(), "Identifiant de l’agenda");
    EXPECT_EQ(manual->room().dump(),
              Json({{"label", "Salle du conseil"}, {"calendarId", "conseil@mairie.fr"}, {"provider", "google"}}).dump());
    delete manual;
}

#ifdef VT_SCREENSHOT_TOOL
// Pictures for a person to look at (scripts/screenshot.sh business).
TEST_F(AvailabilityDialogTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    open();
    saveScreenshots(dialog.get(), folder, "availability_new");
    Json rooms = Json::array({calendarRoom("Salle Panoramique", "panoramique@group.calendar.google.com"),
                              Json{{"label", "Salle du conseil"}, {"calendarId", "conseil@mairie-de-saint-martin.fr"},
                                   {"provider", "ms365"}, {"email", "ms365:ancien"}, {"arrow", "ne"}},
                              Json{{"label", "Bureau 12"}, {"deviceId", "d1"}, {"host", "192.168.1.20"},
                                   {"port", 8080}, {"screenName", "Tablette du bureau 12"}, {"arrow", "s"}}});
    open(summaryItem(Json{{"kind", "meeting"}, {"title", "Nos salles"}, {"rooms", rooms}}));
    saveScreenshots(dialog.get(), folder, "availability_meeting");
    open(std::nullopt, QStringLiteral("funeral"));
    saveScreenshots(dialog.get(), folder, "availability_funeral");
}
#endif

}  // namespace
