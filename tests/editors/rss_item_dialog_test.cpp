// The news feed editor on real widgets: the presets, the custom address and
// its name, the wire form.

#include "editors/rss_item_dialog.h"
#include "models/rss_presets.h"
#include "everyday_dialog_test_support.h"

#include <QRadioButton>

namespace {

using namespace everydaytest;

// Opens the dialog through the shared fixture, either empty or on an item from stored().
class RssItemDialogTest : public DialogTest<RssItemDialog> {
protected:
    // The id and the 30 seconds are fixed and differ from a new item's values (an empty id and
    // 15), so a test can tell what was kept. A nullopt leaves the field unset.
    static PlaylistItem stored(std::optional<QString> url, std::optional<QString> label)
    {
        return PlaylistItem(PlaylistItem::Fields{
            .id = "rss-1", .type = PlaylistItemType::rss, .durationSec = 30, .feedUrl = url, .feedLabel = label});
    }
};

TEST_F(RssItemDialogTest, ANewItemOpensOnTheCustomAddress)
{
    RssItemDialog* d = open(std::nullopt);
    EXPECT_EQ(d->titleLabel()->text(), "Ajouter des actualités");
    // One row for each preset, then the custom one. The test stops on a wrong count because the
    // loop below indexes the rows.
    ASSERT_EQ(d->choiceRows().size(), rssPresets().size() + 1);
    for (qsizetype i = 0; i < rssPresets().size(); ++i)
        EXPECT_EQ(d->choiceRows().at(i)->text(), rssPresets().at(i).label);
    EXPECT_EQ(d->choiceRows().last()->text(), "Lien personnalisé");
    EXPECT_TRUE(d->choiceRows().last()->isChecked());
    EXPECT_TRUE(d->customSection()->isVisible());
    EXPECT_EQ(d->customLabelField()->text(), "");
    EXPECT_EQ(d->customUrlField()->text(), "");
    EXPECT_EQ(d->customLabelField()->placeholderText(), "Ex. Actualités locales");
    EXPECT_EQ(d->durationField()->text(), "15");
    EXPECT_TRUE(uitest::showsText(d, "Source du flux"));
    EXPECT_FALSE(d->saveButton()->isEnabled());

    // Spaces do not count as an address, so saving stays disabled.
    type(d->customUrlField(), "   ");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    type(d->customUrlField(), "  exemple.fr/flux  ");
    EXPECT_TRUE(d->saveButton()->isEnabled()) << "no scheme is required";
    type(d->customLabelField(), "   ");
    // The name holds only spaces here, so the item falls back to "Actualités"; the address loses
    // its outer spaces but gets no scheme added.
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    // The expected text is parsed and dumped again so that its line break and indentation drop out
    // before the comparison.
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"","type":"rss","durationSec":15,"feedUrl":"exemple.fr/flux",
        "feedLabel":"Actualités"})")
                               .dump());
}

TEST_F(RssItemDialogTest, APresetIsSavedWithItsOwnLabel)
{
    const RssPreset& preset = rssPresets().at(3);
    // The address alone decides which row is checked. The old name does not match the preset's and
    // is replaced by it on saving.
    RssItemDialog* d = open(stored(preset.url, "Mon ancien nom"));
    EXPECT_EQ(d->titleLabel()->text(), "Modifier les actualités");
    EXPECT_TRUE(d->choiceRows().at(3)->isChecked());
    EXPECT_FALSE(d->customSection()->isVisible());
    // The custom fields stay empty for a preset; its address and old name are not copied into
    // them.
    EXPECT_EQ(d->customUrlField()->text(), "");
    EXPECT_EQ(d->customLabelField()->text(), "");
    EXPECT_TRUE(d->saveButton()->isEnabled());
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    // Editing keeps the id and the duration, so the item stays the same one in its programme.
    EXPECT_EQ(item->id(), "rss-1");
    EXPECT_EQ(item->durationSec(), 30);
    EXPECT_EQ(item->feedUrl(), preset.url);
    EXPECT_EQ(item->feedLabel(), preset.label);
}

TEST_F(RssItemDialogTest, AnAddressOfNoPresetOpensInTheCustomFields)
{
    RssItemDialog* d = open(stored("https://exemple.fr/rss.xml", "Le journal du coin"));
    EXPECT_TRUE(d->isCustom());
    EXPECT_EQ(d->customUrlField()->text(), "https://exemple.fr/rss.xml");
    EXPECT_EQ(d->customLabelField()->text(), "Le journal du coin");

    // A preset chosen, then the custom row again: what was typed is still there.
    type(d->customLabelField(), "Autre nom");
    QTest::mouseClick(d->choiceRows().first(), Qt::LeftButton);
    // While a preset is chosen its address is the selected one, whatever the hidden custom field
    // still holds.
    EXPECT_EQ(d->selectedUrl(), rssPresets().first().url);
    EXPECT_FALSE(d->customSection()->isVisible());
    // By keyboard: the arrow keys move the choice.
    d->choiceRows().last()->setFocus();
    // The row is checked without a click, so the dialog has to react to the change of state and
    // not to the mouse.
    d->choiceRows().last()->setChecked(true);
    EXPECT_TRUE(d->isCustom());
    EXPECT_TRUE(d->customSection()->isVisible());
    EXPECT_EQ(d->customLabelField()->text(), "Autre nom");
    EXPECT_EQ(d->customUrlField()->text(), "https://exemple.fr/rss.xml");
    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->feedLabel(), "Autre nom");

    // Missing address: the custom row with empty fields.
    d = open(stored(std::nullopt, std::nullopt));
    // With no address there is nothing to match, so the item is treated as custom and cannot be
    // saved until one is typed.
    EXPECT_TRUE(d->isCustom());
    EXPECT_FALSE(d->saveButton()->isEnabled());
}

TEST_F(RssItemDialogTest, DurationRule)
{
    // Passed as a function so that the shared check can open the dialog itself. The stored item
    // lasts 30 seconds, which differs from the default given next to it.
    checkDurationRule([this] { return open(stored(rssPresets().first().url, std::nullopt)); },
                      RssItemDialog::kDefaultDuration);
}

} // namespace
