// The web page editor on real widgets: the address normalisation and its
// note, the touch mode and its duration, the wire form.

#include "editors/html_item_dialog.h"
#include "ui/switch_row.h"
#include "everyday_dialog_test_support.h"

#include <QTest>

namespace {

using namespace everydaytest;

class HtmlItemDialogTest : public DialogTest<HtmlItemDialog> {
protected:
    // Builds a page as it would come back from a programme. The address and id are fixed, while
    // the duration and the touch flag vary; std::nullopt stands for an item that has no touch flag
    // at all.
    static PlaylistItem stored(qint64 duration, std::optional<bool> interactive)
    {
        return PlaylistItem(PlaylistItem::Fields{.id = "web-1",
                                                 .type = PlaylistItemType::html,
                                                 .durationSec = duration,
                                                 .url = "https://exemple.fr",
                                                 .htmlInteractive = interactive});
    }
};

TEST_F(HtmlItemDialogTest, NormalisedAddress)
{
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"exemple.fr", "https://exemple.fr"},
        {"  exemple.fr/page  ", "https://exemple.fr/page"},
        {"http://exemple.fr", "http://exemple.fr"},
        {"https://exemple.fr", "https://exemple.fr"},
        {"HTTP://exemple.fr", "https://HTTP://exemple.fr"},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& [typed, normalised] : cases)
        EXPECT_EQ(HtmlItemDialog::normalizedUrl(QString::fromUtf8(typed)), normalised) << typed;
}

