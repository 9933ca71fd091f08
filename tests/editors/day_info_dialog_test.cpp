/*
 * Drives the day editor through its real widgets and checks the JSON it saves, for both the
 * rectangular and the round variant. A test builds a stored item or none, opens the dialog on it,
 * clicks or types, then saves and inspects the returned item; some reopen the dialog on that
 * result. Rectangular settings live under "day" and round ones under "round", with the header
 * flags beside them. Across the tests, stored values of the wrong kind give way to defaults, while
 * unknown settings are carried through.
 */
#include "editors/day_info_dialog.h"
#include "editors/round_preview_frame.h"
#include "editor_test_support.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"
#include "ui/choice_chip.h"
#include "ui/material_button.h"
#include "ui/switch_row.h"
#include "ui/ui_test_helpers.h"
#include "utils/french_date.h"
#include "widgets/color_picker_field.h"
#include "widgets/header_options.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;

using editortest::type;

class DayInfoDialogTest : public editortest::EditorTest<DayInfoDialog> {
protected:
    // Hides the base version to put the variant first and make the item optional. The variant
    // comes from this flag, so a caller passing a stored item must give it the matching raw type.
    DayInfoDialog* open(bool round, std::optional<PlaylistItem> initial = std::nullopt)
    {
        return EditorTest::open(std::move(initial), round);
    }


    // The raw type decides where the settings go: "round_day" puts them under "round", "day_info"
    // under "day". The last argument holds keys placed beside the settings, such as header flags.
    static PlaylistItem stored(const QString& rawType, const Json& settings, const Json& more = Json::object())
    {
        Json extra = more;
        extra[rawType.startsWith("round_") ? "round" : "day"] = settings;
        // The type is left as unknown and the raw type carries the real name, which is how the
        // dialog receives these modules.
        return PlaylistItem(PlaylistItem::Fields{.id = "day-1", .type = PlaylistItemType::unknown, .rawType = rawType,
                                                 .durationSec = 30, .extra = extra});
    }
};

TEST_F(DayInfoDialogTest, NewRectangularModuleOpensOnTheDefaultsAndSavesThem)
{
    DayInfoDialog* d = open(false);
    EXPECT_EQ(d->titleLabel()->text(), "Ajouter : Le jour");
    EXPECT_EQ(d->saveButton()->text(), "Enregistrer");
    for (const char* key : {"fete", "ephemeride", "quote", "fact"})
        EXPECT_TRUE(d->blockBox(key)->isChecked()) << key;
    EXPECT_EQ(d->blockBox("fete")->text(), "Date et fête du jour");
    EXPECT_EQ(d->blockBox("ephemeride")->text(), "Ce jour-là (éphéméride)");
    EXPECT_FALSE(d->rotateSwitch()->isChecked());
    EXPECT_TRUE(d->themeChip("cream")->isSelected());
    EXPECT_FALSE(d->customBackgroundSwitch()->isChecked());
    // Visibility is asked relative to the dialog, so the answer reflects the row's own state even
    // if the dialog itself is not on screen.
    EXPECT_FALSE(d->backgroundRow()->isVisibleTo(d));
    EXPECT_TRUE(d->headerOptions());
    EXPECT_EQ(d->durationField()->text(), "20");
    EXPECT_FALSE(d->noBlockNote()->isVisibleTo(d));
    // The description lists the sample texts in display order, one per line. The date is computed
    // from the current day, as no fixed clock is installed here.
    EXPECT_EQ(d->preview()->accessibleDescription(),
              QStringList({"AUJOURD'HUI", frenchLongDate(QDate::currentDate()), "Fête du jour", "« Une citation… »",
                           "Le saviez-vous ?"})
                  .join('\n'));

    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    // Both sides keep their key order, so the dump checks the order as well as the values. It also
    // shows what is left out: no "bg" while the custom background is off, and no header flag that
    // was not set.
    const Json day = {{"fete", true}, {"ephemeride", true}, {"quote", true},
                      {"fact", true}, {"rotate", false},    {"theme", "cream"}};
    EXPECT_EQ(item->toJson().dump(),
              Json({{"id", ""}, {"type", "day_info"}, {"day", day}, {"durationSec", 20}}).dump());
}

