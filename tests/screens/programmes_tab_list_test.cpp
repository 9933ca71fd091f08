// The programmes tab's list as a screen reader and a keyboard meet it, and as
// a change reaches it: the cards read are those drawn, in their order, after
// scrolling, a duplicate, an import, a rename and a removal; a card kept
// aside for reuse acts on nothing; the keys go from card to card; a change
// takes the programme changed alone into the list.

#include "screens/programmes_tab.h"

#include "screens/playlist_editor_screen.h"
#include "screens/row_list_checks.h"
#include "services/local_store.h"
#include "services/program_transfer.h"
#include "support/coro_test_helpers.h"
#include "support/test_platform.h"
#include "ui/bottom_sheet.h"
#include "ui/card.h"
#include "ui/floating_action_button.h"
#include "ui/icon_button.h"
#include "ui/lazy_row_list.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/ui_test_helpers.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

const QDateTime kMonday(QDate(2026, 3, 2), QTime(9, 15));
constexpr int kProgrammes = 60;

// Programme `p` of the list: "Programme 00" is the oldest; each has a few
// texts, so that its card has a strip.
SavedPlaylist listed(int p)
{
    QList<PlaylistItem> items;
    for (int i = 0; i <= p % 4; ++i)
        items << PlaylistItem::text({.id = QStringLiteral("t%1-%2").arg(p).arg(i), .durationSec = 10,
                                     .text = QStringLiteral("Annonce")});
    return SavedPlaylist({.localId = QStringLiteral("p%1").arg(p),
                          .name = QStringLiteral("Programme %1").arg(p, 2, 10, QLatin1Char('0')),
                          .items = items,
                          .updatedAt = kMonday.addSecs(60 * p)});
}

QList<SavedPlaylist> manyProgrammes(int count = kProgrammes)
{
    QList<SavedPlaylist> list;
    for (int p = 0; p < count; ++p)
        list << listed(p);
    return list;
}

// What the operator sees of the list: the programmes' ids and names in order.
QStringList idsAndNames(const QList<SavedPlaylist>& list)
{
    QStringList out;
    for (const SavedPlaylist& playlist : list)
        out << playlist.localId() + u'|' + playlist.name();
    return out;
}

// The stored programmes in the order a reload lists them: newest first.
QList<SavedPlaylist> storedNewestFirst()
{
    QList<SavedPlaylist> stored = runTask(LocalStore().loadPlaylists());
    std::stable_sort(stored.begin(), stored.end(),
                     [](const SavedPlaylist& a, const SavedPlaylist& b) { return a.updatedAt() > b.updatedAt(); });
    return stored;
}

class ProgrammesListTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        window.reset();
        uitest::flushDeletes();
    }

    void open(const QList<SavedPlaylist>& stored = manyProgrammes())
    {
        runTask(LocalStore().savePlaylists(stored), 60s);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        tab = new ProgrammesTab;
        stack->setRoot(tab);
        window->resize(800, 900);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(waitUntil([&] { return !tab->isLoading(); }, 60s));
        settle();
    }

    ScrollingRowList* area() const { return static_cast<ScrollingRowList*>(tab->listPage()); }
    LazyRowList* column() const { return area()->column(); }

    // Waits until the cards wanted are made.
    void settle() { ASSERT_TRUE(waitUntil([&] { return !area()->isMaking(); })); }

    void scrollTo(int value)
    {
        area()->verticalScrollBar()->setValue(value);
        settle();
    }

    BottomSheet* visibleSheet() const
    {
        for (BottomSheet* sheet : window->findChildren<BottomSheet*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    static MessageDialog* shownDialog()
    {
        auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // Opens the actions of the programme at `row` by its card and chooses `action`.
    void act(int row, const QString& action)
    {
        uitest::when([this] { return visibleSheet() != nullptr; },
                     [this, action] {
                         for (ListRow* line : visibleSheet()->findChildren<ListRow*>())
                             if (line->title() == action) {
                                 QTest::mouseClick(line, Qt::LeftButton);
                                 return;
                             }
                         ADD_FAILURE() << "no action " << action.toStdString();
                     });
        auto* card = qobject_cast<Card*>(area()->showRow(row));
        ASSERT_TRUE(card);
        QTest::mouseClick(card, Qt::LeftButton);
    }

    // Nothing kept out of view acts: every action of every hidden widget of
    // the list pressed, the programmes listed and stored are the same and
    // nothing opened.
    void expectHiddenControlsInert(const char* where)
    {
        SCOPED_TRACE(where);
        const QStringList before = idsAndNames(tab->playlists());
        const int pressed = listcheck::pressHiddenControls(area());
        EXPECT_TRUE(idsAndNames(tab->playlists()) == before);
        EXPECT_TRUE(idsAndNames(storedNewestFirst()) == before);
        EXPECT_FALSE(visibleSheet());
        EXPECT_FALSE(shownDialog());
        EXPECT_EQ(stack->depth(), 1);
        RecordProperty(std::string("hiddenActions_") + where, pressed);
    }

    void expectReadAsDrawn(const char* where)
    {
        settle();
        listcheck::expectReadAsDrawn(column(), area(), where);
    }

    // The names on the cards made, top to bottom, match the programmes at
    // their rows.
    void expectCardsShowTheirProgrammes()
    {
        const QList<int> made = area()->madeRows();
        for (int row : made) {
            auto* card = area()->rowWidget(row);
            EXPECT_EQ(card->accessibleName(), tab->playlists().at(row).name()) << row;
        }
    }

    TestPlatform platform;
    QTemporaryDir files;
    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
    QPointer<ProgrammesTab> tab;
};

TEST_F(ProgrammesListTest, CardsAreReadInTheOrderDrawnAndThoseKeptAsideDoNothing)
{
    open();
    QScrollBar* bar = area()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    expectReadAsDrawn("top");
    // Down and back up, so that cards are kept aside and given to others.
    for (const int value : {bar->maximum() / 3, bar->maximum(), bar->maximum() / 2, bar->maximum() / 3 + 57, 0,
                            bar->maximum() * 2 / 3}) {
        scrollTo(value);
        const std::string where = "scrolled to " + std::to_string(value);
        expectReadAsDrawn(where.c_str());
        expectCardsShowTheirProgrammes();
        expectHiddenControlsInert(where.c_str());
    }

    // A duplicate comes first: the new card is drawn and read first.
    scrollTo(0);
    act(3, QStringLiteral("Dupliquer"));
    ASSERT_TRUE(waitUntil([&] { return tab->playlists().size() == kProgrammes + 1; }));
    EXPECT_EQ(tab->playlists().first().name(), QStringLiteral("Programme 56 (copie)"));
    expectReadAsDrawn("after a duplicate");
    expectCardsShowTheirProgrammes();
    EXPECT_EQ(listcheck::read(column()).rows.value(0), 0);
    expectHiddenControlsInert("after a duplicate");

    // A rename of a card far down takes it to the top.
    scrollTo(bar->maximum() / 2);
    const int renamedRow = area()->madeRows().value(3);
    const QString renamedId = tab->playlists().at(renamedRow).localId();
    uitest::when([] { return shownDialog() != nullptr; },
                 [] {
                     shownDialog()->findChild<QLineEdit*>()->setText(QStringLiteral("Vitrine"));
                     QTest::mouseClick(shownDialog()->button(QStringLiteral("Enregistrer")), Qt::LeftButton);
                 });
    act(renamedRow, QStringLiteral("Renommer"));
    ASSERT_TRUE(waitUntil([&] { return tab->playlists().first().name() == QStringLiteral("Vitrine"); }));
    EXPECT_EQ(tab->playlists().first().localId(), renamedId);
    expectReadAsDrawn("after a rename, scrolled");
    expectCardsShowTheirProgrammes();
    scrollTo(0);
    expectReadAsDrawn("after a rename, at the top");
    expectCardsShowTheirProgrammes();

    // A removal in view.
    const QString removedId = tab->playlists().at(2).localId();
    uitest::when([] { return shownDialog() != nullptr; },
                 [] { QTest::mouseClick(shownDialog()->button(QStringLiteral("Supprimer")), Qt::LeftButton); });
    act(2, QStringLiteral("Supprimer"));
    ASSERT_TRUE(waitUntil([&] { return tab->playlists().size() == kProgrammes; }));
    EXPECT_FALSE(idsAndNames(tab->playlists()).join(u'\n').contains(removedId + u'|'));
    expectReadAsDrawn("after a removal");
    expectCardsShowTheirProgrammes();
    expectHiddenControlsInert("after a removal");
    EXPECT_EQ(idsAndNames(runTask(LocalStore().loadPlaylists())).size(), kProgrammes);
}

TEST_F(ProgrammesListTest, EachChangeTakesItsProgrammeToItsPlaceAsAReloadWould)
{
    open();
    const auto expectAsStored = [&](const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(idsAndNames(tab->playlists()).join(u'\n').toStdString(), idsAndNames(storedNewestFirst()).join(u'\n').toStdString());
        settle();
        expectCardsShowTheirProgrammes();
    };

    // An import comes first.
    const QString file = files.filePath(QStringLiteral("vitrine.vtprog"));
    runTask(ProgramTransfer::prepare(listed(7)).writeTo(file));
    platform.fileSelector().enqueueOpenFile(file);
    QTest::mouseClick(tab->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tab->playlists().size() == kProgrammes + 1; }, 30s));
    EXPECT_EQ(listcheck::read(column()).rows.value(0), 0);
    expectReadAsDrawn("after an import");
    expectAsStored("after an import");

    // The editor saves twice: the card follows each save, and leaving the
    // editor reads nothing again.
    scrollTo(area()->verticalScrollBar()->maximum());
    act(tab->playlists().size() - 1, QStringLiteral("Modifier"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<PlaylistEditorScreen*>(stack->top()) != nullptr; }));
    auto* editor = qobject_cast<PlaylistEditorScreen*>(stack->top());
    EXPECT_EQ(editor->localId(), QStringLiteral("p0"));
    editor->nameField()->setText(QStringLiteral("Hall"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !editor->isSaving() && tab->playlists().first().name() == QStringLiteral("Hall"); }));
    editor->nameField()->setText(QStringLiteral("Hall d'entrée"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !editor->isSaving() && tab->playlists().first().name() == QStringLiteral("Hall d'entrée"); }));
    stack->back();
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 1; }));
    EXPECT_EQ(tab->playlists().size(), kProgrammes + 1);
    expectAsStored("after the editor");
    scrollTo(0);
    expectReadAsDrawn("after the editor");
    EXPECT_EQ(qobject_cast<Card*>(area()->rowWidget(0))->accessibleName(), QStringLiteral("Hall d'entrée"));

    // A new programme saved in the editor is inserted first.
    QTest::mouseClick(tab->newButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<PlaylistEditorScreen*>(stack->top()) != nullptr; }));
    editor = qobject_cast<PlaylistEditorScreen*>(stack->top());
    editor->nameField()->setText(QStringLiteral("Nouveau"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !editor->isSaving() && tab->playlists().size() == kProgrammes + 2; }));
    stack->back();
    ASSERT_TRUE(waitUntil([&] { return stack->depth() == 1; }));
    expectAsStored("after a new programme");
    expectReadAsDrawn("after a new programme");
    EXPECT_EQ(qobject_cast<Card*>(area()->rowWidget(0))->accessibleName(), QStringLiteral("Nouveau"));

    // Removing them all, one by one, ends on the empty page.
    open({listed(1), listed(2)});
    for (int left = 2; left > 0; --left) {
        uitest::when([] { return shownDialog() != nullptr; },
                     [] { QTest::mouseClick(shownDialog()->button(QStringLiteral("Supprimer")), Qt::LeftButton); });
        act(0, QStringLiteral("Supprimer"));
        ASSERT_TRUE(waitUntil([&] { return tab->playlists().size() == left - 1; }));
        expectAsStored("removing");
    }
    EXPECT_EQ(tab->currentBody(), tab->emptyPage());
}

