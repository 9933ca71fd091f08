// The funeral-room editor on real widgets: a new item's defaults, the
// validity rule, the sections switched on and off, the date pickers, the
// item built on saving, and the availability summary offered instead.

#include "editors/funeral_item_dialog.h"

#include "editors/availability_dialog.h"
#include "editors/room_pickers.h"
#include "editors/service_editor_test_support.h"
#include "services/local_store.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/list_row.h"
#include "ui/material_button.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;
using namespace servicetest;

namespace {

// Gives a stored room whose values put different save rules to work at once: a readable birth date
// beside an unreadable death date, the ceremony and the occupancy on, the QR part off. Several
// tests compare against these literals, so changing one value here changes their expectations too.
PlaylistItem funeralItem()
{
    PlaylistItem::Fields f;
    f.id = QStringLiteral("f-1");
    f.type = PlaylistItemType::funeral;
    f.durationSec = 75;
    f.theme = QStringLiteral("light");
    f.localFilePath = QStringLiteral("/media/funeral_1.jpg");
    f.funeralFirstName = QStringLiteral("Jeanne");
    f.funeralLastName = QStringLiteral("Martin");
    f.funeralBirthDate = QStringLiteral("1931-02-14");
    f.funeralDeathDate = QStringLiteral("pas une date");
    f.funeralCeremonyEnabled = true;
    f.funeralCeremonyDateTime = QStringLiteral("2031-03-05T15:30");
    f.funeralCeremonyLocation = QStringLiteral("Église Saint-Jean");
    f.funeralQrEnabled = false;
    f.funeralOccupancyEnabled = true;
    // A stored message made of blanks counts as none when the editor opens, and the field then
    // shows the default sentence. Blanks typed by the user are treated differently: they are saved
    // as an empty message.
    f.funeralOccupiedMessage = QStringLiteral("   ");
    f.extra = Json{{"headerLogo", true}};
    return PlaylistItem(f);
}

class FuneralItemDialogTest : public ServiceEditorTest<FuneralItemDialog> {
protected:
    FuneralItemDialogTest() : ServiceEditorTest("") {}

    void open(std::optional<PlaylistItem> initial = std::nullopt) { showDialog(std::move(initial)); }
    bool canSave() const { return dialog->saveButton()->isEnabled(); }
    // A click on the box itself.
    static void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

    // The path is queued before the click, because the click is what asks the picker for it, and
    // the photo arrives later, hence the wait. A failed ASSERT leaves this helper but not the
    // calling test, which goes on without a photo.
    void pickPhoto()
    {
        // The upper-case extension matters: the copy made by the dialog is expected under a new
        // name, so "Portrait.JPG" becomes "funeral_" and something, with the suffix "jpg".
        const QString picked = platform.documentsDir() + "/Portrait.JPG";
        QFile file(picked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpg");
        file.close();
        platform.filePicker().enqueueImagePath(picked);
        QTest::mouseClick(dialog->photoButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return dialog->photoPath().has_value(); }));
    }

    TestPlatform platform;
};

