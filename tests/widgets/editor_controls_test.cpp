#include "support/coro_test_helpers.h"
#include "ui/choice_chip.h"
#include "ui/switch_row.h"
#include "ui/ui_test_helpers.h"
#include "widgets/arrow_badge.h"
#include "widgets/color_picker_field.h"
#include "widgets/dial_numerals_picker.h"
#include "widgets/header_options.h"
#include "widgets/light_dark_picker.h"
#include "widgets/module_theme_picker.h"

#include <QColorDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Json = nlohmann::ordered_json;
using OptText = std::optional<QString>;

OptText text(const char* value)
{
    return value ? OptText(QString::fromUtf8(value)) : std::nullopt;
}

// Runs `choose` on the colour dialog once it is open, then presses `button`.
void answerColorDialog(const QColor& choose, const QString& button)
{
    uitest::whenModal([choose, button](QWidget* dialog) {
        auto* picker = dialog->findChild<QColorDialog*>();
        ASSERT_NE(picker, nullptr);
        picker->setCurrentColor(choose);
        QAbstractButton* b = uitest::buttonWithText(dialog, button);
        ASSERT_NE(b, nullptr);
        b->click();
    });
}

TEST(ColorPickerFieldTest, ShowsTheColourAsSixDigitsAndReportsOnlyAValidatedChoice)
{
    std::optional<QColor> reported;
    int calls = 0;
    ColorPickerField field(QStringLiteral("Fond"), QColor(0x12, 0xab, 0x56, 0x40), [&](const QColor& c) {
        reported = c;
        ++calls;
    });
    field.show();
    EXPECT_EQ(field.label(), QStringLiteral("Fond"));
    EXPECT_EQ(field.hexLabel()->text(), QStringLiteral("#12AB56")) << "the alpha is not part of the text";

    // Cancelling after moving the picker changes nothing and calls nothing.
    answerColorDialog(QColor(0xFF, 0x88, 0x00), QStringLiteral("Annuler"));
    QTest::mouseClick(&field, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    uitest::flushDeletes();
    EXPECT_EQ(calls, 0);

    answerColorDialog(QColor(0xFF, 0x88, 0x00), QStringLiteral("Valider"));
    QTest::mouseClick(&field, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_EQ(reported->rgb(), QColor(0xFF, 0x88, 0x00).rgb());
    EXPECT_EQ(field.hexLabel()->text(), QStringLiteral("#12AB56")) << "the owner sets the colour shown";
    field.setColor(*reported);
    EXPECT_EQ(field.hexLabel()->text(), QStringLiteral("#FF8800"));
}

TEST(ColorPickerFieldTest, TheDialogStartsOnTheColourAndEscapeInsideThePickerCancels)
{
    QWidget window;
    window.show();
    uitest::whenModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choisir une couleur"));
        auto* picker = dialog->findChild<QColorDialog*>();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->currentColor().rgb(), QColor(0x2C, 0x5D, 0x8A).rgb());
        EXPECT_FALSE(picker->testOption(QColorDialog::ShowAlphaChannel));
        // Validating without a change gives the colour it started on.
        uitest::buttonWithText(dialog, QStringLiteral("Valider"))->click();
    });
    const std::optional<QColor> same = runTask(pickColor(&window, QColor(0x2C, 0x5D, 0x8A)));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->rgb(), QColor(0x2C, 0x5D, 0x8A).rgb());

    uitest::whenModal([](QWidget* dialog) {
        auto* picker = dialog->findChild<QColorDialog*>();
        picker->setCurrentColor(Qt::red);
        QTest::keyClick(picker, Qt::Key_Escape);
    });
    EXPECT_EQ(runTask(pickColor(&window, Qt::blue)), std::nullopt);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ModuleThemePickerTest, SelectsTheNormalisedValueAndReportsTheSegmentChosen)
{
    struct Case {
        const char* value;
        const char* normalized;
    };
    const Case cases[] = {{nullptr, "dark"}, {"", "dark"}, {"Light", "dark"},
                          {"dark", "dark"},  {"light", "light"}, {"sepia", "dark"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "none");
        EXPECT_EQ(ModuleThemePicker::normalize(text(c.value)), QString::fromUtf8(c.normalized));
        ModuleThemePicker picker(text(c.value), {});
        const bool light = QString::fromUtf8(c.normalized) == QStringLiteral("light");
        EXPECT_EQ(picker.segment(QStringLiteral("light"))->isChecked(), light);
        EXPECT_EQ(picker.segment(QStringLiteral("dark"))->isChecked(), !light);
    }

    QStringList reported;
    ModuleThemePicker picker(std::nullopt, [&](const QString& v) { reported << v; },
                             QStringLiteral("Le fond suit le thème."));
    picker.show();
    EXPECT_EQ(picker.segment(QStringLiteral("dark"))->text(), QStringLiteral("Sombre"));
    EXPECT_EQ(picker.segment(QStringLiteral("light"))->text(), QStringLiteral("Clair"));
    EXPECT_TRUE(picker.noteLabel()->isVisible());
    EXPECT_EQ(picker.noteLabel()->text(), QStringLiteral("Le fond suit le thème."));
    QTest::mouseClick(picker.segment(QStringLiteral("light")), Qt::LeftButton);
    QTest::mouseClick(picker.segment(QStringLiteral("dark")), Qt::LeftButton);
    EXPECT_EQ(reported, QStringList({"light", "dark"}));
    EXPECT_TRUE(picker.segment(QStringLiteral("dark"))->isChecked()) << "the owner's value stays shown";
    EXPECT_FALSE(picker.segment(QStringLiteral("light"))->isChecked());
    picker.setValue(QStringLiteral("light"));
    EXPECT_TRUE(picker.segment(QStringLiteral("light"))->isChecked());
    EXPECT_FALSE(picker.segment(QStringLiteral("dark"))->isChecked());

    ModuleThemePicker noNote(QStringLiteral("dark"), {});
    noNote.show();
    EXPECT_FALSE(noNote.noteLabel()->isVisible());
}