TEST_F(ProgrammesListTest, AProgrammeStoredOrRemovedByAnotherScreenTakesItsPlace)
{
    open();
    // A player's screen records what it sent: the programme moves first.
    const SavedPlaylist sent = tab->playlists().last().copyWith(
        {.name = QStringLiteral("Envoyé au hall"), .updatedAt = QDateTime::currentDateTime().addSecs(60)});
    runTask(LocalStore().upsertPlaylist(sent));
    ASSERT_TRUE(waitUntil([&] { return tab->playlists().first().localId() == sent.localId(); }));
    EXPECT_EQ(tab->playlists().first().name(), QStringLiteral("Envoyé au hall"));
    EXPECT_EQ(idsAndNames(tab->playlists()), idsAndNames(storedNewestFirst()));
    settle();
    expectCardsShowTheirProgrammes();

    // Removed elsewhere: the card goes.
    const QString gone = tab->playlists().at(3).localId();
    runTask(LocalStore().removePlaylist(gone));
    ASSERT_TRUE(waitUntil([&] { return tab->playlists().size() == kProgrammes - 1; }));
    EXPECT_EQ(idsAndNames(tab->playlists()), idsAndNames(storedNewestFirst()));
    settle();
    expectCardsShowTheirProgrammes();
}

TEST_F(ProgrammesListTest, TheMoreButtonNamesItsProgramme)
{
    open({listed(1), listed(2)});
    for (int row = 0; row < 2; ++row) {
        auto* more = area()->rowWidget(row)->findChild<IconButton*>();
        ASSERT_TRUE(more);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(more);
        EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Plus d'actions"));
        EXPECT_EQ(iface->text(QAccessible::Description),
                  QStringLiteral("Programme « ") + tab->playlists().at(row).name() + QStringLiteral(" »"));
    }
}

