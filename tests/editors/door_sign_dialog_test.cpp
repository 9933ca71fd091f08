// The door sign editor on real widgets: the minimal sign, the validity rules
// (name, calendar, Microsoft 365 credential, code), the calendar providers
// with their credentials, the copy of the service account's address, and
// stored settings read back with unknown keys kept.

#include "editors/door_sign_dialog.h"

#include "config/app_config.h"
#include "editors/service_editor_test_support.h"
#include "services/ms365_api.h"
#include "support/fake_web_service.h"
#include "support/test_platform.h"
#include "ui/choice_chip.h"
#include "ui/material_button.h"
#include "ui/snack_bar.h"
#include "ui/switch_row.h"
#include "widgets/light_dark_picker.h"
#include "widgets/linking_machine.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using Json = nlohmann::ordered_json;
using namespace servicetest;
using namespace std::chrono_literals;

namespace {


// Puts the settings under "door" with a header flag beside them, so a test can tell whether keys
// outside the sign's own settings survive. The default duration of 600 differs from the dialog's
// own 3600, which makes a stored value recognisable.
PlaylistItem doorItem(const Json& settings, std::optional<qint64> duration = 600)
{
    PlaylistItem::Fields f;
    f.id = QStringLiteral("d-1");
    f.rawType = QStringLiteral("door_sign");
    f.durationSec = duration;
    f.extra = Json{{"door", settings}, {"headerLogo", true}};
    return PlaylistItem(f);
}

class DoorSignDialogTest : public ServiceEditorTest<DoorSignDialog> {
protected:
    // The fake web service is a member, so it already exists when this body runs and can be given
    // its answer before a dialog is opened.
    DoorSignDialogTest() : ServiceEditorTest("door")
    {
        LinkingMachine::setSpeedupForTesting(100);
        web.reply("/ms365/status", Json{{"state", "pending"}});
    }
    ~DoorSignDialogTest() override
    {
        // The speed is shared by the whole process, so it is put back to normal for the tests that
        // follow.
        LinkingMachine::setSpeedupForTesting(1);
    }

    // The dialog is held by the base and reached through its "dialog" pointer. Tests that open
    // several in a row mostly reset it between two.
    void open(std::optional<PlaylistItem> initial = std::nullopt) { showDialog(std::move(initial)); }

    // Stores one linked organisation that serves a single mail domain. The call waits for the
    // storing to finish, so the connection is there when the dialog is opened afterwards.
    void keep(const QString& id, const QString& key, const QString& domain)
    {
        runTask(Ms365Api::keep(Ms365Connection{id, id + "-secret", key, "Mairie", {domain}}));
    }

    // Asks the button itself, since its enabled state is where all the validity rules meet.
    bool canSave() const { return dialog->saveButton()->isEnabled(); }

    ServiceAccountSettings serviceAccount;
    TestPlatform platform;
    FakeWebService web;
};

TEST_F(DoorSignDialogTest, AMinimalSignHoldsOnlyItsNameAndDefaults)
{
    open();
    EXPECT_EQ(dialog->titleLabel()->text(), "Plaque de porte");
    EXPECT_EQ(dialog->saveButton()->text(), "Enregistrer");
    EXPECT_FALSE(canSave());
    // Spaces alone are no name; the name is judged after trimming, the same form that is saved
    // further down.
    dialog->nameField()->setText("   ");
    EXPECT_FALSE(canSave());
    dialog->nameField()->setText("  Lina Beaurel ");
    EXPECT_TRUE(canSave());
    EXPECT_FALSE(dialog->calendarSection()->isVisibleTo(dialog.get()));
    EXPECT_TRUE(dialog->codeSection()->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->codeFieldSection()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->durationField()->text(), "3600");

    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "");
    EXPECT_EQ(item->rawType(), "door_sign");
    EXPECT_EQ(item->durationSec(), 3600);
    // Optional entries left blank are absent rather than empty: no role, no service, no code and
    // no calendar keys. The dump comparison fixes the order of the keys too.
    const Json expected = {
        {"name", "Lina Beaurel"}, {"showLogo", true}, {"buttons", true}, {"busyLabel", "Occupée"}, {"theme", "light"}};
    EXPECT_EQ(item->extra().dump(), Json({{"door", expected}}).dump());
}

