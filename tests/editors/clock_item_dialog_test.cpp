/*
 * Exercises the clock editor through its real widgets: a dialog is opened empty or on a stored
 * item, clicked and typed into, then saved, and the resulting item is compared. Digital and analog
 * styles share one set of fields, so many tests switch between them to show what stays, what is
 * hidden and what is left out on saving. The format pattern decides whether a digital clock can be
 * saved but never blocks an analog one. The last tests cover the background photo, the painted
 * dial and optional screenshots.
 */
#include "editors/background_photo_row.h"
#include "editors/clock_item_dialog.h"
#include "support/coro_test_helpers.h"
#include "editor_test_support.h"
#include "support/test_platform.h"
#include "ui/choice_chip.h"
#include "ui/material_button.h"
#include "ui/switch_row.h"
#include "ui/ui_test_helpers.h"
#include "widgets/color_picker_field.h"
#include "widgets/dial_numerals_picker.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QtMath>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;

using editortest::type;

// True when red, green and blue each differ by less than the tolerance, which leaves room for
// smoothed edges. With 40, a channel of 216 still passes for 255 and 215 does not; alpha is not
// compared.
bool near(const QColor& a, const QColor& b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) < tolerance && qAbs(a.green() - b.green()) < tolerance
        && qAbs(a.blue() - b.blue()) < tolerance;
}

// Adds a ready-made stored clock to the shared editor fixture, from which open(), save() and
// platform are inherited.
class ClockItemDialogTest : public editortest::EditorTest<ClockItemDialog> {
protected:
    // A stored clock with entries this editor does not know.
    static PlaylistItem stored(const QString& style, const QString& format, const Json& extra)
    {
        // The duration and both colours differ from those of a new clock (8 s, white on black), so
        // a value lost on the way through the editor shows up as a default.
        PlaylistItem::Fields f{.id = QStringLiteral("clock-7"), .type = PlaylistItemType::clock, .durationSec = 30};
        f.format = format;
        f.clockStyle = style;
        f.bgColor = QStringLiteral("#102030");
        f.textColor = QStringLiteral("#F0E0D0");
        f.extra = extra;
        return PlaylistItem(f);
    }
};

TEST_F(ClockItemDialogTest, NewClockOpensOnTheDefaultsAndSavesTheirWireForm)
{
    // Opening without an item puts the dialog in adding mode, which shows in its title and in the
    // text of the save button.
    ClockItemDialog* d = open(std::nullopt);
    EXPECT_EQ(d->titleLabel()->text(), "Ajouter une horloge");
    EXPECT_EQ(d->saveButton()->text(), "Ajouter");
    EXPECT_EQ(d->style(), "digital");
    EXPECT_TRUE(d->styleSegment("digital")->isChecked());
    EXPECT_FALSE(d->styleSegment("analog")->isChecked());
    EXPECT_EQ(d->formatField()->text(), "HH:mm");
    EXPECT_TRUE(d->presetChip(0)->isSelected());
    EXPECT_FALSE(d->presetChip(1)->isSelected());
    // The field is hidden but already holds the pattern of the first preset; that text is what
    // gets saved.
    EXPECT_FALSE(d->formatField()->isVisibleTo(d));
    EXPECT_EQ(d->advancedButton()->text(), "Format personnalisé (avancé)");
    // Details are on from the start even though the digital style hides their switch, so a first
    // change to analog shows them at once.
    EXPECT_TRUE(d->details());
    EXPECT_FALSE(d->detailsSwitch()->isVisibleTo(d));
    EXPECT_EQ(d->durationField()->text(), "8");
    EXPECT_EQ(d->durationField()->accessibleName(), "Durée (secondes)");
    EXPECT_EQ(d->background(), QColor(Qt::black));
    EXPECT_EQ(d->textColor(), QColor(Qt::white));
    EXPECT_EQ(d->colorRow("text")->label(), "Couleur du texte");
    EXPECT_EQ(d->photoRow()->prefix(), "clock_bg_");
    EXPECT_TRUE(d->photoRow()->thumbnail());
    EXPECT_TRUE(d->saveButton()->isEnabled());

    // The details switch shows once the style is analog, already on.
    QTest::mouseClick(d->styleSegment("analog"), Qt::LeftButton);
    EXPECT_TRUE(d->detailsSwitch()->isVisibleTo(d));
    EXPECT_TRUE(d->detailsSwitch()->isChecked());
    EXPECT_EQ(d->colorRow("text")->label(), "Couleur du cadran/aiguilles");
    // Back to digital, so that the toggle below acts on a segment that is not selected.
    QTest::mouseClick(d->styleSegment("digital"), Qt::LeftButton);
    // The accessible toggle action chooses a segment too; one stays selected.
    d->styleSegment("analog")->toggle();
    EXPECT_EQ(d->style(), "analog");
    EXPECT_FALSE(d->styleSegment("digital")->isChecked());
    d->styleSegment("digital")->toggle();
    EXPECT_EQ(d->style(), "digital");
    EXPECT_TRUE(d->styleSegment("digital")->isChecked());
    EXPECT_FALSE(d->styleSegment("analog")->isChecked());

    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    // The texts are compared, so the order of the keys counts too. A digital clock writes neither
    // "clockStyle" nor "clockDetails", although details() is true.
    EXPECT_EQ(item->toJson().dump(), Json({{"id", ""},
                                           {"type", "clock"},
                                           {"clockNumerals", "all"},
                                           {"durationSec", 8},
                                           {"format", "HH:mm"},
                                           {"bgColor", "#000000"},
                                           {"textColor", "#FFFFFF"}})
                                          .dump());
}