TEST_F(DayInfoDialogTest, RoundVariantNeedsAShownBlockAndNeverTheEvent)
{
    // The one ticked block is the event, which the round variant does not offer. It therefore
    // counts as no block at all, and saving is blocked from the start.
    const Json settings = {{"fete", false}, {"ephemeride", true}, {"quote", false}, {"fact", false},
                           {"rotate", true}, {"other", "kept"}};
    DayInfoDialog* d = open(true, stored("round_day", settings, {{"headerLogo", true}}));
    EXPECT_EQ(d->titleLabel()->text(), "Le jour (rond)");
    EXPECT_FALSE(d->blockBox("ephemeride"));
    EXPECT_FALSE(d->rotateSwitch());
    EXPECT_FALSE(d->headerOptions());
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_TRUE(d->noBlockNote()->isVisibleTo(d));
    EXPECT_EQ(d->noBlockNote()->text(), "Cochez au moins un bloc.");
    // A click on the disabled button must have no effect, so no saved item may appear.
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(d->savedItem());
    EXPECT_TRUE(uitest::showsText(d, "Sur le cercle : à la place de la citation si elle est décochée."));

    // The anecdote stands in for the quotation on the circle.
    QTest::mouseClick(d->blockBox("fact"), Qt::LeftButton);
    EXPECT_TRUE(d->saveButton()->isEnabled());
    EXPECT_FALSE(d->noBlockNote()->isVisibleTo(d));
    auto* frame = qobject_cast<RoundPreviewFrame*>(d->preview());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 170);
    EXPECT_TRUE(frame->face().texts().contains("Le saviez-vous ?"));
    // Both blocks are now ticked, but the circle shows one of them and the quotation wins. The
    // anecdote leaves the preview while its setting stays true in the saved item.
    d->blockBox("quote")->toggle();  // the accessible action
    EXPECT_TRUE(d->quote());
    EXPECT_FALSE(frame->face().texts().contains("Le saviez-vous ?"));

    type(d->durationField(), "3");
    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "day-1");
    EXPECT_EQ(item->durationSec(), 3);
    // Existing keys keep their places and "theme", which was missing, is added at the end. The
    // event is forced to false, whereas "rotate" keeps its stored value although the round dialog
    // has no switch for it.
    EXPECT_EQ(item->roundConfig().dump(), Json({{"fete", false},
                                                {"ephemeride", false},
                                                {"quote", true},
                                                {"fact", true},
                                                {"rotate", true},
                                                {"other", "kept"},
                                                {"theme", "cream"}})
                                              .dump());
    // The round variant has no header, so a stored header flag is dropped on saving.
    EXPECT_FALSE(item->extra().contains("headerLogo"));
}

TEST_F(DayInfoDialogTest, CustomBackgroundRules)
{
    // Navy theme, nothing stored: the colour field starts on the cream colour.
    DayInfoDialog* d = open(false, stored("day_info", {{"theme", "navy"}}));
    EXPECT_TRUE(d->themeChip("navy")->isSelected());
    QTest::mouseClick(d->customBackgroundSwitch(), Qt::LeftButton);
    EXPECT_TRUE(d->backgroundRow()->isVisibleTo(d));
    // The leading FF is the opacity; the saved text below holds only the remaining F6E7CF.
    EXPECT_EQ(d->backgroundRow()->color(), QColor::fromRgba(0xFFF6E7CF));
    std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->moduleConfig().at("bg"), "#F6E7CF");
    EXPECT_EQ(item->moduleConfig().at("theme"), "navy");

    // Stored: the switch is on; off again removes it.
    d = open(false, *item);
    // This dialog was opened on the item just saved, so the presence of "bg" alone must turn the
    // switch on.
    EXPECT_TRUE(d->customBackground());
    QTest::mouseClick(d->customBackgroundSwitch(), Qt::LeftButton);
    EXPECT_FALSE(d->backgroundRow()->isVisibleTo(d));
    item = save(d);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->moduleConfig().contains("bg"));

    // A background that is not a text: off, and removed on saving.
    d = open(false, stored("day_info", {{"bg", 12}, {"theme", 3}, {"quote", "no"}}));
    EXPECT_FALSE(d->customBackground());
    // The text "no" is not a boolean, so the block keeps its default of shown instead of being
    // read as off. The number given as theme falls back to cream in the same way.
    EXPECT_TRUE(d->quote());
    EXPECT_EQ(d->theme(), "cream");
    item = save(d);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->moduleConfig().contains("bg"));
}

TEST_F(DayInfoDialogTest, DurationAndHeaderFlags)
{
    // The shortest accepted duration is 3 seconds. A smaller or unreadable entry gives the default
    // of 20, not the nearest limit and not the stored 30; spaces around a number are ignored.
    const std::pair<const char*, qint64> cases[] = {{"2", 20}, {"3", 3}, {"abc", 20}, {" 45 ", 45}};
    for (const auto& [typed, saved] : cases) {
        DayInfoDialog* d = open(false, stored("day_info", Json::object(), {{"headerClock", true}}));
        EXPECT_TRUE(d->headerOptions()->clock());
        type(d->durationField(), QString::fromUtf8(typed));
        const std::optional<PlaylistItem> item = save(d);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->durationSec(), saved) << typed;
        // A flag that was set is kept, and one that was never stored is not added as false.
        EXPECT_EQ(item->extra().at("headerClock"), true);
        EXPECT_FALSE(item->extra().contains("headerLogo"));
    }
}

} // namespace

namespace {

#ifdef VT_SCREENSHOT_TOOL
// Pictures for a person to look at (scripts/screenshot.sh editors).
TEST_F(DayInfoDialogTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    for (const bool round : {false, true}) {
        DayInfoDialog* d = open(round);
        const QString name = round ? QStringLiteral("day_info_round") : QStringLiteral("day_info");
        // The width follows the layout while the height is fixed, so both variants give pictures
        // of the same height.
        d->resize(d->sizeHint().width(), 900);
        // Lets pending layout and paint events run before the picture is taken.
        processEventsFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(d->grab().save(folder + "/" + name + ".png"));
        // Grabbing the content widget paints all of it, whatever part of it fits in the dialog.
        EXPECT_TRUE(d->content()->grab().save(folder + "/" + name + "_column.png"));
    }
}
#endif

} // namespace
