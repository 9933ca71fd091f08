// The meeting-room editor on real widgets: a new item's defaults, the
// validity rules of both calendars, the Microsoft 365 credential rules, the
// item built on saving, the pictures, and the availability summary offered
// instead while adding.

#include "editors/meeting_room_item_dialog.h"

#include "config/app_config.h"
#include "editors/availability_dialog.h"
#include "editors/background_photo_row.h"
#include "editors/service_editor_test_support.h"
#include "editors/manual_room_dialog.h"
#include "services/ms365_api.h"
#include "support/fake_web_service.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/segmented_choice.h"
#include "ui/snack_bar.h"
#include "widgets/linking_machine.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;
using namespace servicetest;
using namespace std::chrono_literals;

namespace {


// Builds a stored room in which only the credential pair varies, so a test can pass a current,
// older or incomplete credential and leave the rest alone. Several values deliberately differ from
// what saving writes, which lets a test tell a value that was carried over from one that was set
// again.
PlaylistItem roomItem(const QString& email, const QString& key)
{
    PlaylistItem::Fields f;
    f.id = QStringLiteral("m-1");
    f.type = PlaylistItemType::meetingRoom;
    // Saving is expected to give 3600, so a 120 in a saved item would mean the old duration leaked
    // through.
    f.durationSec = 120;
    f.bgColor = QStringLiteral("#112233");
    f.theme = QStringLiteral("light");
    // The part after the at sign matches the domain passed to keep(), which is how an organisation
    // can be found for this room.
    f.meetingRoomCalendarId = QStringLiteral("salle@mairie.fr");
    f.meetingRoomLabel = QStringLiteral("Salle du conseil");
    f.meetingRoomServiceAccountEmail = email;
    f.meetingRoomServiceAccountKey = key;
    f.meetingRoomBgImagePath = QStringLiteral("/media/bg.jpg");
    f.localFilePath = QStringLiteral("/media/logo.png");
    f.extra = Json{{"headerLogo", true}};
    return PlaylistItem(f);
}

// The members below are constructed before the constructor body runs, so the fake web service is
// already there when the body gives it a reply. Tests go through open(), then drive the inherited
// dialog and read the item that save() returns.
class MeetingRoomItemDialogTest : public ServiceEditorTest<MeetingRoomItemDialog> {
protected:
    MeetingRoomItemDialogTest() : ServiceEditorTest("")
    {
        // This is set through a static function and so outlasts a single test; the destructor puts
        // it back to 1 to keep later tests at normal speed.
        LinkingMachine::setSpeedupForTesting(100);
        // The status request only ever reports a pending link, so tests that need an organisation
        // store one with keep() instead of linking it.
        web.reply("/ms365/status", Json{{"state", "pending"}});
    }
    ~MeetingRoomItemDialogTest() override
    {
        LinkingMachine::setSpeedupForTesting(1);
    }

    // No item means adding a room; an item means editing that one, with other titles and without
    // the summary row.
    void open(std::optional<PlaylistItem> initial = std::nullopt) { showDialog(std::move(initial)); }
    bool canSave() const { return dialog->saveButton()->isEnabled(); }
    // Stores one Microsoft 365 connection serving a single domain. keep("o-1", "K1", "mairie.fr")
    // is later seen in a saved item as the email "ms365site:o-1" with the key "K1". Call it before
    // open(), as the tests here do, so the connection is there when the dialog looks for it.
    void keep(const QString& id, const QString& key, const QString& domain)
    {
        runTask(Ms365Api::keep(Ms365Connection{id, id + "-secret", key, "Mairie", {domain}}));
    }