TEST_F(DoorSignDialogTest, TheDurationIsTenSecondsOrMoreElseAnHour)
{
    // An entry below 10 or without a number gives 3600. It is neither raised to 10 nor replaced by
    // the stored 600, and 100000 passes unchanged.
    for (const auto& [text, expected] :
         QList<std::pair<QString, qint64>>{{"9", 3600}, {"abc", 3600}, {"", 3600}, {"10", 10}, {"100000", 100000}}) {
        SCOPED_TRACE(text.toStdString());
        open(doorItem({{"name", "Lina"}}));
        dialog->durationField()->setText(text);
        const std::optional<PlaylistItem> item = save();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->durationSec(), expected);
        // Each round ends its dialog so that the next entry is typed into a fresh one.
        dialog.reset();
    }
}

TEST_F(DoorSignDialogTest, TheCodeTakesFourToEightDigits)
{
    open(doorItem({{"name", "Lina"}}));
    click("Code pour changer l’état");
    EXPECT_TRUE(dialog->codeFieldSection()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->codeField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(canSave());
    // The letter is refused as it is typed, which leaves three digits, one short of a valid code.
    QTest::keyClicks(dialog->codeField(), "12a3");
    EXPECT_EQ(dialog->codeField()->text(), "123");
    EXPECT_FALSE(canSave());
    // Seven more digits are typed after "123", but the field stops at eight: 4 to 8 are taken, 9
    // and 0 are dropped.
    QTest::keyClicks(dialog->codeField(), "4567890");
    EXPECT_EQ(dialog->codeField()->text(), "12345678");
    EXPECT_TRUE(canSave());
    EXPECT_EQ(savedSettings()["code"], "12345678");
    dialog.reset();

    // A stored code with other characters shows as it is and blocks saving.
    open(doorItem({{"name", "Lina"}, {"code", "12a4"}}));
    // Typing is filtered but a stored value is not, so the operator sees the code that is in the
    // way rather than a silently shortened "124".
    EXPECT_EQ(dialog->codeField()->text(), "12a4");
    EXPECT_FALSE(canSave());
    // Turning the code off lifts the check at once, and the stored code is removed on saving.
    click("Code pour changer l’état");
    EXPECT_TRUE(canSave());
    EXPECT_FALSE(savedSettings().contains("code"));
}

TEST_F(DoorSignDialogTest, WithoutButtonsTheCodeIsStillCheckedAndTheReasonShown)
{
    open(doorItem({{"name", "Lina"}, {"code", "123"}}));
    // The three-digit code already blocks saving, but its field is in view, so no separate reason
    // is given.
    EXPECT_FALSE(dialog->reasonLabel()->isVisibleTo(dialog.get()));
    // Turning the buttons off hides the code section, not the rule. The faulty code still blocks
    // saving, and the label now has to name a cause that can no longer be seen.
    click("Boutons sur la tablette");
    EXPECT_FALSE(dialog->codeSection()->isVisibleTo(dialog.get()));
    EXPECT_FALSE(canSave());
    EXPECT_TRUE(dialog->reasonLabel()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->reasonLabel()->text(), DoorSignDialog::hiddenCodeReason());
    // The same reason is attached to the disabled button for assistive technology.
    EXPECT_EQ(dialog->saveButton()->accessibleDescription(), DoorSignDialog::hiddenCodeReason());
    dialog.reset();

    // A valid code hidden in the same way blocks nothing and is kept, so it is still there if the
    // buttons are turned on again.
    open(doorItem({{"name", "Lina"}, {"code", "2468"}, {"buttons", false}}));
    EXPECT_FALSE(dialog->codeSection()->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->reasonLabel()->isVisibleTo(dialog.get()));
    const Json saved = savedSettings();
    EXPECT_EQ(saved["code"], "2468");
    EXPECT_EQ(saved["buttons"], false);
}

TEST_F(DoorSignDialogTest, AGoogleCalendarCarriesTheServiceAccount)
{
    // The presence setting belongs to Microsoft 365. It is stored here without a provider to show
    // that choosing Google removes it.
    open(doorItem({{"name", "Lina"}, {"presence", true}}));
    click("Google");
    EXPECT_EQ(dialog->calendarChoice(), "google");
    EXPECT_TRUE(dialog->calendarSection()->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->calendarLabel()->text(), "Identifiant de l’agenda Google");
    EXPECT_FALSE(dialog->organisationPicker());
    EXPECT_FALSE(canSave());
    // The surrounding spaces are there to be trimmed: the saved identifier has none.
    dialog->calendarField()->setText(" lina@group.calendar.example ");
    EXPECT_TRUE(canSave());

    QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
    EXPECT_EQ(platform.clipboard().text(), kServiceEmail);
    ASSERT_TRUE(SnackBar::current(dialog.get()));
    EXPECT_EQ(SnackBar::current(dialog.get())->text(), "Adresse copiée.");

    const Json saved = savedSettings();
    EXPECT_EQ(saved["calendarId"], "lina@group.calendar.example");
    EXPECT_EQ(saved["provider"], "google");
    // The operator types only the calendar's identifier; the address and key of the service
    // account are added to the settings on saving.
    EXPECT_EQ(saved["email"], kServiceEmail);
    EXPECT_EQ(saved["key"], kServiceKey);
    EXPECT_FALSE(saved.contains("presence"));
}

TEST_F(DoorSignDialogTest, Microsoft365NeedsAnOrganisationWithAScreenKey)
{
    // The organisation is linked before the dialog opens, with "mairie.fr" as its only domain.
    keep("o-1", "K1", "mairie.fr");
    open(doorItem({{"name", "Lina"}}));
    click("Microsoft 365");
    EXPECT_EQ(dialog->calendarLabel()->text(), "Adresse e-mail de la personne");
    ASSERT_TRUE(dialog->organisationPicker());
    dialog->calendarField()->setText("lina@ecole.fr");
    // Nothing signals that no organisation was found, so the test gives a wrong match some time to
    // appear before checking that saving is still blocked.
    processEventsFor(50ms);
    EXPECT_FALSE(canSave());
    dialog->calendarField()->setText("lina@mairie.fr");
    // The organisation is found from the address's domain some time after the text changes, so the
    // test waits for it.
    ASSERT_TRUE(waitUntil([&] { return dialog->organisation().has_value(); }));
    EXPECT_TRUE(canSave());
    click("Suivre le statut Teams");
    const Json saved = savedSettings();
    EXPECT_EQ(saved["calendarId"], "lina@mairie.fr");
    EXPECT_EQ(saved["provider"], "ms365");
    // The credential is the prefix "ms365site:" followed by the connection's id. The key beside it
    // is the screen key K1; the connection's secret, "o-1-secret", is not what is written.
    EXPECT_EQ(saved["email"], "ms365site:o-1");
    EXPECT_EQ(saved["key"], "K1");
    EXPECT_EQ(saved["presence"], true);
}

TEST_F(DoorSignDialogTest, AStoredMicrosoft365CredentialCountsOnlyInItsCurrentForm)
{
    // Linked elsewhere: the stored credential still counts.
    open(doorItem({{"name", "Lina"}, {"calendarId", "lina@mairie.fr"}, {"provider", "ms365"},
                   {"email", "ms365site:o-9"}, {"key", "K9"}, {"presence", true}}));
    EXPECT_EQ(dialog->calendarChoice(), "ms365");
    // No organisation was linked in this test, so the id can only come from the stored
    // "ms365site:o-9", with the prefix removed.
    EXPECT_EQ(dialog->storedConnectionId(), "o-9");
    EXPECT_TRUE(canSave());
    Json saved = savedSettings();
    EXPECT_EQ(saved["email"], "ms365site:o-9");
    EXPECT_EQ(saved["key"], "K9");
    EXPECT_EQ(saved["presence"], true);
    dialog.reset();

    // The older form does not count.
    open(doorItem({{"name", "Lina"}, {"calendarId", "lina@mairie.fr"}, {"provider", "ms365"},
                   {"email", "ms365:o-9"}, {"key", "K9"}}));
    processEventsFor(50ms);
    // The prefix "ms365:" is not accepted in place of "ms365site:", so the key stored with it does
    // not make the sign valid either.
    EXPECT_FALSE(dialog->storedConnectionId());
    EXPECT_FALSE(canSave());
    // Back to no calendar: nothing of it is saved.
    click("Aucun");
    EXPECT_FALSE(dialog->organisationPicker());
    saved = savedSettings();
    // Without a calendar the name is enough to save, and each key tied to the calendar must be
    // gone, including those that were stored.
    for (const char* key : {"calendarId", "provider", "email", "key", "presence"})
        EXPECT_FALSE(saved.contains(key)) << key;
}

TEST_F(DoorSignDialogTest, StoredValuesReadBackAndUnknownKeysSurvive)
{
    // Three values are nearly right and must be read as defaults: "no" is not a boolean, "occupé"
    // lacks its capital and "Dark" has one too many. The "wing" key is unknown to the dialog and
    // must come through untouched.
    const Json stored = {
        {"name", "Lina Beaurel"}, {"role", "Responsable"}, {"service", "Ventes · Bureau 12"}, {"showLogo", "no"},
        {"buttons", false},       {"busyLabel", "occupé"},  {"theme", "Dark"},              {"wing", "B"},
    };
    open(doorItem(stored));
    EXPECT_EQ(dialog->titleLabel()->text(), "Modifier la plaque de porte");
    EXPECT_EQ(dialog->busyLabel(), "Occupée");
    EXPECT_EQ(dialog->theme(), "light");
    EXPECT_EQ(dialog->calendarChoice(), "none");
    EXPECT_EQ(dialog->durationField()->text(), "600");
    // Blanking an optional field removes its key on saving; "role" is therefore missing from the
    // expected settings instead of being empty.
    dialog->textField("Fonction (facultatif)")->setText("  ");
    click("Occupé");
    QTest::mouseClick(dialog->themePicker()->chip("dark"), Qt::LeftButton);
    const std::optional<PlaylistItem> item = save();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "d-1");
    EXPECT_EQ(item->extra()["headerLogo"], true);
    // The remaining keys keep their stored order, with changed values written in place. The logo
    // setting becomes a real true although its switch was never touched.
    const Json expected = {
        {"name", "Lina Beaurel"}, {"service", "Ventes · Bureau 12"}, {"showLogo", true}, {"buttons", false},
        {"busyLabel", "Occupé"},  {"theme", "dark"},                 {"wing", "B"},
    };
    EXPECT_EQ(item->extra()["door"].dump(), expected.dump());
}

#ifdef VT_SCREENSHOT_TOOL
// Pictures for a person to look at (scripts/screenshot.sh business).
TEST_F(DoorSignDialogTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    open();
    saveScreenshots(dialog.get(), folder, "door_new");
    open(doorItem(Json{{"name", "Lina Beaurel"}, {"role", "Responsable commerciale"}, {"calendarId", "lina@example.fr"},
                       {"provider", "google"}, {"code", "1234"}}));
    saveScreenshots(dialog.get(), folder, "door_google");
    // The buttons are off and the code has only two digits, so this picture includes the reason
    // shown for a hidden code.
    open(doorItem(Json{{"name", "Lina Beaurel"}, {"calendarId", "lina@mairie.fr"}, {"provider", "ms365"},
                       {"buttons", false}, {"code", "12"}}));
    saveScreenshots(dialog.get(), folder, "door_ms365");
}
#endif

}  // namespace
