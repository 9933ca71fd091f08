#include "support/coro_test_helpers.h"
#include "ui/ui_test_helpers.h"
#include "widgets/arrow_picker_dialog.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using OptText = std::optional<QString>;

OptText text(const char* value)
{
    return value ? OptText(QString::fromUtf8(value)) : std::nullopt;
}

class ArrowPickerTest : public ::testing::Test {
protected:
    void SetUp() override { window.show(); }

    // Opens the picker and runs `drive` on its dialog; gives what it returns.
    std::optional<ArrowPick> run(OptText arrow, OptText hint, std::function<void(ArrowPickerDialog*)> drive)
    {
        uitest::whenModal([drive](QWidget* modal) {
            auto* dialog = qobject_cast<ArrowPickerDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            drive(dialog);
        });
        return runTask(showArrowPicker(&window, std::move(arrow), QStringLiteral("Direction de « Salle A »"),
                                       std::move(hint)));
    }

    static void press(ArrowPickerDialog* dialog, const QString& button)
    {
        QAbstractButton* b = uitest::buttonWithText(dialog, button);
        ASSERT_NE(b, nullptr);
        b->click();
    }

    QWidget window;
};

TEST_F(ArrowPickerTest, LaysTheCellsOutAsACompassAndHighlightsTheCurrentCode)
{
    run(QStringLiteral("sw"), std::nullopt, [](ArrowPickerDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Direction de « Salle A »"));
        const char* const rows[3][3] = {{"nw", "n", "ne"}, {"w", nullptr, "e"}, {"sw", "s", "se"}};
        auto* grid = dialog->cell(std::nullopt)->parentWidget()->findChild<QGridLayout*>();
        ASSERT_NE(grid, nullptr);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                const OptText code = text(rows[r][c]);
                SCOPED_TRACE(code.value_or("none").toStdString());
                QAbstractButton* cell = dialog->cell(code);
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(grid->itemAtPosition(r, c)->widget(), cell);
                EXPECT_EQ(cell->size(), QSize(72, 72)) << "64 and a margin of 4";
                EXPECT_EQ(cell->isChecked(), code == QStringLiteral("sw"));
            }
        }
        EXPECT_EQ(dialog->cell(std::nullopt)->text(), QStringLiteral("Aucune"));
        EXPECT_EQ(dialog->hintField()->placeholderText(), QStringLiteral("Ex. Couloir gauche, 1er étage"));
        EXPECT_EQ(dialog->hintField()->accessibleName(), QStringLiteral("Indication (facultatif)"));
        EXPECT_TRUE(dialog->hintField()->text().isEmpty());
        press(dialog, QStringLiteral("Annuler"));
    });
}

TEST_F(ArrowPickerTest, GivesTheSelectedArrowAndTheTrimmedHint)
{
    struct Case {
        const char* name;
        const char* arrow;
        const char* hint;
        std::function<void(ArrowPickerDialog*)> drive;
        std::optional<ArrowPick> expected;
    };
    auto tap = [](const char* code) {
        return [code](ArrowPickerDialog* d) { QTest::mouseClick(d->cell(text(code)), Qt::LeftButton); };
    };
    auto type = [](const char* keys) {
        return [keys](ArrowPickerDialog* d) {
            d->hintField()->clear();
            QTest::keyClicks(d->hintField(), QString::fromUtf8(keys));
        };
    };
    auto then = [](std::function<void(ArrowPickerDialog*)> first, std::function<void(ArrowPickerDialog*)> second) {
        return [first, second](ArrowPickerDialog* d) {
            first(d);
            second(d);
        };
    };
    auto ok = [](ArrowPickerDialog* d) { press(d, QStringLiteral("OK")); };
    const Case cases[] = {
        {"OK at once keeps the code, no hint", "sw", nullptr, ok, ArrowPick{QStringLiteral("sw"), std::nullopt}},
        {"the centre removes the arrow", "ne", "Escalier B", then(tap(nullptr), ok),
         ArrowPick{std::nullopt, QStringLiteral("Escalier B")}},
        {"another cell replaces it", nullptr, nullptr, then(tap("e"), then(tap("nw"), ok)),
         ArrowPick{QStringLiteral("nw"), std::nullopt}},
        {"blanks around the hint are removed", "s", nullptr, then(type("  Couloir droit  "), ok),
         ArrowPick{QStringLiteral("s"), QStringLiteral("Couloir droit")}},
        {"a hint of blanks is none", "w", "Ancien", then(type("    "), ok),
         ArrowPick{QStringLiteral("w"), std::nullopt}},
        {"at most 24 characters can be typed", "n", nullptr, then(type("Salle du conseil, 2e etage a droite"), ok),
         ArrowPick{QStringLiteral("n"), QStringLiteral("Salle du conseil, 2e eta")}},
        {"Enter in the field confirms", "e", nullptr,
         then(type("Accueil"), [](ArrowPickerDialog* d) { QTest::keyClick(d->hintField(), Qt::Key_Return); }),
         ArrowPick{QStringLiteral("e"), QStringLiteral("Accueil")}},
        {"Annuler gives nothing", "sw", "Hall", then(tap("n"), [](ArrowPickerDialog* d) { press(d, "Annuler"); }),
         std::nullopt},
        {"Escape gives nothing", "sw", "Hall",
         then(tap("n"), [](ArrowPickerDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(text(c.arrow), text(c.hint), c.drive), c.expected);
        uitest::flushDeletes();
    }
    EXPECT_EQ(QString(QStringLiteral("Salle du conseil, 2e eta")).size(), ArrowPickerDialog::kHintMaxLength);
}

TEST_F(ArrowPickerTest, ACellTapMovesTheHighlight)
{
    ArrowPickerDialog dialog(&window, QStringLiteral("Direction"), QStringLiteral("nw"), std::nullopt);
    dialog.show();
    QTest::mouseClick(dialog.cell(std::nullopt), Qt::LeftButton);
    EXPECT_EQ(dialog.selectedArrow(), std::nullopt);
    EXPECT_TRUE(dialog.cell(std::nullopt)->isChecked());
    EXPECT_FALSE(dialog.cell(QStringLiteral("nw"))->isChecked());
    QTest::mouseClick(dialog.cell(QStringLiteral("se")), Qt::LeftButton);
    QTest::mouseClick(dialog.cell(QStringLiteral("se")), Qt::LeftButton);  // a second tap keeps it
    EXPECT_EQ(dialog.selectedArrow(), QStringLiteral("se"));
    int checked = 0;
    for (const char* code : {"n", "ne", "e", "se", "s", "sw", "w", "nw"})
        checked += dialog.cell(text(code))->isChecked();
    checked += dialog.cell(std::nullopt)->isChecked();
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(dialog.cell(QStringLiteral("se"))->isChecked());
}

} // namespace