    ServiceAccountSettings serviceAccount;
    TestPlatform platform;
    FakeWebService web;
};

TEST_F(MeetingRoomItemDialogTest, ANewRoomStartsOnGoogleAndNeedsACalendar)
{
    open();
    EXPECT_EQ(dialog->titleLabel()->text(), "Ajouter une salle de réunion");
    EXPECT_EQ(dialog->saveButton()->text(), "Ajouter");
    EXPECT_FALSE(dialog->usesMs365());
    EXPECT_EQ(dialog->background(), QColor("#0B1D3A"));
    EXPECT_FALSE(dialog->backgroundRow()->path());
    EXPECT_EQ(dialog->backgroundRow()->statusLabel()->text(), "Pas de photo de fond");
    EXPECT_EQ(dialog->logoStatus()->text(), "Pas de logo");
    EXPECT_EQ(dialog->logoButton()->text(), "Choisir un logo");
    EXPECT_TRUE(dialog->synthesisRow());
    EXPECT_EQ(dialog->calendarLabel()->text(), "ID de l'agenda Google");
    EXPECT_TRUE(dialog->googleBox()->isVisibleTo(dialog.get()));
    EXPECT_TRUE(dialog->labelField()->hasFocus());
    // The two calendars, two segments of one choice, exactly one chosen.
    EXPECT_EQ(dialog->providerChoice()->value(), "google");
    // Each tuple holds the visible text, the value behind it and whether it starts chosen.
    for (const auto& [text, value, selected] : {std::tuple{"Google Agenda", "google", true},
                                                std::tuple{"Microsoft 365", "ms365", false}}) {
        // The segment is looked up by value here and by visible text below; getting the same
        // button both ways proves the label belongs to that value.
        QPushButton* segment = dialog->providerChoice()->segment(value);
        ASSERT_TRUE(segment) << text;
        EXPECT_EQ(visibleButton(dialog.get(), text), segment);
        EXPECT_FALSE(segment->icon().isNull()) << text;
        EXPECT_EQ(segment->isChecked(), selected) << text;
    }
    EXPECT_FALSE(canSave());
    // Spaces alone count as an empty calendar, so saving stays disabled.
    dialog->calendarField()->setText("   ");
    EXPECT_FALSE(canSave());
    // A Google calendar ID needs no at sign, unlike a Microsoft 365 address. The surrounding
    // spaces are dropped on saving, as the item's calendar ID shows further down.
    dialog->calendarField()->setText(" salle-panoramique ");
    EXPECT_TRUE(canSave());
    // A blank label doesn't block saving; the item then has no label at all instead of a string of
    // spaces.
    dialog->labelField()->setText("   ");

    QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
    EXPECT_EQ(platform.clipboard().text(), kServiceEmail);
    ASSERT_TRUE(SnackBar::current(dialog.get()));
    EXPECT_EQ(SnackBar::current(dialog.get())->text(), "Adresse copiée");

    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    // A new item leaves the dialog with an empty id; only an edited one keeps the id it came with.
    EXPECT_EQ(item->id(), "");
    EXPECT_EQ(item->type(), PlaylistItemType::meetingRoom);
    EXPECT_EQ(item->durationSec(), 3600);
    EXPECT_EQ(item->bgColor(), "#0B1D3A");
    EXPECT_EQ(item->meetingRoomCalendarId(), "salle-panoramique");
    EXPECT_FALSE(item->meetingRoomLabel());
    EXPECT_EQ(item->meetingRoomServiceAccountEmail(), kServiceEmail);
    EXPECT_EQ(item->meetingRoomServiceAccountKey(), kServiceKey);
    EXPECT_FALSE(item->meetingRoomBgImagePath());
    EXPECT_FALSE(item->localFilePath());
    EXPECT_TRUE(item->extra().empty());
}

TEST_F(MeetingRoomItemDialogTest, Microsoft365NeedsAnOrganisationAndAnAtSign)
{
    // Stored before the dialog opens, with the same domain as the address typed below, so the
    // organisation is chosen without a click in the picker.
    keep("o-1", "K1", "mairie.fr");
    open();
    click("Microsoft 365");
    EXPECT_EQ(dialog->calendarLabel()->text(), "Adresse mail de la salle (Microsoft 365)");
    EXPECT_FALSE(dialog->googleBox()->isVisibleTo(dialog.get()));
    ASSERT_TRUE(dialog->organisationPicker());
    dialog->calendarField()->setText("salle@mairie.fr");
    // The organisation is not there as soon as the text changes, so the test waits for it before
    // checking the button.
    ASSERT_TRUE(waitUntil([&] { return dialog->organisation().has_value(); }));
    EXPECT_TRUE(canSave());
    // An organisation chosen but an address without an at sign.
    dialog->calendarField()->setText("salle-mairie.fr");
    // A condition that should stay false can't be waited for. Letting events run for a while gives
    // a late update its chance to enable the button wrongly before the check.
    processEventsFor(30ms);
    EXPECT_FALSE(canSave());
    dialog->calendarField()->setText(" salle@mairie.fr ");
    ASSERT_TRUE(waitUntil([&] { return canSave(); }));
    dialog->labelField()->setText(" Salle du conseil ");
    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->meetingRoomCalendarId(), "salle@mairie.fr");
    EXPECT_EQ(item->meetingRoomLabel(), "Salle du conseil");
    // The Microsoft 365 credential shares the service account fields: the email holds "ms365site:"
    // plus the connection id, and the key holds that connection's key.
    EXPECT_EQ(item->meetingRoomServiceAccountEmail(), "ms365site:o-1");
    EXPECT_EQ(item->meetingRoomServiceAccountKey(), "K1");
}