TEST_F(FuneralItemDialogTest, ANewRoomNeedsAPhotoAndBothNames)
{
    open();
    EXPECT_EQ(dialog->titleLabel()->text(), "Ajouter une chambre funéraire");
    EXPECT_EQ(dialog->saveButton()->text(), "Ajouter");
    EXPECT_TRUE(dialog->synthesisRow());
    EXPECT_EQ(dialog->qrLabelField()->text(), "Livre d'or");
    EXPECT_EQ(dialog->occupiedField()->toPlainText(), "Une famille se recueille, merci de votre discrétion");
    EXPECT_EQ(dialog->durationField()->text(), "30");
    EXPECT_FALSE(dialog->ceremonyBox()->isChecked());
    EXPECT_FALSE(dialog->qrBox()->isChecked());
    EXPECT_FALSE(dialog->occupancyBox()->isChecked());
    // isVisibleTo() tells whether the section would show if the dialog did, so the answer depends
    // on the section's own state and not on the window being on screen.
    EXPECT_FALSE(dialog->ceremonySection()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->birthButton()->text(), "Date de naissance");
    EXPECT_EQ(dialog->deathButton()->text(), "Date de décès");
    EXPECT_EQ(dialog->photoButton()->text(), "Choisir une photo");
    EXPECT_FALSE(canSave());
    // The steps remove one obstacle at a time: a last name made of blanks does not count, two
    // names without a photo are not enough, and the photo then makes the room savable. The blanks
    // around the names are gone from the saved item.
    dialog->firstNameField()->setText(" Jeanne ");
    dialog->lastNameField()->setText("  ");
    EXPECT_FALSE(canSave());
    dialog->lastNameField()->setText(" Martin");
    EXPECT_FALSE(canSave());
    pickPhoto();
    EXPECT_TRUE(canSave());
    EXPECT_EQ(dialog->photoButton()->text(), "Changer la photo");
    const QFileInfo copy(*dialog->photoPath());
    EXPECT_TRUE(copy.fileName().startsWith("funeral_"));
    EXPECT_EQ(copy.suffix(), "jpg");

    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "");
    EXPECT_EQ(item->type(), PlaylistItemType::funeral);
    EXPECT_EQ(item->durationSec(), 30);
    EXPECT_EQ(item->funeralFirstName(), "Jeanne");
    EXPECT_EQ(item->funeralLastName(), "Martin");
    EXPECT_FALSE(item->funeralBirthDate());
    EXPECT_EQ(item->funeralHeaderText(), "");
    EXPECT_EQ(item->funeralSecondaryText(), "");
    // The two kinds of check differ on an optional value: EXPECT_EQ with false needs a stored
    // false, while EXPECT_FALSE needs no value at all. Ceremony and QR are therefore saved as
    // false when off, and the occupancy flag is left out.
    EXPECT_EQ(item->funeralCeremonyEnabled(), false);
    EXPECT_FALSE(item->funeralCeremonyDateTime());
    EXPECT_FALSE(item->funeralCeremonyLocation());
    EXPECT_EQ(item->funeralQrEnabled(), false);
    EXPECT_FALSE(item->funeralQrLabel());
    EXPECT_FALSE(item->funeralOccupancyEnabled());
    EXPECT_FALSE(item->funeralOccupiedMessage());
    // The item points to the dialog's renamed copy, not to the file that was picked.
    EXPECT_EQ(item->localFilePath(), dialog->photoPath());
    EXPECT_TRUE(item->extra().empty());
}

TEST_F(FuneralItemDialogTest, TheDurationIsAWholeNumberAboveZeroElseThirty)
{
    // The stored room lasts 75 seconds, so a result of 30 can come only from the fallback and not
    // from the old value. "2.5" is refused rather than cut to 2, and 100000 passes unchanged.
    for (const auto& [text, expected] : QList<std::pair<QString, qint64>>{
             {"", 30}, {"abc", 30}, {"0", 30}, {"-5", 30}, {"2.5", 30}, {"45", 45}, {"100000", 100000}}) {
        SCOPED_TRACE(text.toStdString());
        open(funeralItem());
        dialog->durationField()->setText(text);
        const std::optional<PlaylistItem> item = save();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->durationSec(), expected);
        dialog.reset();
    }
}

