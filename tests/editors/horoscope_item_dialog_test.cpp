// The horoscope editor on real widgets (edit only).

#include "editors/horoscope_item_dialog.h"
#include "widgets/module_theme_picker.h"
#include "everyday_dialog_test_support.h"

#include <QFont>
#include <QFontDatabase>
#include <QPushButton>
#include <QRawFont>

#include <algorithm>

namespace {

using namespace everydaytest;

class HoroscopeItemDialogTest : public DialogTest<HoroscopeItemDialog> {};

// The sparkle in front of the note has a font on this machine (an emoji font
// is installed with the other dependencies): it is never drawn as a box.
TEST_F(HoroscopeItemDialogTest, TheSparkleHasAFont)
{
    const QStringList families = QFontDatabase::families();
    const bool drawn = std::any_of(families.cbegin(), families.cend(), [](const QString& family) {
        return QRawFont::fromFont(QFont(family)).supportsCharacter(U'\u2728');
    });
    EXPECT_TRUE(drawn) << "no font of the machine has U+2728";
}

TEST_F(HoroscopeItemDialogTest, AJustAddedHoroscope)
{
    // As the programme editor adds it.
    HoroscopeItemDialog* d = open(PlaylistItem::horoscope({.id = "h-1"}));
    EXPECT_EQ(d->titleLabel()->text(), "Modifier l'horoscope");
    EXPECT_EQ(d->saveButton()->text(), "Enregistrer");
    EXPECT_TRUE(d->saveButton()->isEnabled());
    EXPECT_EQ(d->durationField()->text(), "15");
    EXPECT_TRUE(d->themePicker()->segment("dark")->isChecked());
    EXPECT_TRUE(uitest::showsText(d, "✨ Affiche les 12 signes du zodiaque, mis à jour chaque jour et traduits "
                                     "automatiquement en français — rien d'autre à choisir."));

    QTest::mouseClick(d->themePicker()->segment("light"), Qt::LeftButton);
    std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"h-1","type":"horoscope","durationSec":15,
        "apiKey":"horokey0123456789","theme":"light"})")
                               .dump());

    d = open(*item);
    EXPECT_TRUE(d->themePicker()->segment("light")->isChecked());
    QTest::mouseClick(d->themePicker()->segment("dark"), Qt::LeftButton);
    item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->toJson().contains("theme"));
}

TEST_F(HoroscopeItemDialogTest, DurationRule)
{
    // A stored item without a duration opens on 25.
    const PlaylistItem bare(QStringLiteral("h-2"), PlaylistItemType::horoscope);
    EXPECT_EQ(open(bare)->durationField()->text(), "25");
    checkDurationRule([this] { return open(PlaylistItem::horoscope({.id = "h-1"})); },
                      HoroscopeItemDialog::kDefaultDuration);
}

TEST_F(HoroscopeItemDialogTest, CancelLeavesTheItem)
{
    HoroscopeItemDialog* d = open(PlaylistItem::horoscope({.id = "h-1"}));
    type(d->durationField(), "99");
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(d->savedItem(), std::nullopt);
}

} // namespace