TEST_F(ClockItemDialogTest, AnalogClockWithDetailsSavesItsExtraInOrder)
{
    ClockItemDialog* d = open(std::nullopt);
    QTest::mouseClick(d->styleSegment("analog"), Qt::LeftButton);
    // Numerals are chosen by chip and saved under the chip's own key, here "roman".
    QTest::mouseClick(d->numeralsPicker()->chip("roman"), Qt::LeftButton);
    EXPECT_EQ(d->numerals(), "roman");
    EXPECT_TRUE(d->numeralsPicker()->chip("roman")->isSelected());
    type(d->labelField(), "  Boutique ");
    type(d->messageField(), " Bonne journée ! ");
    // The preview shows the label in capitals, but the item below keeps "Boutique" as typed. Label
    // and message both lose the spaces around them.
    EXPECT_EQ(d->previewDetails().first(), "BOUTIQUE");
    EXPECT_EQ(d->previewDetails().last(), "Bonne journée !");
    type(d->durationField(), " 12 ");

    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    // Compared with a digital clock, the details entries come before the duration and "clockStyle"
    // comes last.
    EXPECT_EQ(item->toJson().dump(), Json({{"id", ""},
                                           {"type", "clock"},
                                           {"clockNumerals", "roman"},
                                           {"clockDetails", true},
                                           {"clockLabel", "Boutique"},
                                           {"clockMessage", "Bonne journée !"},
                                           {"durationSec", 12},
                                           {"format", "HH:mm"},
                                           {"bgColor", "#000000"},
                                           {"textColor", "#FFFFFF"},
                                           {"clockStyle", "analog"}})
                                          .dump());
}