// From a card (or its "more" button) of row `from`, the key goes to the same
// control of another card, which comes into view.
TEST_F(ProgrammesListTest, TheKeysGoFromCardToCardAndKeepTheFocusedCardInView)
{
    open();
    const int last = kProgrammes - 1;
    const int perView = int(listcheck::rowsInView(column(), area()).size());
    ASSERT_GT(perView, 2);
    for (const bool onMore : {false, true}) {
        for (const listcheck::KeyCase& c : listcheck::keyCases(last, 30, perView, 2)) {
            SCOPED_TRACE(QStringLiteral("%1 from row %2 on the %3")
                             .arg(QKeySequence(c.key).toString())
                             .arg(c.from)
                             .arg(onMore ? "more button" : "card")
                             .toStdString());
            QWidget* card = area()->showRow(c.from);
            ASSERT_TRUE(card);
            QWidget* start = onMore ? static_cast<QWidget*>(card->findChild<IconButton*>()) : card;
            start->setFocus();
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == start; }));
            QTest::keyClick(start, c.key);
            settle();
            const int row = listcheck::focusedRow(column());
            EXPECT_TRUE(c.lands(row)) << "landed on " << row;
            EXPECT_TRUE(listcheck::inView(column(), area(), row))
                << "row " << row << " at " << column()->rowRect(row).top() << "+" << column()->rowRect(row).height()
                << ", view " << listcheck::view(column(), area()).top() << "+" << listcheck::view(column(), area()).height();
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused);
            EXPECT_EQ(qobject_cast<IconButton*>(focused) != nullptr, onMore);
            EXPECT_TRUE(focused->isVisible());
        }
    }
    EXPECT_FALSE(visibleSheet());
}

}  // namespace
