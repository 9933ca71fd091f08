#include "ui/card.h"
#include "ui/chip_group.h"
#include "ui/icon_button.h"
#include "ui/material_icons.h"

#include <QFontDatabase>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

int pixelsOf(const QImage& image, QRgb color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) > 200 && qAbs(qRed(p) - qRed(color)) < 8 && qAbs(qGreen(p) - qGreen(color)) < 8
                && qAbs(qBlue(p) - qBlue(color)) < 8)
                ++count;
        }
    }
    return count;
}

TEST(MaterialIconsTest, NamesMapToTheFontsGlyphs)
{
    EXPECT_EQ(MaterialIcons::glyph("tv"), QString(QChar(0xe333)));
    EXPECT_EQ(MaterialIcons::glyph("playlist_play"), QString(QChar(0xe05f)));
    // Only filled glyphs are installed: an unknown "_outlined" name draws its base glyph,
    EXPECT_EQ(MaterialIcons::glyph("tv_outlined"), MaterialIcons::glyph("tv"));
    // while a name that the font has under that spelling keeps its own glyph.
    EXPECT_EQ(MaterialIcons::glyph("insert_chart_outlined"), QString(QChar(0xe26a)));
    EXPECT_TRUE(MaterialIcons::contains("delete"));
    EXPECT_FALSE(MaterialIcons::contains("no_such_icon"));
    EXPECT_TRUE(QFontDatabase::families().contains(MaterialIcons::font(24).family()));
}

TEST(MaterialIconsTest, PaintsTheGlyphInTheGivenColour)
{
    const QColor red(0xd6, 0x45, 0x45);
    const QImage tv = MaterialIcons::pixmap("tv", red, 48).toImage();
    EXPECT_GT(pixelsOf(tv, red.rgb()), 200);
    EXPECT_EQ(MaterialIcons::pixmap("tv_outlined", red, 48).toImage(), tv);
    EXPECT_NE(MaterialIcons::pixmap("delete", red, 48).toImage(), tv);

    const QIcon icon = MaterialIcons::icon("tv", red);
    EXPECT_GT(pixelsOf(icon.pixmap(32, 32).toImage(), red.rgb()), 50);
}

TEST(IconButtonTest, TooltipIsTheAccessibleName)
{
    IconButton* button = makeIconButton("delete", "Supprimer");
    EXPECT_EQ(button->toolTip(), "Supprimer");
    EXPECT_EQ(button->accessibleName(), "Supprimer");
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    delete button;
}

TEST(ChipGroupTest, MultipleModeLetsEveryChipBeUnselected)
{
    ChipGroup group(ChipGroup::Mode::Multiple);
    group.addChip("Lun", 1, true);
    group.addChip("Mar", 2);
    group.addChip("Mer", 3, true);
    QSignalSpy changed(&group, &ChipGroup::selectionChanged);
    EXPECT_EQ(group.selectedValues(), (QList<QVariant>{1, 3}));

    QTest::mouseClick(group.chip(0), Qt::LeftButton);
    QTest::mouseClick(group.chip(2), Qt::LeftButton);
    EXPECT_TRUE(group.selectedIndexes().isEmpty());
    QTest::mouseClick(group.chip(1), Qt::LeftButton);
    EXPECT_EQ(group.selectedValues(), (QList<QVariant>{2}));
    EXPECT_EQ(changed.count(), 3);
}

TEST(ChipGroupTest, SingleModeKeepsOneChoice)
{
    for (const bool allowNone : {false, true}) {
        SCOPED_TRACE(allowNone);
        ChipGroup group(ChipGroup::Mode::Single);
        group.setAllowNone(allowNone);
        group.addChip("Jamais", 0, true);
        group.addChip("5 min", 5);
        QTest::mouseClick(group.chip(1), Qt::LeftButton);
        EXPECT_EQ(group.selectedIndexes(), QList<int>{1});
        QTest::mouseClick(group.chip(1), Qt::LeftButton);
        EXPECT_EQ(group.selectedIndex(), allowNone ? -1 : 1);
        EXPECT_EQ(group.chip(1)->isChecked(), !allowNone);
    }
}

TEST(CardTest, ClickableCardEmitsClickAndLongPress)
{
    Card card;
    card.resize(200, 80);
    card.setClickable(true);
    card.show();
    QSignalSpy clicked(&card, &Card::clicked);
    QSignalSpy longPressed(&card, &Card::longPressed);

    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    QTest::mousePress(&card, Qt::LeftButton);
    QTest::qWait(650);
    QTest::mouseRelease(&card, Qt::LeftButton);
    EXPECT_EQ(longPressed.count(), 1);
    EXPECT_EQ(clicked.count(), 1) << "a long press is not also a click";

    card.setFocus();
    QTest::keyClick(&card, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 2);

    card.setClickable(false);
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
}

} // namespace