TEST_F(MeetingRoomItemDialogTest, AStoredCredentialCountsOnlyInItsCurrentFormWithAKey)
{
    // The trailing space is intended: the id is read as "o-9" and the saved email comes back
    // without the space. No connection is stored yet, so the credential in the item is enough by
    // itself to allow saving.
    open(roomItem("ms365site:o-9 ", "K9"));
    EXPECT_TRUE(dialog->usesMs365());
    EXPECT_EQ(dialog->storedConnectionId(), "o-9");
    EXPECT_TRUE(canSave());
    std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->meetingRoomServiceAccountEmail(), "ms365site:o-9");
    EXPECT_EQ(item->meetingRoomServiceAccountKey(), "K9");
    dialog.reset();

    // One pair has the older prefix with a key, the other the current prefix with an empty key.
    // Both still select Microsoft 365, but neither counts as a credential.
    for (const auto& [email, key] : QList<std::pair<QString, QString>>{{"ms365:o-9", "K9"}, {"ms365site:o-9", ""}}) {
        SCOPED_TRACE(email.toStdString());
        open(roomItem(email, key));
        EXPECT_TRUE(dialog->usesMs365());
        processEventsFor(30ms);
        EXPECT_FALSE(canSave());
        dialog.reset();
    }
    // The older form opens on Microsoft 365; an organisation found by the
    // address's domain gives the credential.
    keep("o-1", "K1", "mairie.fr");
    open(roomItem("ms365:o-9", "K9"));
    ASSERT_TRUE(waitUntil([&] { return canSave(); }));
    item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->meetingRoomServiceAccountEmail(), "ms365site:o-1");
}

TEST_F(MeetingRoomItemDialogTest, AChangedRoomIsBuiltAnew)
{
    open(roomItem("ms365site:o-9", "K9"));
    EXPECT_EQ(dialog->titleLabel()->text(), "Modifier la salle de réunion");
    EXPECT_EQ(dialog->saveButton()->text(), "Enregistrer");
    EXPECT_FALSE(dialog->synthesisRow());
    EXPECT_EQ(dialog->background(), QColor("#112233"));
    EXPECT_EQ(dialog->logoStatus()->text(), "Logo activé");
    EXPECT_EQ(dialog->backgroundRow()->statusLabel()->text(), "Photo de fond activée");
    // Changing the provider must replace the credential as well: the saved item carries the
    // service account's email and key, with nothing left of o-9.
    click("Google Agenda");
    QTest::mouseClick(dialog->backgroundRow()->removeButton(), Qt::LeftButton);
    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "m-1");
    // The duration, theme and extra data of the old item are not carried over, while its id,
    // colour and logo are.
    EXPECT_EQ(item->durationSec(), 3600);
    EXPECT_FALSE(item->theme());
    EXPECT_TRUE(item->extra().empty());
    EXPECT_EQ(item->bgColor(), "#112233");
    EXPECT_EQ(item->meetingRoomServiceAccountEmail(), kServiceEmail);
    EXPECT_EQ(item->meetingRoomServiceAccountKey(), kServiceKey);
    EXPECT_FALSE(item->meetingRoomBgImagePath());
    EXPECT_EQ(item->localFilePath(), "/media/logo.png");
}