TEST(LightDarkPickerTest, SelectsAChipOnlyForItsExactValueAndReportsEveryTap)
{
    struct Case {
        const char* value;
        bool light;
        bool dark;
    };
    const Case cases[] = {{nullptr, false, false}, {"light", true, false}, {"dark", false, true},
                          {"Dark", false, false},  {"", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "none");
        LightDarkPicker picker(text(c.value), {});
        EXPECT_EQ(picker.chip(QStringLiteral("light"))->isSelected(), c.light);
        EXPECT_EQ(picker.chip(QStringLiteral("dark"))->isSelected(), c.dark);
    }

    QStringList reported;
    LightDarkPicker picker(QStringLiteral("dark"), [&](const QString& v) { reported << v; });
    picker.show();
    EXPECT_EQ(picker.chip(QStringLiteral("light"))->text(), QStringLiteral("Clair"));
    EXPECT_EQ(picker.chip(QStringLiteral("dark"))->text(), QStringLiteral("Foncé"));
    QTest::mouseClick(picker.chip(QStringLiteral("light")), Qt::LeftButton);
    QTest::mouseClick(picker.chip(QStringLiteral("dark")), Qt::LeftButton);  // already selected: reported too
    EXPECT_EQ(reported, QStringList({"light", "dark"}));
    EXPECT_TRUE(picker.chip(QStringLiteral("dark"))->isSelected());
    EXPECT_FALSE(picker.chip(QStringLiteral("light"))->isSelected());
}

TEST(DialNumeralsPickerTest, NormalisesStoredValuesAndReportsTheChipTapped)
{
    const std::pair<const char*, const char*> normalized[] = {
        {nullptr, "all"},       {"", "all"},    {"ROMAN", "all"},         {"roman", "roman"},
        {"none", "none"},       {"all", "all"}, {"quarters", "quarters"}, {"12 · 3 · 6 · 9", "all"},
    };
    for (const auto& [value, expected] : normalized)
        EXPECT_EQ(normalizeDialNumerals(text(value)), QString::fromUtf8(expected)) << (value ? value : "none");

    QStringList reported;
    DialNumeralsPicker picker(QStringLiteral("quarters"), [&](const QString& v) { reported << v; });
    picker.show();
    QStringList labels;
    for (const DialNumeralChoice& choice : dialNumeralChoices()) {
        ChoiceChip* chip = picker.chip(choice.value);
        ASSERT_NE(chip, nullptr);
        labels << chip->text();
        EXPECT_EQ(chip->isSelected(), choice.value == QStringLiteral("quarters")) << choice.value.toStdString();
        QTest::mouseClick(chip, Qt::LeftButton);
    }
    EXPECT_EQ(labels, QStringList({"Tous", "12 · 3 · 6 · 9", "Romains", "Aucun"}));
    EXPECT_EQ(reported, QStringList({"all", "quarters", "roman", "none"}));

    // A value outside the choices selects no chip.
    picker.setValue(QStringLiteral("ROMAN"));
    for (const DialNumeralChoice& choice : dialNumeralChoices())
        EXPECT_FALSE(picker.chip(choice.value)->isSelected());
}

