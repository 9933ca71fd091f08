// The key-figure and menu-of-the-day editors on real widgets: twins that
// differ by their texts, defaults and item kind.

#include "editors/kpi_item_dialog.h"
#include "editors/menu_item_dialog.h"
#include "editors/slide_preview.h"
#include "everyday_dialog_test_support.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

namespace {

using namespace everydaytest;

struct KpiTraits {
    using Dialog = KpiItemDialog;
    static constexpr const char* add = "Ajouter un chiffre-clé";
    static constexpr const char* edit = "Modifier le chiffre-clé";
    static constexpr const char* preview = "Chiffre-clé";
    static constexpr const char* labelField = "Texte affiché en attendant la 1ère valeur (optionnel)";
    static constexpr const char* type = "kpi";
    static constexpr const char* urlKey = "kpiSheetCsvUrl";
    static constexpr const char* labelKey = "kpiLabel";
    static constexpr qint64 duration = 10;
    static constexpr const char* helpStart = "Dans Google Sheets : Fichier → Partager → Publier sur le web → format "
                                             "CSV. Prévoyez deux colonnes \"titre\" et \"valeur\"";
    static PlaylistItem stored()
    {
        return PlaylistItem(PlaylistItem::Fields{.id = "s-1", .type = PlaylistItemType::kpi, .durationSec = 33,
                                                 .bgColor = "#010203", .kpiSheetCsvUrl = "https://s.fr/a",
                                                 .kpiLabel = "Couverts"});
    }
};

struct MenuTraits {
    using Dialog = MenuItemDialog;
    static constexpr const char* add = "Ajouter un menu du jour";
    static constexpr const char* edit = "Modifier le menu du jour";
    static constexpr const char* preview = "Menu du jour";
    static constexpr const char* labelField = "Texte affiché en attendant (optionnel)";
    static constexpr const char* type = "menu";
    static constexpr const char* urlKey = "menuSheetCsvUrl";
    static constexpr const char* labelKey = "menuLabel";
    static constexpr qint64 duration = 15;
    static constexpr const char* helpStart = "Dans Google Sheets : Fichier → Partager → Publier sur le web → format "
                                             "CSV (pas \"Page Web\"). Une colonne \"Jour\" est obligatoire";
    static PlaylistItem stored()
    {
        return PlaylistItem(PlaylistItem::Fields{.id = "s-1", .type = PlaylistItemType::menu, .durationSec = 33,
                                                 .bgColor = "#010203", .menuSheetCsvUrl = "https://s.fr/a",
                                                 .menuLabel = "Couverts"});
    }
};

template<class Traits>
class SheetDialogs : public DialogTest<typename Traits::Dialog> {};

using Kinds = ::testing::Types<KpiTraits, MenuTraits>;
TYPED_TEST_SUITE(SheetDialogs, Kinds);

TYPED_TEST(SheetDialogs, ANewItem)
{
    using T = TypeParam;
    auto* d = this->open(std::nullopt);
    EXPECT_EQ(d->titleLabel()->text(), T::add);
    EXPECT_EQ(d->preview()->text(), T::preview);
    EXPECT_EQ(d->urlField()->toPlainText(), "");
    EXPECT_EQ(d->labelField()->accessibleName(), QString::fromUtf8(T::labelField));
    EXPECT_EQ(d->durationField()->text(), QString::number(T::duration));
    EXPECT_EQ(d->preview()->background(), QColor(Qt::black));
    EXPECT_EQ(d->preview()->textColor(), QColor(Qt::white));
    EXPECT_EQ(d->photoRow()->thumbnail(), nullptr) << "the inline photo row";
    bool help = false;
    for (QLabel* label : d->template findChildren<QLabel*>())
        help = help || label->text().startsWith(QString::fromUtf8(T::helpStart));
    EXPECT_TRUE(help);
    EXPECT_FALSE(d->saveButton()->isEnabled());

    for (const char* refused : {"docs.google.com/x", "HTTPS://docs.google.com/x", "   "}) {
        d->urlField()->setPlainText(QString::fromUtf8(refused));
        EXPECT_FALSE(d->saveButton()->isEnabled()) << refused;
    }
    d->urlField()->setPlainText("  http://exemple.fr/sheet.csv  ");
    EXPECT_TRUE(d->saveButton()->isEnabled());
    type(d->labelField(), "   ");
    const std::optional<PlaylistItem> item = this->submit(d);
    ASSERT_TRUE(item);
    Json expected = {{"id", ""}, {"type", T::type}, {"durationSec", T::duration},
                     {T::urlKey, "http://exemple.fr/sheet.csv"}, {T::labelKey, ""}, {"bgColor", "#000000"},
                     {"textColor", "#FFFFFF"}};
    EXPECT_EQ(wire(*item), expected.dump());
}

TYPED_TEST(SheetDialogs, AnEditedItemComesBack)
{
    using T = TypeParam;
    auto* d = this->open(T::stored());
    EXPECT_EQ(d->titleLabel()->text(), T::edit);
    EXPECT_EQ(d->urlField()->toPlainText(), "https://s.fr/a");
    EXPECT_EQ(d->labelField()->text(), "Couverts");
    EXPECT_EQ(d->durationField()->text(), "33");
    EXPECT_EQ(d->preview()->background(), QColor(1, 2, 3));
    type(d->labelField(), "  Ce soir  ");
    const std::optional<PlaylistItem> item = this->submit(d);
    ASSERT_TRUE(item);
    Json expected = {{"id", "s-1"}, {"type", T::type}, {"durationSec", 33}, {T::urlKey, "https://s.fr/a"},
                     {T::labelKey, "Ce soir"}, {"bgColor", "#010203"}, {"textColor", "#FFFFFF"}};
    EXPECT_EQ(wire(*item), expected.dump());
}

// A line break never reaches a saved address: Enter (or Shift+Enter) inside
// the field is taken out at once, the cursor staying in place; a pasted
// address is joined and trimmed; a stored one is saved on one line.
TYPED_TEST(SheetDialogs, TheAddressStaysOnOneLine)
{
    using T = TypeParam;
    auto* d = this->open(std::nullopt);
    QPlainTextEdit* field = d->urlField();
    field->setFocus();
    QTest::keyClicks(field, "https://s.fr/ab");
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(13);
    field->setTextCursor(cursor);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(field->toPlainText(), "https://s.fr/ab");
    EXPECT_EQ(field->textCursor().position(), 13);
    QTest::keyClicks(field, "x");
    EXPECT_EQ(field->toPlainText(), "https://s.fr/xab");

    struct Case {
        const char* pasted;
        const char* saved;
    };
    const Case cases[] = {
        {" \n https://docs.example/d/1/pub?\r\noutput=csv \n", "https://docs.example/d/1/pub?output=csv"},
        {"https://s.fr/\u2029a\u2028b", "https://s.fr/ab"},
        {"\t https://s.fr/a\t", "https://s.fr/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        d = this->open(std::nullopt);
        d->urlField()->insertPlainText(QString::fromUtf8(c.pasted));
        EXPECT_FALSE(d->urlField()->toPlainText().contains(u'\n'));
        const std::optional<PlaylistItem> item = this->submit(d);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->toJson()[T::urlKey], c.saved);
    }

    PlaylistItem::Fields f = T::stored().fields();
    (T::urlKey == std::string("kpiSheetCsvUrl") ? f.kpiSheetCsvUrl : f.menuSheetCsvUrl) = "https://s.fr/\na ";
    d = this->open(PlaylistItem(f));
    EXPECT_EQ(d->urlField()->toPlainText(), "https://s.fr/a ");
    const std::optional<PlaylistItem> item = this->submit(d);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->toJson()[T::urlKey], "https://s.fr/a");
}

TYPED_TEST(SheetDialogs, DurationRule)
{
    using T = TypeParam;
    this->checkDurationRule(
        [this] {
            auto* d = this->open(std::nullopt);
            d->urlField()->setPlainText("https://s.fr/a");
            return d;
        },
        T::duration);
}

} // namespace
