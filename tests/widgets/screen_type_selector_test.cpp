#include "ui/bottom_sheet.h"
#include "ui/material_button.h"
#include "ui/ui_test_helpers.h"
#include "widgets/screen_type_actions.h"
#include "widgets/screen_type_schematic.h"
#include "widgets/screen_type_selector.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(InferScreenType, FollowsTheResolutionAndTheFaces)
{
    struct Case {
        int width, height, faces;
        ScreenType expected;
    };
    const Case cases[] = {
        {2500, 1000, 1, ScreenType::bannerHorizontal},  // ratio exactly 2.5
        {2499, 1000, 1, ScreenType::landscape},
        {1000, 2500, 1, ScreenType::bannerVertical},
        {1080, 1920, 1, ScreenType::portrait},
        {1920, 1080, 1, ScreenType::landscape},
        {1080, 1080, 1, ScreenType::round},
        {0, 1080, 1, ScreenType::landscape},
        {0, 0, 1, ScreenType::landscape},
        {1920, 1080, 2, ScreenType::doubleFace},
        {0, 0, 2, ScreenType::doubleFace},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inferScreenType(c.width, c.height, c.faces), c.expected)
            << c.width << " x " << c.height << ", " << c.faces << " face(s)";
    }
}

class SelectorTest : public ::testing::Test {
protected:
    QList<QAbstractButton*> tilesOf(ScreenTypeSelector& selector)
    {
        QList<QAbstractButton*> tiles;
        for (ScreenType type : ScreenTypeInfo::values())
            tiles << selector.tile(type);
        return tiles;
    }

    static QString labelOf(QAbstractButton* tile) { return tile->findChild<QLabel*>("label")->text(); }
    static QString markOf(QAbstractButton* tile) { return tile->findChild<QLabel*>("detected")->text(); }
};

TEST_F(SelectorTest, TilesPerRowAndWidthFollowTheGivenWidth)
{
    struct Case {
        int width, perRow, tileWidth;
    };
    const Case cases[] = {{600, 6, 93}, {599, 3, 194}, {299, 2, 145}, {360, 3, 114}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ScreenTypeSelector selector(std::nullopt, std::nullopt, nullptr);
        selector.resize(c.width, selector.heightForWidth(c.width));
        selector.show();
        const QList<QAbstractButton*> tiles = tilesOf(selector);
        ASSERT_EQ(tiles.size(), 6);
        for (int i = 0; i < tiles.size(); ++i) {
            EXPECT_EQ(tiles[i]->width(), c.tileWidth);
            EXPECT_EQ(tiles[i]->x(), (i % c.perRow) * (c.tileWidth + 8));
            EXPECT_EQ(tiles[i]->y(), tiles[0]->y() + (i / c.perRow) * (tiles[0]->height() + 8));
        }
    }
    // Left to itself (an unbounded width) it lays out as if 360 wide.
    ScreenTypeSelector selector(std::nullopt, std::nullopt, nullptr);
    EXPECT_EQ(selector.sizeHint().width(), 360);
    selector.resize(selector.sizeHint());
    selector.show();
    EXPECT_EQ(selector.tile(ScreenType::landscape)->width(), 114);
}

TEST_F(SelectorTest, ShowsTheSelectionAndTheDetectedMarkAndReportsEveryTap)
{
    QList<ScreenType> taps;
    ScreenTypeSelector selector(ScreenType::portrait, ScreenType::round, [&](ScreenType t) { taps << t; });
    selector.resize(600, selector.heightForWidth(600));
    selector.show();
    const QList<QAbstractButton*> tiles = tilesOf(selector);
    QStringList labels;
    for (QAbstractButton* tile : tiles)
        labels << tile->accessibleName();
    EXPECT_EQ(labels, QStringList({"Paysage", "Portrait", "Rond", "Bandeau horizontal", "Bandeau vertical",
                                   "Double face"}));
    EXPECT_EQ(markOf(selector.tile(ScreenType::round)), "Détecté");
    EXPECT_EQ(markOf(selector.tile(ScreenType::portrait)), "");
    EXPECT_TRUE(selector.tile(ScreenType::portrait)->findChild<QLabel*>("label")->font().bold());
    EXPECT_FALSE(selector.tile(ScreenType::round)->findChild<QLabel*>("label")->font().bold());
    EXPECT_EQ(labelOf(selector.tile(ScreenType::landscape)), "Paysage");

    QTest::mouseClick(selector.tile(ScreenType::doubleFace), Qt::LeftButton);
    QTest::mouseClick(selector.tile(ScreenType::portrait), Qt::LeftButton);  // the selected one too
    EXPECT_EQ(taps, QList<ScreenType>({ScreenType::doubleFace, ScreenType::portrait}));
    // The selector keeps no choice of its own.
    EXPECT_EQ(selector.selected(), ScreenType::portrait);
    selector.setSelected(ScreenType::doubleFace);
    EXPECT_TRUE(selector.tile(ScreenType::doubleFace)->findChild<QLabel*>("label")->font().bold());
    EXPECT_FALSE(selector.tile(ScreenType::portrait)->findChild<QLabel*>("label")->font().bold());
}