TEST_F(MeetingRoomItemDialogTest, APickedLogoIsCopiedIntoTheMediaFolder)
{
    // The upper-case extension is there to show that the copy gets a lower-case one.
    const QString picked = platform.documentsDir() + "/Logo.PNG";
    QFile file(picked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();
    open();
    // Queued before the click, because the fake picker takes its answer from this queue when the
    // button asks for a picture.
    platform.filePicker().enqueueImagePath(picked);
    QTest::mouseClick(dialog->logoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->logoPath().has_value(); }));
    const QFileInfo copy(*dialog->logoPath());
    EXPECT_TRUE(copy.fileName().startsWith("meeting_room_logo_"));
    EXPECT_EQ(copy.suffix(), "png");
    EXPECT_EQ(copy.path(), platform.mediaDir());
    EXPECT_EQ(dialog->logoButton()->text(), "Changer le logo");
    QTest::mouseClick(dialog->logoRemoveButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->logoPath());
    // Removing the logo clears only the dialog's path; the copied file stays in the media folder.
    EXPECT_TRUE(copy.exists());
}

TEST_F(MeetingRoomItemDialogTest, TheSynthesisReturnsAnAvailabilityItemInstead)
{
    open();
    // Cancelled: this dialog stays as it was.
    ASSERT_TRUE(throughModal(dialog->synthesisRow(), [](QWidget* modal) {
        // An ASSERT in a lambda leaves only that lambda, not the test, so the outer check on
        // throughModal is still needed.
        auto* summary = qobject_cast<AvailabilityDialog*>(modal);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->kind(), "meeting");
        // Opened from here, the summary is fixed to meetings and offers no choice of kind.
        EXPECT_FALSE(summary->kindChoice());
        QTest::mouseClick(summary->cancelButton(), Qt::LeftButton);
    }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->savedItem());
    // Saved there: both close and the summary is the result.
    uitest::whenModal([](QWidget* modal) {
        auto* summary = qobject_cast<AvailabilityDialog*>(modal);
        ASSERT_TRUE(summary);
        // The handlers are set up before the clicks that trigger them and run in a different order
        // from the one written: the add button brings up the sheet, its "Autre agenda" row leads
        // to the manual room dialog, and the room added there lets the summary be saved.
        uitest::when([] { return qobject_cast<ManualRoomDialog*>(QApplication::activeModalWidget()) != nullptr; }, [] {
            auto* room = qobject_cast<ManualRoomDialog*>(QApplication::activeModalWidget());
            room->nameField()->setText("Salle A");
            room->calendarField()->setText("a@group");
            QTest::mouseClick(room->addButton(), Qt::LeftButton);
        });
        uitest::when([summary] { return summary->findChild<BottomSheet*>() != nullptr; }, [summary] {
            for (ListRow* row : summary->findChild<BottomSheet*>()->findChildren<ListRow*>()) {
                if (row->title() == "Autre agenda")
                    QTest::mouseClick(row, Qt::LeftButton);
            }
        });
        QTest::mouseClick(summary->addRoomButton(), Qt::LeftButton);
        // Saving waits until the room has reached the summary's list, so the result can't be built
        // without it.
        uitest::when([summary] { return summary->rooms().size() == 1; },
                     [summary] { QTest::mouseClick(summary->saveButton(), Qt::LeftButton); });
    });
    QTest::mouseClick(dialog->synthesisRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->savedItem().has_value(); }));
    EXPECT_FALSE(dialog->isVisible());
    // The result is the other dialog's item, handed on through this dialog's savedItem(), so
    // callers must not assume they get a meeting room back.
    EXPECT_EQ(dialog->savedItem()->rawType(), "availability");
    EXPECT_EQ(dialog->savedItem()->extra()["availability"]["kind"], "meeting");
    EXPECT_EQ(dialog->savedItem()->extra()["availability"]["rooms"][0]["label"], "Salle A");
}

#ifdef VT_SCREENSHOT_TOOL
// Pictures for a person to look at (scripts/screenshot.sh business).
TEST_F(MeetingRoomItemDialogTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    open();
    saveScreenshots(dialog.get(), folder, "meeting_new");
    // The same dialog is switched over for the second picture, so the order of these calls decides
    // what each file shows.
    click(QStringLiteral("Microsoft 365"));
    saveScreenshots(dialog.get(), folder, "meeting_ms365");
}
#endif

}  // namespace