TEST_F(HtmlItemDialogTest, ANewPageAndItsNote)
{
    HtmlItemDialog* d = open(std::nullopt);
    EXPECT_EQ(d->titleLabel()->text(), "Ajouter une page web");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_FALSE(d->openedAsNote()->isVisible());
    EXPECT_EQ(d->durationField()->text(), "15");
    EXPECT_EQ(d->durationLabel()->text(), "Durée (secondes)");
    EXPECT_EQ(d->durationHelp()->text(),
              "Affichée plein écran sur l'écran ; le tactile fonctionne normalement (défilement, boutons, liens) si "
              "l'écran en est équipé, mais l'item change quand même au bout de la durée ci-dessus.");
    EXPECT_FALSE(d->touchSwitch()->isChecked());

    type(d->urlField(), "   ");
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_FALSE(d->openedAsNote()->isVisible()) << "no note for blanks alone";
    type(d->urlField(), "http://exemple.fr");
    EXPECT_TRUE(d->saveButton()->isEnabled());
    EXPECT_FALSE(d->openedAsNote()->isVisible()) << "opened as typed";
    // The note appears here because a prefix had to be added. The typed blanks do not show in it,
    // since it displays the normalised address, the same one that is saved.
    type(d->urlField(), " exemple.fr ");
    EXPECT_TRUE(d->openedAsNote()->isVisible());
    EXPECT_EQ(d->openedAsNote()->text(), "Sera ouvert comme : https://exemple.fr");
    EXPECT_EQ(d->openedAsNote()->accessibleName(), d->openedAsNote()->text());

    const std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    // The texts are compared as dumped, so the order of the keys is checked along with their
    // values.
    EXPECT_EQ(wire(*item),
              Json::parse(R"({"id":"","type":"html","durationSec":15,"url":"https://exemple.fr"})").dump())
        << "no htmlInteractive key without the touch mode";
}

// 16 px between the address (or its note) and the switch, then 8 px between
// the switch, the duration field's label and, under the field, its help.
TEST_F(HtmlItemDialogTest, TheGapsBetweenTheRows)
{
    HtmlItemDialog* d = open(std::nullopt);
    // Positions mean nothing until the window is shown and laid out, hence the wait before the
    // first measurement.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    QTest::qWait(50);
    // Both helpers map to the content widget, so rows with different parents are measured on the
    // same vertical scale.
    const auto top = [d](const QWidget* w) { return w->mapTo(d->content(), QPoint(0, 0)).y(); };
    const auto bottom = [&](const QWidget* w) { return top(w) + w->height(); };
    EXPECT_EQ(top(d->touchSwitch()) - bottom(d->urlField()), 16);
    EXPECT_EQ(top(d->durationLabel()) - bottom(d->touchSwitch()), 8);
    EXPECT_EQ(top(d->durationHelp()) - bottom(d->durationField()), 8);
    type(d->urlField(), "exemple.fr");
    // The note has just become visible and moves the rows below it; the pause lets the layout run
    // before they are measured again.
    QTest::qWait(50);
    ASSERT_TRUE(d->openedAsNote()->isVisible());
    EXPECT_EQ(top(d->touchSwitch()) - bottom(d->openedAsNote()), 16);
}

TEST_F(HtmlItemDialogTest, TouchModeAndItsDuration)
{
    HtmlItemDialog* d = open(std::nullopt);
    type(d->urlField(), "exemple.fr");
    // The field still holds the untouched "15" of a new page, so the switch replaces it with 300.
    // The label, the accessible name and the help change with the mode, because the number now
    // counts seconds without contact.
    QTest::mouseClick(d->touchSwitch(), Qt::LeftButton);
    EXPECT_TRUE(d->isInteractive());
    EXPECT_EQ(d->durationField()->text(), "300");
    EXPECT_EQ(d->durationLabel()->text(), "Recharger après (secondes sans contact)");
    EXPECT_EQ(d->durationField()->accessibleName(), "Recharger après (secondes sans contact)");
    EXPECT_EQ(d->durationHelp()->text(),
              "Tant que quelqu'un touche l'écran, la page reste affichée. Sans aucun contact pendant la durée "
              "ci-dessus (300s = 5 min conseillé), la page est rechargée avant de passer à l'item suivant, pour "
              "repartir propre pour la personne suivante.");
    // Off again: 300 stays.
    d->touchSwitch()->setChecked(false);
    EXPECT_FALSE(d->isInteractive());
    EXPECT_EQ(d->durationField()->text(), "300");
    EXPECT_EQ(d->durationLabel()->text(), "Durée (secondes)");
    // The field holds 300 at this point, which is not "15", so switching on again leaves it alone.
    d->touchSwitch()->setChecked(true);
    std::optional<PlaylistItem> item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(wire(*item), Json::parse(R"({"id":"","type":"html","durationSec":300,"url":"https://exemple.fr",
        "htmlInteractive":true})")
                               .dump());

    // Only exactly "15" becomes 300.
    for (const char* typed : {" 15 ", "20", "015"}) {
        SCOPED_TRACE(typed);
        // The text is typed while the touch mode is off, because the replacement happens at the
        // moment of switching. Outer blanks are ignored, so " 15 " becomes 300, but the rest is
        // compared as text: "015" stays although it is the same number.
        d = open(stored(20, std::nullopt));
        type(d->durationField(), QString::fromUtf8(typed));
        d->touchSwitch()->setChecked(true);
        EXPECT_EQ(d->durationField()->text(), QString::fromUtf8(typed) == " 15 " ? "300" : QString::fromUtf8(typed));
    }

    // A stored touch page opens in the touch mode and keeps its id.
    d = open(stored(120, true));
    EXPECT_EQ(d->titleLabel()->text(), "Modifier la page web");
    EXPECT_TRUE(d->touchSwitch()->isChecked());
    EXPECT_EQ(d->durationLabel()->text(), "Recharger après (secondes sans contact)");
    item = submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "web-1");
    EXPECT_EQ(item->htmlInteractive(), true);
    // Opening in the touch mode keeps the stored 120 and does not put the suggested 300 in its
    // place.
    EXPECT_EQ(item->durationSec(), 120);
}

TEST_F(HtmlItemDialogTest, DurationRule)
{
    // The dialog is passed as a function, so the shared check can open it by itself. The stored 20
    // differs from the 15 of a new page, which keeps a fallback apart from an unchanged value.
    checkDurationRule([this] { return open(stored(20, std::nullopt)); }, HtmlItemDialog::kDefaultDuration);
}

} // namespace