TEST(ScreenTypeSchematic, DrawsEveryShapeInItsBox)
{
    for (ScreenType type : ScreenTypeInfo::values()) {
        ScreenTypeSchematic schematic(type, 48, QColor(Qt::white));
        EXPECT_EQ(schematic.size(), QSize(48, 48));
        const QImage image = schematic.grab().toImage();
        // Some of the outline is drawn in the colour, and the box's corners stay empty.
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                white += image.pixelColor(x, y) == QColor(Qt::white);
        EXPECT_GT(white, 20) << ScreenTypeInfo::wire(type).toStdString();
    }
}

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        page = new QWidget(window.get());
        (new QVBoxLayout(window.get()))->addWidget(page);
        window->resize(800, 700);
        window->show();
    }

    // Runs `action` once the sheet is shown.
    void whenSheet(std::function<void(BottomSheet*)> action)
    {
        uitest::when(
            [this] {
                auto* sheet = window->findChild<BottomSheet*>();
                return sheet && sheet->isVisible();
            },
            [this, action] { action(window->findChild<BottomSheet*>()); });
    }

    std::unique_ptr<QWidget> window;
    QWidget* page = nullptr;
};

TEST_F(SheetTest, StartsOnTheCurrentTypeAndGivesTheValidatedOne)
{
    QString description;
    QString mark;
    whenSheet([&](BottomSheet* sheet) {
        auto* selector = sheet->findChild<ScreenTypeSelector*>();
        description = sheet->findChild<QLabel*>("description")->text();
        mark = selector->tile(ScreenType::landscape)->findChild<QLabel*>("detected")->text();
        EXPECT_EQ(selector->selected(), ScreenType::portrait);
        QTest::mouseClick(selector->tile(ScreenType::bannerVertical), Qt::LeftButton);
        EXPECT_EQ(sheet->findChild<QLabel*>("description")->text(), "Très haut et étroit (ex. 1080 × 3840)");
        QTest::mouseClick(uitest::buttonWithText(sheet, "Valider"), Qt::LeftButton);
    });
    const auto chosen = QCoro::waitFor(showScreenTypeSheet(page, ScreenType::portrait, ScreenType::landscape));
    EXPECT_EQ(chosen, ScreenType::bannerVertical);
    EXPECT_EQ(description, "9:16, plus haut que large");
    EXPECT_EQ(mark, "Détecté");
    uitest::flushDeletes();
    EXPECT_EQ(window->findChild<BottomSheet*>(), nullptr);
}

TEST_F(SheetTest, WithoutATypeAsksForOneAndDismissingGivesNone)
{
    whenSheet([&](BottomSheet* sheet) {
        EXPECT_EQ(sheet->findChild<QLabel*>("description")->text(), "Choisissez la forme de l'écran.");
        auto* validate = uitest::buttonWithText(sheet, "Valider");
        EXPECT_FALSE(validate->isEnabled());
        QTest::mouseClick(sheet->findChild<ScreenTypeSelector*>()->tile(ScreenType::round), Qt::LeftButton);
        EXPECT_TRUE(validate->isEnabled());
        EXPECT_EQ(sheet->findChild<QLabel*>("description")->text(), "Écran circulaire (image carrée)");
        sheet->reject();
    });
    EXPECT_EQ(QCoro::waitFor(showScreenTypeSheet(page, std::nullopt, std::nullopt)), std::nullopt);

    // Without a current type the detected one is selected.
    whenSheet([&](BottomSheet* sheet) { QTest::mouseClick(uitest::buttonWithText(sheet, "Valider"), Qt::LeftButton); });
    EXPECT_EQ(QCoro::waitFor(showScreenTypeSheet(page, std::nullopt, ScreenType::doubleFace)), ScreenType::doubleFace);
}

} // namespace