TEST(HeaderOptionsTest, ShowsTheTwoSwitchesAndReportsEachChange)
{
    QList<std::pair<QString, bool>> reported;
    HeaderOptions options(
        true, false, [&](bool on) { reported.append({"logo", on}); },
        [&](bool on) { reported.append({"clock", on}); });
    options.show();
    EXPECT_EQ(options.logoRow()->title(), QStringLiteral("Logo du programme en haut"));
    EXPECT_EQ(options.logoRow()->subtitle(),
              QStringLiteral("Celui de la « Superposition (logo + horloge) » du programme, qui doit être activée."));
    EXPECT_EQ(options.clockRow()->title(), QStringLiteral("Heure en haut"));
    EXPECT_EQ(options.clockRow()->subtitle(),
              QStringLiteral("Au format de la Superposition du programme (sinon 14:30)."));
    EXPECT_TRUE(options.logo());
    EXPECT_FALSE(options.clock());

    QTest::mouseClick(options.clockRow(), Qt::LeftButton);
    QTest::mouseClick(options.logoRow(), Qt::LeftButton);
    EXPECT_EQ(reported, (QList<std::pair<QString, bool>>{{"clock", true}, {"logo", false}}));

    options.setClock(false);  // the owner's value, not reported back
    EXPECT_FALSE(options.clock());
    EXPECT_EQ(reported.size(), 2);
}

TEST(HeaderFlagsTest, ReadOnlyTheBooleanTrue)
{
    struct Case {
        const char* extra;
        bool clock;
        bool logo;
    };
    const Case cases[] = {
        {R"({})", false, false},
        {R"({"headerClock": true, "headerLogo": true})", true, true},
        {R"({"headerClock": "true", "headerLogo": 1})", false, false},
        {R"({"headerClock": false, "headerLogo": null})", false, false},
        {R"({"headerclock": true, "headerLogo": true})", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        const PlaylistItem item(PlaylistItem::Fields{.id = "a", .extra = Json::parse(c.extra)});
        EXPECT_EQ(headerFlag(item, QStringLiteral("headerClock")), c.clock);
        EXPECT_EQ(headerFlag(item, QStringLiteral("headerLogo")), c.logo);
    }
    EXPECT_FALSE(headerFlag(std::nullopt, QStringLiteral("headerClock")));
}

TEST(HeaderFlagsTest, WriteOnlyTrueAfterTheOtherEntries)
{
    struct Case {
        bool clock;
        bool logo;
        const char* expected;
    };
    const Case cases[] = {
        {false, false, R"({"world":{"zones":2},"theme":"dark"})"},
        {true, true, R"({"world":{"zones":2},"theme":"dark","headerLogo":true,"headerClock":true})"},
        {true, false, R"({"world":{"zones":2},"theme":"dark","headerClock":true})"},
        {false, true, R"({"world":{"zones":2},"theme":"dark","headerLogo":true})"},
    };
    const PlaylistItem item(PlaylistItem::Fields{
        .id = "a",
        .rawType = "world_clock",
        .durationSec = 12,
        .extra = Json::parse(R"({"headerClock":true,"world":{"zones":2},"headerLogo":"yes","theme":"dark"})")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const PlaylistItem changed = withHeaderFlags(item, c.clock, c.logo);
        EXPECT_EQ(changed.extra().dump(), std::string(c.expected));
        EXPECT_EQ(changed.id(), QStringLiteral("a"));
        EXPECT_EQ(changed.durationSec(), 12);
        EXPECT_EQ(headerFlag(changed, QStringLiteral("headerClock")), c.clock);
        EXPECT_EQ(headerFlag(changed, QStringLiteral("headerLogo")), c.logo);
    }
    EXPECT_EQ(item.extra()["headerLogo"], "yes") << "the item itself is unchanged";
}

TEST(ArrowBadgeTest, DrawsTheArrowOfAKnownCodeAndAnEmptyRingOtherwise)
{
    const std::pair<const char*, const char*> icons[] = {
        {"n", "north"}, {"ne", "north_east"}, {"e", "east"},  {"se", "south_east"}, {"s", "south"},
        {"sw", "south_west"}, {"w", "west"},  {"nw", "north_west"}, {"north", nullptr}, {"", nullptr},
        {"N", nullptr}, {nullptr, nullptr},
    };
    for (const auto& [code, icon] : icons) {
        SCOPED_TRACE(code ? code : "none");
        EXPECT_EQ(arrowIcon(text(code)), text(icon));

        ArrowBadge badge(text(code), 32);
        EXPECT_EQ(badge.size(), QSize(32, 32));
        const QImage image = badge.grab().toImage();
        const QColor edge = image.pixelColor(16, 2);  // inside the circle, away from the arrow
        if (icon) {
            EXPECT_EQ(edge.rgb(), QColor::fromRgba(ArrowBadge::kFill).rgb());
            int white = 0;
            for (int y = 8; y < 24; ++y) {
                for (int x = 8; x < 24; ++x)
                    white += image.pixelColor(x, y).rgb() == QColor(Qt::white).rgb();
            }
            EXPECT_GT(white, 10) << "the white arrow";
        } else {
            // The corner, outside the circle, shows the ground the badge stands on.
            const QRgb ground = image.pixel(0, 0);
            EXPECT_EQ(image.pixel(16, 16), ground) << "empty inside";
            EXPECT_EQ(image.pixel(16, 4), ground);
            EXPECT_NE(image.pixel(16, 0), ground) << "the ring";
        }
    }
}

} // namespace