TEST_F(ClockItemDialogTest, EditedClockComesBackWithItsValuesAndUnknownEntries)
{
    // Stored values close to valid ones: "ROMAN" does not match the chip key "roman" and falls
    // back to "all", "note" is unknown to the editor, and "_local" must survive without being
    // written to the JSON.
    const Json extra = {{"note", "kept"}, {"clockLabel", "Accueil"}, {"clockNumerals", "ROMAN"},
                        {"clockDetails", "true"}, {"_local", 1}};
    ClockItemDialog* d = open(stored("analog", "dd/MM HH:mm", extra));
    EXPECT_EQ(d->titleLabel()->text(), "Modifier l'horloge");
    EXPECT_EQ(d->saveButton()->text(), "Enregistrer");
    EXPECT_EQ(d->style(), "analog");
    EXPECT_EQ(d->numerals(), "all");
    EXPECT_TRUE(d->numeralsPicker()->chip("all")->isSelected());
    // A stored "true" text is not the bool true.
    EXPECT_FALSE(d->details());
    EXPECT_EQ(d->labelField()->text(), "Accueil");
    EXPECT_EQ(d->durationField()->text(), "30");
    EXPECT_EQ(d->background(), QColor(0x10, 0x20, 0x30));

    // The custom pattern shows at once in digital style, no chip selected.
    QTest::mouseClick(d->styleSegment("digital"), Qt::LeftButton);
    // The stored pattern belongs to none of the three presets, so the custom field opens by
    // itself; hidden, it would leave no sign of which format is in use.
    EXPECT_TRUE(d->showsAdvancedFormat());
    EXPECT_TRUE(d->formatField()->isVisibleTo(d));
    EXPECT_EQ(d->formatField()->text(), "dd/MM HH:mm");
    EXPECT_EQ(d->advancedButton()->text(), "Masquer le format personnalisé");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(d->presetChip(i)->isSelected());
    QTest::mouseClick(d->styleSegment("analog"), Qt::LeftButton);

    // Text that is not a number gives the default of 8 s, not the 30 s the item had before.
    type(d->durationField(), "abc");
    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "clock-7");
    // Unknown entries keep their place ahead of the clock's own fields. The numerals are written
    // back as "all", and "clockDetails" disappears because the dialog read it as off.
    EXPECT_EQ(item->toJson().dump(), Json({{"id", "clock-7"},
                                           {"type", "clock"},
                                           {"note", "kept"},
                                           {"clockLabel", "Accueil"},
                                           {"clockNumerals", "all"},
                                           {"durationSec", 8},
                                           {"format", "dd/MM HH:mm"},
                                           {"bgColor", "#102030"},
                                           {"textColor", "#F0E0D0"},
                                           {"clockStyle", "analog"}})
                                          .dump());
    // toJson() leaves this entry out, as the comparison above shows, so it has to be looked up in
    // extra().
    EXPECT_EQ(item->extra().at("_local"), 1);
}

TEST_F(ClockItemDialogTest, InvalidFormatBlocksTheDigitalStyleOnly)
{
    ClockItemDialog* d = open(std::nullopt);
    QTest::mouseClick(d->advancedButton(), Qt::LeftButton);
    ASSERT_TRUE(d->formatField()->isVisibleTo(d));
    // The letter q is not accepted in a pattern, which makes the whole text invalid even though
    // "HH:mm" alone is fine.
    type(d->formatField(), "HH:mm q");
    EXPECT_EQ(d->previewText(), "Format invalide");
    EXPECT_EQ(d->preview()->accessibleDescription(), "Format invalide");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    // A disabled button ignores the click, so no item may have been saved.
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(d->savedItem());

    // Analog ignores the pattern; switching keeps the text typed.
    QTest::mouseClick(d->styleSegment("analog"), Qt::LeftButton);
    EXPECT_TRUE(d->saveButton()->isEnabled());
    QTest::mouseClick(d->styleSegment("digital"), Qt::LeftButton);
    EXPECT_EQ(d->formatField()->text(), "HH:mm q");
    // The refusal depends on style and pattern together: the same text was accepted a moment ago
    // in analog and is refused again here.
    EXPECT_FALSE(d->saveButton()->isEnabled());

    // A preset puts its pattern in and hides the custom field.
    QTest::mouseClick(d->presetChip(2), Qt::LeftButton);
    EXPECT_EQ(d->formatField()->text(), "EEEE d MMMM 'à' HH:mm");
    EXPECT_FALSE(d->formatField()->isVisibleTo(d));
    EXPECT_TRUE(d->presetChip(2)->isSelected());
    EXPECT_TRUE(d->saveButton()->isEnabled());
    // The apostrophes in the preset mark literal text and are not shown, so the preview has a
    // plain à between the date and the time.
    EXPECT_TRUE(d->previewText().contains(QStringLiteral(" à ")));

    // An empty pattern is valid, shows nothing and is saved as "HH:mm".
    QTest::mouseClick(d->advancedButton(), Qt::LeftButton);
    // Spaces alone count as an empty pattern, so saving stays possible.
    type(d->formatField(), "  ");
    EXPECT_TRUE(d->saveButton()->isEnabled());
    type(d->formatField(), "");
    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->format(), "HH:mm");
}