TEST_F(FuneralItemDialogTest, AChangedRoomKeepsItsValuesAndDropsTheRest)
{
    open(funeralItem());
    EXPECT_EQ(dialog->titleLabel()->text(), "Modifier la chambre funéraire");
    // The way to the availability summary is offered for a new room but not when an existing one
    // is changed.
    EXPECT_FALSE(dialog->synthesisRow());
    EXPECT_EQ(dialog->birthButton()->text(), "14/02/1931");
    EXPECT_EQ(dialog->deathButton()->text(), "Date de décès");  // unreadable: the placeholder
    EXPECT_EQ(dialog->ceremonyButton()->text(), "05/03/2031 15:30");
    EXPECT_TRUE(dialog->ceremonySection()->isVisibleTo(dialog.get()));
    // The stored room has no QR label, so the field holds the default even though its section is
    // off. That text is what gets saved if the box is ticked later.
    EXPECT_EQ(dialog->qrLabelField()->text(), "Livre d'or");
    EXPECT_EQ(dialog->occupiedField()->toPlainText(), "Une famille se recueille, merci de votre discrétion");
    // The stored file path counts as the photo, so a room can be saved again without choosing a
    // picture. The test never creates that file, so its presence on disk is not part of the rule.
    EXPECT_TRUE(canSave());
    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "f-1");
    EXPECT_EQ(item->durationSec(), 75);
    // The stored theme and the extra "headerLogo" key are both gone after saving: the result is
    // not a plain copy of the item that was opened.
    EXPECT_FALSE(item->theme());
    EXPECT_TRUE(item->extra().empty());
    EXPECT_EQ(item->funeralBirthDate(), "1931-02-14");
    EXPECT_EQ(item->funeralDeathDate(), "pas une date");  // saved back unchanged
    EXPECT_EQ(item->funeralCeremonyDateTime(), "2031-03-05T15:30");
    EXPECT_EQ(item->funeralCeremonyLocation(), "Église Saint-Jean");
    EXPECT_EQ(item->funeralOccupancyEnabled(), true);
    // Opening and saving without an edit does change this field: the three stored blanks have
    // become the default sentence.
    EXPECT_EQ(item->funeralOccupiedMessage(), "Une famille se recueille, merci de votre discrétion");
}

TEST_F(FuneralItemDialogTest, SectionsSwitchedOffAreNotSaved)
{
    open(funeralItem());
    tick(dialog->ceremonyBox());
    EXPECT_FALSE(dialog->ceremonySection()->isVisibleTo(dialog.get()));
    // The QR part is off in the stored room, so one click turns it on. Its label was never typed,
    // and the default is saved with the trimmed address.
    tick(dialog->qrBox());
    dialog->qrUrlField()->setText(" https://livre.example/jeanne ");
    // Clearing the message to blanks saves an empty string. The default sentence is not put back,
    // because the occupancy part is still on and the user emptied the field.
    dialog->occupiedField()->setPlainText("  ");
    std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->funeralCeremonyEnabled(), false);
    EXPECT_FALSE(item->funeralCeremonyDateTime());
    EXPECT_FALSE(item->funeralCeremonyLocation());
    EXPECT_EQ(item->funeralQrEnabled(), true);
    EXPECT_EQ(item->funeralQrLabel(), "Livre d'or");
    EXPECT_EQ(item->funeralQrUrl(), "https://livre.example/jeanne");
    EXPECT_EQ(item->funeralOccupancyEnabled(), true);
    EXPECT_EQ(item->funeralOccupiedMessage(), "");
    dialog.reset();

    open(funeralItem());
    // Occupancy starts on, so this click turns it off. The ceremony box is clicked twice and ends
    // on again, which shows that unticking hides its values without erasing them until the save.
    tick(dialog->occupancyBox());
    // Ticked again before saving, the ceremony shows what it held.
    tick(dialog->ceremonyBox());
    tick(dialog->ceremonyBox());
    EXPECT_EQ(dialog->locationField()->toPlainText(), "Église Saint-Jean");
    item = save();
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->funeralOccupancyEnabled());  // none, never false
    EXPECT_FALSE(item->funeralOccupiedMessage());
    EXPECT_EQ(item->funeralCeremonyDateTime(), "2031-03-05T15:30");
}

