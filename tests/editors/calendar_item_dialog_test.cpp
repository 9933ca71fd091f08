// The calendar editor on real widgets.

#include "editors/calendar_item_dialog.h"
#include "widgets/module_theme_picker.h"
#include "everyday_dialog_test_support.h"

#include <QPushButton>

namespace {

using namespace everydaytest;

// DialogTest supplies the dialog handling. In the tests below, open(std::nullopt) starts an empty
// form for a new item, while open(item) fills the form from an existing one.
class CalendarItemDialogTest : public DialogTest<CalendarItemDialog> {};

TEST_F(CalendarItemDialogTest, ANewCalendar)
{
    CalendarItemDialog* d = open(std::nullopt);
    EXPECT_EQ(d->titleLabel()->text(), "Ajouter un calendrier");
    EXPECT_EQ(d->maxEventsField()->text(), "5");
    EXPECT_EQ(d->durationField()->text(), "15");
    EXPECT_EQ(d->durationField()->accessibleName(), "Durée à l'écran (secondes)");
    EXPECT_TRUE(d->themePicker()->segment("dark")->isChecked());
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_TRUE(uitest::showsText(
        d, "Où le trouver : dans Google Agenda (sur ordinateur), Paramètres → cet agenda → \"Intégrer l'agenda\" → "
           "\"ID de l'agenda\". Pensez aussi à autoriser \"Rendre disponible publiquement\" dans \"Autorisations "
           "d'accès\" pour cet agenda, sinon l'écran ne pourra pas le lire."));
    EXPECT_TRUE(uitest::showsText(d, "Affiche les prochains événements de l'agenda, mis à jour automatiquement par "
                                     "l'écran — pas besoin de renvoyer le programme pour les garder à jour."));

    // Blanks alone do not count as an id, so Save must stay disabled here just as it is on the
    // untouched form.
    type(d->calendarIdField(), "   ");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    // The outer spaces are typed on purpose: they must not block Save, and the saved calendarId
    // below is expected without them.
    type(d->calendarIdField(), "  resto@gmail.com ");
    EXPECT_TRUE(d->saveButton()->isEnabled());
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    // Parsing the literal and dumping it again removes its line breaks and indentation, so both
    // sides compare as compact text. An untouched label is still written as an empty string,
    // whereas the default dark theme leaves no theme key at all.
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"","type":"calendar","durationSec":15,
        "calendarId":"resto@gmail.com","calendarLabel":"","maxEvents":5,
        "apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk"})")
                               .dump());
}

TEST_F(CalendarItemDialogTest, EventsLabelAndTheme)
{
    // Each pair is the typed text and the count expected after saving. Zero, negative and
    // non-numeric input fall back to the default of 5; 40 is kept as typed, and " 7 " is read as 7
    // despite its spaces.
    const std::pair<const char*, qint64> events[] = {{"0", 5}, {"-3", 5}, {"beaucoup", 5}, {"40", 40}, {" 7 ", 7}};
    for (const auto& [typed, saved] : events) {
        SCOPED_TRACE(typed);
        CalendarItemDialog* d = open(std::nullopt);
        type(d->calendarIdField(), "a@b.c");
        type(d->maxEventsField(), QString::fromUtf8(typed));
        const std::optional<PlaylistItem> item = submit(d);
        // ASSERT_TRUE leaves the whole test on failure, which keeps the next line from
        // dereferencing an empty optional.
        ASSERT_TRUE(item);
        EXPECT_EQ(item->maxEvents(), saved);
    }

    CalendarItemDialog* d = open(std::nullopt);
    type(d->calendarIdField(), "a@b.c");
    type(d->labelField(), "  Agenda du resto  ");
    QTest::mouseClick(d->themePicker()->segment("light"), Qt::LeftButton);
    std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->calendarLabel(), "Agenda du resto");
    // The fallback is an empty string, so a missing theme key fails the comparison too.
    EXPECT_EQ(item->toJson().value("theme", ""), "light");

    d = open(std::nullopt);
    type(d->calendarIdField(), "a@b.c");
    type(d->labelField(), "   ");
    // Dark is already checked on a new form; clicking it explicitly must still save no theme key.
    QTest::mouseClick(d->themePicker()->segment("dark"), Qt::LeftButton);
    item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->calendarLabel(), std::nullopt);
    // A blank label is absent in the item but present and empty in the JSON. The "?" fallback
    // tells an empty value from a missing key.
    EXPECT_EQ(item->toJson().value("calendarLabel", "?"), "");
    EXPECT_FALSE(item->toJson().contains("theme"));
}

TEST_F(CalendarItemDialogTest, AnEditedCalendarComesBack)
{
    // No field is edited before submit, so whatever differs afterwards comes from the round trip
    // through the dialog. The transition is set so that its loss can be observed.
    const PlaylistItem stored(PlaylistItem::Fields{.id = "cal-1",
                                                   .type = PlaylistItemType::calendar,
                                                   .durationSec = 45,
                                                   .transition = "fade",
                                                   .calendarId = "x@group.calendar.google.com",
                                                   .calendarLabel = "Réunions",
                                                   .maxEvents = 8,
                                                   .theme = "light"});
    CalendarItemDialog* d = open(stored);
    EXPECT_EQ(d->titleLabel()->text(), "Modifier le calendrier");
    EXPECT_EQ(d->calendarIdField()->text(), "x@group.calendar.google.com");
    EXPECT_EQ(d->labelField()->text(), "Réunions");
    EXPECT_EQ(d->maxEventsField()->text(), "8");
    EXPECT_TRUE(d->themePicker()->segment("light")->isChecked());
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"cal-1","type":"calendar","durationSec":45,
        "calendarId":"x@group.calendar.google.com","calendarLabel":"Réunions","maxEvents":8,
        "apiKey":"AIzaFakeGoogleKey0123456789abcdefghijk","theme":"light"})")
                               .dump())
        << "the transition is dropped";
}

TEST_F(CalendarItemDialogTest, DurationRule)
{
    checkDurationRule(
        [this] {
            // The id is filled in first because Save stays disabled without one, which would hide
            // the effect of the duration.
            CalendarItemDialog* d = open(std::nullopt);
            type(d->calendarIdField(), "a@b.c");
            return d;
        },
        CalendarItemDialog::kDefaultDuration);
}

} // namespace