TEST_F(ClockItemDialogTest, AnalogSaveWritesAnInvalidPatternAsTyped)
{
    ClockItemDialog* d = open(std::nullopt);
    QTest::mouseClick(d->advancedButton(), Qt::LeftButton);
    type(d->formatField(), " HH:mm q ");
    QTest::mouseClick(d->styleSegment("analog"), Qt::LeftButton);
    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    // The pattern is trimmed but not corrected: an analog clock saves "HH:mm q" and does not
    // replace it with a default.
    EXPECT_EQ(item->format(), "HH:mm q");
    EXPECT_EQ(item->clockStyle(), "analog");
}

// The custom format takes every pattern letter the players format, as its
// label and help line say, and refuses the other letters.
TEST_F(ClockItemDialogTest, TheCustomFormatTakesThePlayersLettersAndNoOther)
{
    ClockItemDialog* d = open(std::nullopt);
    QTest::mouseClick(d->advancedButton(), Qt::LeftButton);
    EXPECT_EQ(d->formatField()->accessibleName(), "Format (motif de date)");
    EXPECT_TRUE(uitest::showsText(d, "Lettres : G y Q M L d D E c a H k h K m s S z Z v ; texte entre apostrophes. "
                                     "Ex. HH:mm, HH:mm:ss, EEEE d MMMM"));
    // One pattern and whether the dialog must accept it.
    struct Case {
        const char* pattern;
        bool valid;
    };
    const Case cases[] = {
        {"d LLLL", true},
        {"cccc", true},
        {"HH:mm z", true},
        {"HH:mm zzzz", true},
        {"HH:mm Z", true},
        {"vvvv", true},
        {"G yyyy QQQ D", true},
        {"EEEE d MMMM 'à' HH:mm", true},
        {"h:mm a", true},
        {"HH:mm q", false},      // no such letter for the players
        {"YYYY", false},         // week years neither
        {"'semaine' w", false},  // nor week numbers
        {"HH:mm 'h", false},     // a quote left open
    };
    // The patterns go one after another into the same open field, so the dialog also has to
    // recover from an invalid text when a valid one follows, and the reverse.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        type(d->formatField(), QString::fromUtf8(c.pattern));
        EXPECT_EQ(d->saveButton()->isEnabled(), c.valid);
        // Ties the notice to the button: the preview must say the format is invalid exactly when
        // saving is blocked.
        EXPECT_EQ(d->previewText() == "Format invalide", !c.valid);
    }
    // The table ends on an invalid pattern, so a valid one is typed before saving.
    type(d->formatField(), "d LLLL");
    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->format(), "d LLLL");
}

// An analog clock does not use its format: one the players cannot apply is
// saved back unchanged, and shown unchanged on a switch to the digital style.
TEST_F(ClockItemDialogTest, AnAnalogClockKeepsAStoredFormatThatCannotBeApplied)
{
    // The apostrophe is never closed, so the pattern cannot be applied, yet the analog style lets
    // the clock be saved.
    ClockItemDialog* d = open(stored(QStringLiteral("analog"), QStringLiteral("HH:mm 'open"), Json::object()));
    EXPECT_TRUE(d->saveButton()->isEnabled());
    std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->format(), "HH:mm 'open");
    EXPECT_EQ(item->clockStyle(), "analog");

    d = open(stored(QStringLiteral("analog"), QStringLiteral("HH:mm q"), Json::object()));
    // The switch must show the stored text as it is, with the notice. Replacing it by a default
    // here would lose the pattern without the user having changed it.
    QTest::mouseClick(d->styleSegment("digital"), Qt::LeftButton);
    EXPECT_EQ(d->formatField()->text(), "HH:mm q");
    EXPECT_EQ(d->previewText(), "Format invalide");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    QTest::mouseClick(d->styleSegment("analog"), Qt::LeftButton);
    // Returning to analog makes saving possible again, and the visit to the digital style has left
    // the pattern untouched.
    item = save(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->format(), "HH:mm q");
}

