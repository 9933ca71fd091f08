#include "widgets/add_item_sheet.h"

#include "support/coro_test_helpers.h"
#include "ui/bottom_sheet.h"
#include "ui/ui_test_helpers.h"
#include "widgets/icon_badge.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

QStringList titlesOf(const QList<QAbstractButton*>& lines)
{
    QStringList titles;
    for (const QAbstractButton* line : lines)
        titles << line->accessibleName();
    return titles;
}

class AddItemSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
        window->resize(700, 900);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        uitest::flushDeletes();
        AddItemSheet::lastOpenCategory().reset();
    }

    AddItemSheet* make(bool round)
    {
        auto* sheet = new AddItemSheet(round, window.get());
        window->layout()->addWidget(sheet);
        sheets.push_back(sheet);
        return sheet;
    }

    static QStringList search(AddItemSheet* sheet, const QString& text)
    {
        sheet->searchField()->setText(text);
        return titlesOf(sheet->entryLines());
    }

    static void clickCategory(AddItemSheet* sheet, const QString& title)
    {
        for (QAbstractButton* line : sheet->categoryLines()) {
            if (line->accessibleName() == title) {
                QTest::mouseClick(line, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no category " << title.toStdString();
    }

    std::unique_ptr<QWidget> window;
    std::vector<AddItemSheet*> sheets;
};

TEST_F(AddItemSheetTest, CataloguesOfferEachChoiceOnceAndNeverTraffic)
{
    std::set<int> ordinary;
    int ordinaryEntries = 0;
    for (const AddItemCategory& category : AddItemCatalogue::ordinary()) {
        for (const AddItemEntry& entry : category.entries) {
            ordinary.insert(int(entry.choice));
            ++ordinaryEntries;
        }
    }
    EXPECT_EQ(AddItemCatalogue::ordinary().size(), 9);
    EXPECT_EQ(ordinaryEntries, int(ordinary.size()));
    EXPECT_EQ(ordinary.size(), 31u);
    EXPECT_FALSE(ordinary.count(int(AddItemChoice::traffic)));

    const auto& round = AddItemCatalogue::round();
    ASSERT_EQ(round.size(), 2);
    EXPECT_EQ(round.at(0).title, QStringLiteral("Écran rond"));
    EXPECT_EQ(round.at(0).entries.size(), 14);
    EXPECT_EQ(round.at(0).entries.first().title, QStringLiteral("Horloge ronde"));
    QList<AddItemChoice> media;
    for (const AddItemEntry& entry : round.at(1).entries)
        media << entry.choice;
    EXPECT_EQ(media, (QList<AddItemChoice>{AddItemChoice::media, AddItemChoice::unsplash}));

    QStringList marked;
    for (const auto* catalogue : {&AddItemCatalogue::ordinary(), &round})
        for (const AddItemCategory& category : *catalogue)
            for (const AddItemEntry& entry : category.entries)
                if (entry.isNew)
                    marked << entry.title;
    EXPECT_EQ(marked, (QStringList{"Mes publications Facebook / Instagram / TikTok", "Horoscope (rond)",
                                   "Cours des monnaies (rond)"}));
}

TEST_F(AddItemSheetTest, FoldingDropsAccentsAndCase)
{
    EXPECT_EQ(AddItemCatalogue::fold(QStringLiteral("Météo ŒUVRE Çà")), QStringLiteral("meteo ouvre ca"));
    EXPECT_EQ(AddItemCatalogue::fold(QStringLiteral("cœur")), QStringLiteral("cour"));
}

TEST_F(AddItemSheetTest, SearchFindsEntriesByWordsWithoutAccents)
{
    AddItemSheet* sheet = make(false);
    const QList<std::pair<QString, QStringList>> cases{
        {QStringLiteral("meteo"), {"Météo"}},
        {QStringLiteral("  REUNION "), {"Salle de réunion"}},
        {QStringLiteral("Transports"), {"Départs SNCF", "Arrivées SNCF"}},
        {QStringLiteral("zzz"), {}},
    };
    for (const auto& [text, titles] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(search(sheet, text), titles);
        EXPECT_EQ(sheet->noMatchLabel()->isVisibleTo(sheet), titles.isEmpty());
        EXPECT_TRUE(sheet->categoryLines().isEmpty());
        EXPECT_TRUE(sheet->clearAction()->isVisible());
    }
    // A matching entry keeps its own category's colour, not indented.
    search(sheet, QStringLiteral("meteo"));
    EXPECT_EQ(sheet->entryLines().first()->findChild<IconBadge*>()->color(), QColor(0xFFF29D38));

    // Blanks only show the catalogue again.
    EXPECT_EQ(search(sheet, QStringLiteral("   ")), QStringList());
    EXPECT_EQ(sheet->categoryLines().size(), 9);
    EXPECT_FALSE(sheet->clearAction()->isVisible());
    EXPECT_FALSE(sheet->noMatchLabel()->isVisibleTo(sheet));
    sheet->searchField()->setText(QStringLiteral("horloge"));
    sheet->clearAction()->trigger();
    EXPECT_EQ(sheet->searchField()->text(), QString());
}

TEST_F(AddItemSheetTest, ARoundSheetFindsOnlyRoundModulesAndMedia)
{
    AddItemSheet* sheet = make(true);
    EXPECT_EQ(search(sheet, QStringLiteral("horloge")), (QStringList{"Horloge ronde", "Horloge mondiale ronde"}));
    EXPECT_EQ(search(sheet, QStringLiteral("photo")), (QStringList{"Photos et vidéos", "Photo Unsplash"}));
    EXPECT_EQ(search(sheet, QStringLiteral("canva")), QStringList());
}

TEST_F(AddItemSheetTest, OneCategoryIsOpenAndAnOrdinarySheetRemembersIt)
{
    AddItemSheet* first = make(false);
    EXPECT_FALSE(first->openCategory());
    EXPECT_TRUE(first->entryLines().isEmpty());
    const QStringList categories = titlesOf(first->categoryLines());
    EXPECT_EQ(categories.first(), QStringLiteral("Photos et vidéos"));
    EXPECT_EQ(categories.last(), QStringLiteral("Funéraire"));

    clickCategory(first, QStringLiteral("Infos pratiques"));
    EXPECT_EQ(first->openCategory(), QStringLiteral("info"));
    EXPECT_EQ(titlesOf(first->entryLines()).first(), QStringLiteral("Horloge"));
    EXPECT_EQ(first->entryLines().size(), 7);
    clickCategory(first, QStringLiteral("Transports"));
    EXPECT_EQ(titlesOf(first->entryLines()), (QStringList{"Départs SNCF", "Arrivées SNCF"}));
    clickCategory(first, QStringLiteral("Infos pratiques"));
    EXPECT_EQ(AddItemSheet::lastOpenCategory(), QStringLiteral("info"));

    // A later ordinary sheet opens with it; a round one with its own, and
    // what it opens is not remembered.
    EXPECT_EQ(make(false)->openCategory(), QStringLiteral("info"));
    AddItemSheet* round = make(true);
    EXPECT_EQ(round->openCategory(), QStringLiteral("round"));
    EXPECT_EQ(round->entryLines().size(), 14);
    clickCategory(round, QStringLiteral("Photos et vidéos"));
    EXPECT_EQ(AddItemSheet::lastOpenCategory(), QStringLiteral("info"));
    clickCategory(first, QStringLiteral("Infos pratiques"));
    EXPECT_FALSE(AddItemSheet::lastOpenCategory());
}

TEST_F(AddItemSheetTest, ChoosingAnEntryClosesTheSheetWithItsChoice)
{
    const QList<std::pair<bool, std::optional<AddItemChoice>>> cases{
        {true, AddItemChoice::roundFinance},
        {false, std::nullopt},
    };
    for (const auto& [choose, expected] : cases) {
        uitest::when(
            [this] {
                for (BottomSheet* s : window->findChildren<BottomSheet*>())
                    if (s->isVisible())
                        return true;
                return false;
            },
            [this, choose = choose] {
                BottomSheet* bottom = nullptr;
                for (BottomSheet* s : window->findChildren<BottomSheet*>())
                    if (s->isVisible())
                        bottom = s;
                auto* sheet = bottom->findChild<AddItemSheet*>();
                if (!choose) {
                    bottom->reject();
                    return;
                }
                for (QAbstractButton* line : sheet->entryLines())
                    if (line->accessibleName() == QStringLiteral("Cours des monnaies (rond)"))
                        QTest::mouseClick(line, Qt::LeftButton);
            });
        EXPECT_EQ(runTask(showAddItemSheet(window.get(), true)), expected);
        uitest::flushDeletes();
    }
}

TEST_F(AddItemSheetTest, NewEntriesCarryTheNewLabel)
{
    AddItemSheet* sheet = make(false);
    search(sheet, QStringLiteral("publications"));
    ASSERT_EQ(sheet->entryLines().size(), 1);
    auto* label = sheet->entryLines().first()->findChild<QLabel*>(QStringLiteral("newLabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("nouveau"));
    search(sheet, QStringLiteral("Bourse"));
    for (QAbstractButton* line : sheet->entryLines())
        EXPECT_FALSE(line->findChild<QLabel*>(QStringLiteral("newLabel"))) << line->accessibleName().toStdString();
}

}  // namespace