TEST_F(FuneralItemDialogTest, DatesAreChosenWithThePickers)
{
    open(funeralItem());
    ASSERT_TRUE(throughModal(dialog->deathButton(), [](QWidget* modal) {
        auto* calendar = modal->findChild<QCalendarWidget*>();
        ASSERT_TRUE(calendar);
        EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
        EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
        // The stored death date cannot be read, so the calendar has nothing to start from and
        // opens on today.
        EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
        calendar->setSelectedDate(QDate(2024, 11, 2));
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
    }));
    // The choice reaches the dialog after the picker closes, so the test waits before it reads the
    // button. The value is kept as year-month-day, while the button shows day/month/year:
    // "2024-11-02" appears as "02/11/2024".
    ASSERT_TRUE(waitUntil([&] { return dialog->deathDate() == QString("2024-11-02"); }));
    EXPECT_EQ(dialog->deathButton()->text(), "02/11/2024");

    // A date picked, then the time picker cancelled: nothing changes.
    bool timeShown = false;
    // The handler is set up before the button is clicked, so it is ready when the calendar
    // appears. It confirms the date and then waits for the time picker, which is the second step
    // of the same choice.
    uitest::whenModal([&](QWidget* modal) {
        auto* calendar = modal->findChild<QCalendarWidget*>();
        ASSERT_TRUE(calendar);
        EXPECT_EQ(calendar->selectedDate(), QDate(2031, 3, 5));
        calendar->setSelectedDate(QDate(2031, 4, 1));
        QPointer<QWidget> dateDialog = modal;
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
        // After OK the active modal may still be the calendar, or there may be none. Looking for a
        // QTimeEdit inside it tells the time picker apart from both.
        uitest::when([dateDialog] { return qobject_cast<QTimeEdit*>(
                                               QApplication::activeModalWidget()
                                                   ? QApplication::activeModalWidget()->findChild<QTimeEdit*>()
                                                   : nullptr) != nullptr; },
                     [&] {
                         QWidget* timeDialog = QApplication::activeModalWidget();
                         // The time picker starts from the stored ceremony, 15:30, just as the
                         // calendar started from 5 March.
                         EXPECT_EQ(timeDialog->findChild<QTimeEdit*>()->time(), QTime(15, 30));
                         timeShown = true;
                         QTest::mouseClick(dialogButton(timeDialog, "Annuler"), Qt::LeftButton);
                     });
    });
    QTest::mouseClick(dialog->ceremonyButton(), Qt::LeftButton);
    // Both conditions are needed. Before the first picker opens there is no active modal either,
    // so that check alone could end the wait too early; timeShown proves that the second step was
    // reached.
    ASSERT_TRUE(waitUntil([&] { return timeShown && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(dialog->ceremonyDateTime(), "2031-03-05T15:30");

    // Both picked.
    uitest::whenModal([&](QWidget* modal) {
        modal->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2031, 4, 1));
        QTest::mouseClick(dialogButton(modal, "OK"), Qt::LeftButton);
        // The next click must land in the time picker, so this waits again for a modal that holds
        // a QTimeEdit.
        uitest::when([] { return QApplication::activeModalWidget()
                              && QApplication::activeModalWidget()->findChild<QTimeEdit*>(); },
                     [] {
                         QWidget* timeDialog = QApplication::activeModalWidget();
                         timeDialog->findChild<QTimeEdit*>()->setTime(QTime(9, 5));
                         QTest::mouseClick(dialogButton(timeDialog, "OK"), Qt::LeftButton);
                     });
    });
    QTest::mouseClick(dialog->ceremonyButton(), Qt::LeftButton);
    // The date and the time are joined once both are confirmed, and the hour and minute are
    // padded: 1 April with 9:05 gives "2031-04-01T09:05".
    ASSERT_TRUE(waitUntil([&] { return dialog->ceremonyDateTime() == QString("2031-04-01T09:05"); }));
    EXPECT_EQ(dialog->ceremonyButton()->text(), "01/04/2031 09:05");
}

TEST_F(FuneralItemDialogTest, TheSynthesisCancelledLeavesTheDialogAsItWas)
{
    open();
    ASSERT_TRUE(throughModal(dialog->synthesisRow(), [](QWidget* modal) {
        auto* summary = qobject_cast<AvailabilityDialog*>(modal);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->kind(), "funeral");
        QTest::mouseClick(summary->cancelButton(), Qt::LeftButton);
    }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->savedItem());
}

// A summary saved there closes both dialogs: the funeral editor yields the
// summary (kind "funeral", the room of the picked screen) and no room item.
TEST_F(FuneralItemDialogTest, TheSynthesisSavedThereIsTheResult)
{
    const Device rose{.id = "s-1", .name = "Salon Rose", .ip = "192.168.1.31", .port = 8090};
    // The screen is stored before the summary opens, so that its list has a row to pick.
    runTask(LocalStore().saveDevices({rose}));
    open();
    dialog->firstNameField()->setText("Jeanne");
    uitest::whenModal([](QWidget* modal) {
        auto* summary = qobject_cast<AvailabilityDialog*>(modal);
        ASSERT_TRUE(summary);
        // Reached from the funeral editor, the summary has its kind already set and offers no
        // choice of it.
        EXPECT_FALSE(summary->kindChoice());
        // Each wait is set up before the click that fulfils it: first the sheet of screens, opened
        // by the add button, then the row with the screen's name.
        uitest::when([summary] { return summary->findChild<BottomSheet*>() != nullptr; }, [summary] {
            for (ListRow* row : summary->findChild<BottomSheet*>()->findChildren<ListRow*>()) {
                if (row->title() == "Salon Rose")
                    QTest::mouseClick(row, Qt::LeftButton);
            }
        });
        QTest::mouseClick(summary->addRoomButton(), Qt::LeftButton);
        // The summary is saved once the picked screen has become a room; saving sooner would give
        // a result without rooms.
        uitest::when([summary] { return summary->rooms().size() == 1; }, [summary] {
            summary->titleField()->setText("Nos salons");
            QTest::mouseClick(summary->saveButton(), Qt::LeftButton);
        });
    });
    QTest::mouseClick(dialog->synthesisRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialog->savedItem().has_value(); }));
    EXPECT_FALSE(dialog->isVisible());
    const PlaylistItem& item = *dialog->savedItem();
    EXPECT_EQ(item.id(), "");
    // The typed enum does not name this kind of item, so the raw type is what identifies it.
    EXPECT_EQ(item.type(), PlaylistItemType::unknown);
    EXPECT_EQ(item.rawType(), "availability");
    EXPECT_EQ(item.durationSec(), 30);
    EXPECT_FALSE(item.funeralFirstName()) << "nothing of the room being typed";
    // The screen's room as the summary's picker makes it ("Salon 1").
    const Json room = RoomPickers::screenRoom(rose, QStringLiteral("funeral"), 0);
    // The label comes from the position and not from the screen's name: index 0 gives "Salon 1",
    // although the screen is called "Salon Rose".
    EXPECT_EQ(room["label"], "Salon 1");
    // The comparison is made on dumped text and ordered_json keeps insertion order, so the order
    // of these keys counts as much as their values. Json::array keeps the single room inside a
    // list.
    const Json expected = {{"kind", "funeral"}, {"showNames", true},           {"showCount", true},
                           {"theme", "light"},  {"rooms", Json::array({room})}, {"title", "Nos salons"}};
    EXPECT_EQ(item.extra().dump(), Json({{"availability", expected}}).dump());
}

#ifdef VT_SCREENSHOT_TOOL
// Pictures for a person to look at (scripts/screenshot.sh business).
TEST_F(FuneralItemDialogTest, Screenshots)
{
    // Two states are pictured: the empty form, and the filled one with its ceremony and occupancy
    // sections open.
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    open();
    saveScreenshots(dialog.get(), folder, "funeral_new");
    open(funeralItem());
    saveScreenshots(dialog.get(), folder, "funeral_edit");
}
#endif

}  // namespace