TEST_F(ClockItemDialogTest, DigitalSaveKeepsTitleAndMessageButNoDetailsFlag)
{
    ClockItemDialog* d = open(std::nullopt);
    QTest::mouseClick(d->styleSegment("analog"), Qt::LeftButton);
    type(d->labelField(), "Boutique");
    QTest::mouseClick(d->styleSegment("digital"), Qt::LeftButton);
    // The switch is hidden in digital but keeps its state; the flag is left out when the item is
    // written, not when the style changes.
    EXPECT_TRUE(d->details());
    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->extra().contains("clockDetails"));
    EXPECT_EQ(item->extra().at("clockLabel"), "Boutique");
    // A message left empty gets no entry at all, not an empty text.
    EXPECT_FALSE(item->extra().contains("clockMessage"));
    EXPECT_FALSE(item->toJson().contains("clockStyle"));

    // Details switched off in analog: no flag either, the texts stay.
    d = open(*item);
    QTest::mouseClick(d->styleSegment("analog"), Qt::LeftButton);
    EXPECT_FALSE(d->details());  // stored without the flag
    // The label field is hidden with the details, but its text stays and is saved again below.
    EXPECT_FALSE(d->labelField()->isVisibleTo(d));
    const std::optional<PlaylistItem> again = save(d);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->extra().contains("clockDetails"));
    EXPECT_EQ(again->extra().at("clockLabel"), "Boutique");
}

TEST_F(ClockItemDialogTest, StoredPatternThatCannotBeShownOpensOnTheDefault)
{
    // The same unclosed pattern that an analog clock keeps is replaced at opening when the clock
    // is digital, so the dialog starts on something it can show and save.
    ClockItemDialog* d = open(stored("digital", "HH:mm 'open", Json::object()));
    EXPECT_EQ(d->formatField()->text(), "HH:mm");
    EXPECT_FALSE(d->showsAdvancedFormat());
    EXPECT_TRUE(d->saveButton()->isEnabled());
}

TEST_F(ClockItemDialogTest, BackgroundPhotoIsCopiedAndRemovingItKeepsTheCopy)
{
    QTemporaryDir dir;
    // The extension is in capitals on purpose: the name of the copy is expected to end in
    // lower-case ".png".
    const QString source = dir.path() + QStringLiteral("/Fond.PNG");
    editortest::writePicture(source, Qt::blue);
    ClockItemDialog* d = open(std::nullopt);
    // The picker's answer is queued before the click that asks for it.
    platform.filePicker().enqueueImagePath(source);
    QTest::mouseClick(d->photoRow()->thumbnail(), Qt::LeftButton);
    // The path is set after the click has returned, once the picture has been picked and copied,
    // so the test waits for it.
    ASSERT_TRUE(waitUntil([d] { return d->photoRow()->path().has_value(); }));
    const QString copy = *d->photoRow()->path();
    // The copy is named with the row's prefix, 13 digits and the extension, and not after the
    // source file.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/clock_bg_\\d{13}\\.png$")).match(copy).hasMatch()) << copy.toStdString();

    // Removing the photo clears it from the item but leaves the copied file on disk, which the
    // last check confirms.
    QTest::mouseClick(d->photoRow()->removeButton(), Qt::LeftButton);
    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->localFilePath());
    EXPECT_FALSE(item->toJson().contains("fileName"));
    EXPECT_TRUE(QFileInfo(copy).isFile());
}

TEST_F(ClockItemDialogTest, PhotoReachesTheItem)
{
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/photo.jpg");
    editortest::writePicture(source, Qt::green);
    ClockItemDialog* d = open(std::nullopt);
    platform.filePicker().enqueueImagePath(source);
    // The choose button leads to the same picker as a click on the thumbnail in the test above.
    QTest::mouseClick(d->photoRow()->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([d] { return d->photoRow()->path().has_value(); }));
    const std::optional<PlaylistItem> item = save(d);
    ASSERT_TRUE(item);
    // The item refers to the path held by the photo row, which is the copy and not the source.
    EXPECT_EQ(item->localFilePath(), d->photoRow()->path());
}

// The analog preview draws the dial 100 across: hands at 10:08:32 in the text
// colour, the second hand and hub in amber, on the background colour.
TEST_F(ClockItemDialogTest, AnalogPreviewPaintsTheDial)
{
    ClockItemDialog* d = open(std::nullopt);
    QTest::mouseClick(d->styleSegment("analog"), Qt::LeftButton);
    QTest::mouseClick(d->detailsSwitch(), Qt::LeftButton);  // the dial alone, centred
    ASSERT_FALSE(d->details());
    // The dial is 100 across in a box 120 high, so its centre lies 60 below the top; the sample
    // points are measured from there.
    EXPECT_EQ(d->preview()->height(), 120);
    const QImage image = d->preview()->grab().toImage();
    // The grabbed image is in device pixels while the positions are in logical ones, so they are
    // multiplied by this ratio before a pixel is read.
    const qreal dpr = d->preview()->devicePixelRatioF();
    const QPointF centre(d->preview()->width() / 2.0, 60);
    // Reads the colour at an angle in degrees, clockwise from twelve o'clock, and a distance in
    // parts of the radius of 50. Sine gives x and minus cosine gives y, because y grows downwards:
    // at(90, 0.3) lies 15 to the right of the centre.
    const auto at = [&](qreal angle, qreal distance) {
        const qreal a = qDegreesToRadians(angle);
        const QPointF p = centre + QPointF(distance * 50 * qSin(a), -distance * 50 * qCos(a));
        return image.pixelColor((p * dpr).toPoint());
    };
    // The brightest pixel around a point: thin lines cover a pixel partly.
    const auto brightestAround = [&](qreal angle, qreal distance) {
        const qreal a = qDegreesToRadians(angle);
        const QPoint p = ((centre + QPointF(distance * 50 * qSin(a), -distance * 50 * qCos(a))) * dpr).toPoint();
        int best = 0;
        // Looks at the 3 by 3 block of device pixels around the point, so rounding the position
        // does not miss a thin line.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                best = qMax(best, image.pixelColor(p + QPoint(dx, dy)).lightness());
        return best;
    };
    // At 10:08 the hour hand stands at 10 × 30° plus about 4° for the minutes, which makes 304°.
    EXPECT_TRUE(near(at(304, 0.3), Qt::white)) << "hour hand";
    // Eight minutes at 6° each put the minute hand at 48°, and half the radius is well along it.
    EXPECT_GT(brightestAround(48, 0.5), 200) << "minute hand";
    // The hub covers the centre, where the hands meet, so amber is expected there instead of the
    // text colour.
    EXPECT_TRUE(near(at(0, 0), QColor::fromRgba(0xFFF4B331))) << "hub";
    // 150° lies clear of the hands at 304° and 48° and of the second hand at 32 × 6° = 192°, so
    // the background shows.
    EXPECT_TRUE(near(at(150, 0.3), Qt::black)) << "between the hands";
    EXPECT_GT(brightestAround(30, 0.87), 200) << "hour tick";
    // Minute marks stand 6° apart, so 3° falls midway between two of them. Light found here would
    // mean the ticks are too wide or misplaced.
    EXPECT_LT(brightestAround(3, 0.84), 40) << "no tick between the minute marks";
    EXPECT_EQ(d->preview()->accessibleDescription(), "Cadran 10:08:32");

    // The digital box is lower.
    QTest::mouseClick(d->styleSegment("digital"), Qt::LeftButton);
    EXPECT_EQ(d->preview()->height(), 90);
}

} // namespace

namespace {

#ifdef VT_SCREENSHOT_TOOL
// Pictures for a person to look at (scripts/screenshot.sh editors): the
// dialog as shown, and its whole scrolling column.
TEST_F(ClockItemDialogTest, Screenshots)
{
    // The target folder comes from the environment. It has to exist already, because saving a
    // picture does not create it and the checks below would fail.
    const QString folder = qEnvironmentVariable("VT_SCREENSHOT_DIR");
    // Fills the label, message and details, so the analog picture shows the optional parts of the
    // dialog as well.
    const Json extra = {{"clockLabel", "Boulangerie Martin"}, {"clockMessage", "Bonne journée !"},
                        {"clockDetails", true}, {"clockNumerals", "quarters"}};
    for (const auto& [name, item] : {std::pair<QString, std::optional<PlaylistItem>>{"clock_digital", std::nullopt},
                                     {"clock_analog", stored("analog", "HH:mm", extra)}}) {
        ClockItemDialog* d = open(item);
        // The width is the one the dialog asks for and the height is fixed, so pictures from
        // different runs can be compared.
        d->resize(d->sizeHint().width(), 900);
        // Lets the resize, layout and painting events run before the picture is taken.
        processEventsFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(d->grab().save(folder + "/" + name + ".png"));
        // Grabs the content widget itself, so parts scrolled out of the 900-high dialog are in the
        // picture too.
        EXPECT_TRUE(d->content()->grab().save(folder + "/" + name + "_column.png"));
    }
}
#endif

} // namespace
