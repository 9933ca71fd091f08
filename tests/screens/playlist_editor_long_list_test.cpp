// The programme editor on a long programme: only the rows in view have tiles,
// the tiles made as rows come into view work like the others (by pointer,
// keyboard and accessible action), a change touches the tiles it concerns,
// and what is saved is the programme as it was given, key for key.

#include "screens/playlist_editor_fixture.h"

#include "screens/row_list_checks.h"
#include "support/accessibility_probe.h"
#include "ui/icon_button.h"
#include "widgets/duration_field.h"
#include "widgets/photo_batch_tile.h"
#include "widgets/playlist_item_tile.h"

#include <QAbstractItemView>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollBar>

#include <optional>

using namespace editortest;

namespace {

constexpr int kItems = 300;

// Item `i` of the long programme: every tenth a text, then videos with and
// without a duration, a weather module, a round module, photos; items 150 to
// 152 are a batch.
PlaylistItem longItem(int i)
{
    const QString id = QStringLiteral("i%1").arg(i);
    if (i >= 150 && i <= 152)
        return photo(id, QStringLiteral("lot"));
    switch (i % 10) {
    case 0:
        return textItem(id, 7 + i % 3);
    case 3:
        return video(id, i % 20 == 3 ? std::optional<qint64>(12) : std::nullopt);
    case 5:
        return PlaylistItem::weather({.id = id, .durationSec = 15, .city = QStringLiteral("Nîmes")})
            .copyWith({.transition = QStringLiteral("slide_left")});
    case 7:
        return roundItem(Json::parse(R"({"top": "Scannez", "url": "https://example.org"})"), 15, id,
                         QStringLiteral("round_qr"));
    default:
        return PlaylistItem::image({.id = id, .durationSec = 5 + i % 4,
                                    .localFilePath = QStringLiteral("/tmp/") + id + QStringLiteral(".jpg")})
            .copyWith({.fit = i % 2 ? QStringLiteral("contain") : QStringLiteral("cover"),
                       .transition = QStringLiteral("zoom_old")});
    }
}

QList<PlaylistItem> longItems()
{
    QList<PlaylistItem> items;
    for (int i = 0; i < kItems; ++i)
        items << longItem(i);
    return items;
}

// Each item's stored form and wire form, key for key.
QStringList forms(const QList<PlaylistItem>& items)
{
    QStringList dumps;
    for (const PlaylistItem& item : items)
        dumps << QString::fromStdString(item.toLocalJson().dump()) + u'\n' + QString::fromStdString(item.toJson().dump());
    return dumps;
}

class LongListTest : public EditorFixture {
protected:
    // Opens the editor without making every row, as the application does.
    void openLong(const QList<PlaylistItem>& items = longItems())
    {
        editor = new PlaylistEditorScreen(programme(items), std::nullopt);
        stack->push(editor);
        ASSERT_TRUE(waitUntil([&] { return !editor->listView()->isMaking(); }));
    }

    // The row showing item `index`, brought into view.
    PlaylistEditorScreen::RowView rowOf(int index)
    {
        const auto rows = PlaylistEditorScreen::buildRows(editor->items());
        for (int r = 0; r < rows.size(); ++r) {
            if (index >= rows.at(r).start && index < rows.at(r).start + rows.at(r).count) {
                // Rows are made a few per turn of the event loop: wait until
                // this one is made and the list has settled.
                std::optional<PlaylistEditorScreen::RowView> shown;
                waitUntil([&] {
                    QWidget* widget = editor->listView()->showRow(r);
                    shown.reset();
                    for (const auto& view : editor->rowViews())
                        if (widget && view.widget == widget)
                            shown = view;
                    return shown && !editor->listView()->isMaking();
                });
                if (shown)
                    return *shown;
            }
        }
        ADD_FAILURE() << "no row for item " << index;
        return {};
    }

    // The tile of item `index` (a single row's).
    PlaylistItemTile* tileOf(int index)
    {
        PlaylistItemTile* tile = rowOf(index).itemTile;
        EXPECT_TRUE(tile);
        if (tile)
            EXPECT_EQ(tile->index(), index);
        return tile;
    }

    qsizetype tilesMade() const { return editor->listView()->findChildren<PlaylistItemTile*>().size(); }
    void save()
    {
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !editor->isSaving() && !storedPlaylists().isEmpty(); }));
    }
};

TEST_F(LongListTest, OnlyTheRowsInViewHaveTilesAndWhatIsSavedIsWhatWasGiven)
{
    const QList<PlaylistItem> given = longItems();
    openLong(given);
    const auto first = editor->rowViews();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.first().itemTile->item().id(), QStringLiteral("i0"));
    EXPECT_LT(first.size(), 40);
    EXPECT_LT(tilesMade(), 40);

    // Scrolled to the end: the last rows are made, those far above are gone.
    QScrollBar* bar = editor->listView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] {
        const auto views = editor->rowViews();
        return !views.isEmpty() && views.last().itemTile && views.last().itemTile->item().id() == QStringLiteral("i299")
            && !editor->listView()->isMaking();
    }));
    uitest::flushDeletes();
    EXPECT_LT(tilesMade(), 40);
    EXPECT_GT(editor->listView()->madeRows().first(), 200);
    // No row is ever under the add button: the list ends above it.
    const QWidget* shown = editor->listView()->viewport();
    const QRect listRect(shown->mapTo(editor, QPoint(0, 0)), shown->size());
    const QRect addRect(editor->addButton()->mapTo(editor, QPoint(0, 0)), editor->addButton()->size());
    EXPECT_FALSE(listRect.intersects(addRect));
    EXPECT_GT(listRect.height(), 200);

    // Opened, scrolled, its batch unfolded and folded, saved: nothing changed.
    QTest::mouseClick(rowOf(150).batchTile->toggleButton(), Qt::LeftButton);
    QTest::mouseClick(rowOf(150).batchTile->toggleButton(), Qt::LeftButton);
    save();
    EXPECT_EQ(forms(storedPlaylists().first().items()), forms(given));
}

TEST_F(LongListTest, AChangeTouchesTheTilesItConcernsAndKeepsTheOthers)
{
    openLong();
    PlaylistItemTile* far = tileOf(240);
    ASSERT_TRUE(far);
    const auto before = editor->rowViews();
    // A deletion keeps every other tile made, and each shows its item at its
    // new place (pressed without the focus, which would keep the deleted
    // row's widget for the row now at its place).
    far->deleteButton()->click();
    EXPECT_EQ(editor->items().size(), kItems - 1);
    const auto after = editor->rowViews();
    for (const auto& view : after) {
        if (view.itemTile)
            EXPECT_EQ(view.itemTile->item().id(), editor->items().at(view.itemTile->index()).id());
    }
    for (const auto& view : before) {
        if (view.itemTile && view.itemTile != far)
            EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const auto& a) { return a.itemTile == view.itemTile; }));
    }
    // A move: the tile follows its item, and its arrows their row.
    PlaylistItemTile* moved = tileOf(1);
    ASSERT_TRUE(moved);
    QTest::mouseClick(rowOf(1).down, Qt::LeftButton);
    EXPECT_EQ(editor->items().at(2).id(), QStringLiteral("i1"));
    EXPECT_EQ(tileOf(2), moved);
    EXPECT_TRUE(rowOf(2).up->isEnabled());
    QTest::mouseClick(rowOf(2).up, Qt::LeftButton);
    EXPECT_EQ(editor->items().at(1).id(), QStringLiteral("i1"));
}

TEST_F(LongListTest, TheRowAtTheTopOfTheViewStaysPutWhenARowAboveItGoes)
{
    openLong();
    rowOf(120);
    ASSERT_TRUE(waitUntil([&] { return !editor->listView()->isMaking(); }));
    QScrollBar* bar = editor->listView()->verticalScrollBar();
    const int value = bar->value();
    ASSERT_GT(value, 0);
    QWidget* shownFirst = nullptr;
    PlaylistItemTile* above = nullptr;
    for (const auto& view : editor->rowViews()) {
        const QRect at = view.widget->geometry();
        if (at.top() <= value && at.bottom() >= value)
            shownFirst = view.widget;
        else if (at.bottom() < value && view.itemTile)
            above = view.itemTile;
    }
    ASSERT_TRUE(shownFirst && above);
    const int offset = value - shownFirst->y();
    // Followed by its item: the widget that showed it may show another row
    // once the row above goes (the focused row's widget stays where it is).
    const int firstRow = editor->listView()->column()->rowOfWidget(shownFirst);
    const QString firstItem = editor->items().at(PlaylistEditorScreen::buildRows(editor->items()).at(firstRow).start).id();
    const QString gone = above->item().id();
    // Pressed without taking the focus (a focused row is kept in view).
    above->deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !editor->listView()->isMaking(); }));
    EXPECT_FALSE(idsOf(editor->items()).contains(gone));
    const auto rows = PlaylistEditorScreen::buildRows(editor->items());
    int nowRow = -1;
    for (int r = 0; r < rows.size(); ++r)
        if (editor->items().at(rows.at(r).start).id() == firstItem)
            nowRow = r;
    ASSERT_GE(nowRow, 0);
    EXPECT_EQ(bar->value() - editor->listView()->column()->rowRect(nowRow).top(), offset);
}

// One control of a tile made as its row came into view, and what it does.
struct ControlCase {
    QString name;  // its accessible name
    int item;      // the item whose row holds it
    std::function<QWidget*(const PlaylistEditorScreen::RowView&)> control;
    std::function<bool(PlaylistEditorScreen*)> done;
    bool unfoldFirst = false;  // a video tile's rows show once it is unfolded
};

enum class Way { pointer, keyboard, accessible };

const char* wayName(Way way)
{
    return way == Way::pointer ? "pointer" : way == Way::keyboard ? "keyboard" : "accessible action";
}

PlaylistItemTile* shownTile(PlaylistEditorScreen* editor, const QString& id)
{
    for (const auto& view : editor->rowViews())
        if (view.itemTile && view.itemTile->item().id() == id)
            return view.itemTile;
    return nullptr;
}

TEST_F(LongListTest, EveryTileControlWorksByPointerKeyboardAndAccessibleAction)
{
    using View = PlaylistEditorScreen::RowView;
    const auto at = [](PlaylistEditorScreen* e, int i) { return e->items().at(i); };
    ItemEditorTable::setOpenerForTesting(
        ItemEditor::text, [](QWidget*, std::optional<PlaylistItem> initial, QString) -> QCoro::Task<std::optional<PlaylistItem>> {
            co_return initial->copyWith({.durationSec = 42});
        });
    const QList<ControlCase> cases{
        {QStringLiteral("Modifier"), 200, [](const View& v) { return v.itemTile->editButton(); },
         [at](auto* e) { return at(e, 200).durationSec() == 42; }},
        {QStringLiteral("Supprimer"), 201, [](const View& v) { return v.itemTile->deleteButton(); },
         [at](auto* e) { return e->items().size() == kItems - 1 && at(e, 201).id() == QStringLiteral("i202"); }},
        {QStringLiteral("Conserver les proportions (pas de zoom/recadrage)"), 202,
         [](const View& v) { return v.itemTile->keepAspectBox(); },
         [at](auto* e) { return at(e, 202).fit() == QStringLiteral("contain"); }},
        {QStringLiteral("Monter d’un cran"), 204, [](const View& v) { return v.up; },
         [at](auto* e) { return at(e, 203).id() == QStringLiteral("i204"); }},
        {QStringLiteral("Descendre d’un cran"), 204, [](const View& v) { return v.down; },
         [at](auto* e) { return at(e, 205).id() == QStringLiteral("i204"); }},
        {QStringLiteral("Déplier les réglages"), 213, [](const View& v) { return v.itemTile->foldButton(); },
         [](auto* e) { return shownTile(e, QStringLiteral("i213")) && shownTile(e, QStringLiteral("i213"))->isUnfolded(); }},
        {QStringLiteral("Rogner la durée"), 213, [](const View& v) { return v.itemTile->trimBox(); },
         [at](auto* e) { return at(e, 213).durationSec() == 10 && e->trimVideo().value(QStringLiteral("i213")); }, true},
        {QStringLiteral("Déplier le lot"), 150, [](const View& v) { return v.batchTile->toggleButton(); },
         [](auto* e) { return e->expandedBatches().contains(QStringLiteral("lot")); }},
        {QStringLiteral("Supprimer tout le lot"), 150, [](const View& v) { return v.batchTile->deleteButton(); },
         [at](auto* e) { return e->items().size() == kItems - 3 && at(e, 150).id() == QStringLiteral("i153"); }},
    };
    for (const ControlCase& c : cases) {
        for (const Way way : {Way::pointer, Way::keyboard, Way::accessible}) {
            SCOPED_TRACE(c.name.toStdString() + " by " + wayName(way));
            openLong();
            if (c.unfoldFirst) {
                QTest::mouseClick(rowOf(c.item).itemTile->foldButton(), Qt::LeftButton);
                EXPECT_TRUE(waitUntil([&] {
                    PlaylistItemTile* tile = shownTile(editor, longItem(c.item).id());
                    return tile && tile->isUnfolded();
                }));
            }
            const View view = rowOf(c.item);
            ASSERT_TRUE(view.widget);
            QWidget* control = c.control(view);
            ASSERT_TRUE(control);
            ASSERT_TRUE(control->isVisible());
            EXPECT_EQ(a11y::of(control)->text(QAccessible::Name), c.name);
            const bool checkable = qobject_cast<QCheckBox*>(control) != nullptr;
            switch (way) {
            case Way::pointer:
                QTest::mouseClick(control, Qt::LeftButton, {}, checkable ? QPoint(8, control->height() / 2) : QPoint());
                break;
            case Way::keyboard:
                control->setFocus();
                QTest::keyClick(control, Qt::Key_Space);
                break;
            case Way::accessible:
                EXPECT_TRUE(a11y::doAction(control, checkable ? QAccessibleActionInterface::toggleAction()
                                                              : QAccessibleActionInterface::pressAction()));
                break;
            }
            EXPECT_TRUE(waitUntil([&] { return c.done(editor); }));
            EXPECT_LT(tilesMade(), 60);
            stack->popPage(editor);
            uitest::flushDeletes();
        }
    }
}

TEST_F(LongListTest, TheDurationFieldAndTheEffectOfATileMadeLateChangeTheirItem)
{
    openLong();
    // Typed: only a whole number above 0 is taken.
    DurationField* field = tileOf(206)->durationField();
    ASSERT_TRUE(field);
    EXPECT_EQ(a11y::of(field)->text(QAccessible::Name).isEmpty(), false);
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("23"));
    EXPECT_EQ(editor->items().at(206).durationSec(), 23);
    EXPECT_TRUE(field->hasFocus());

    // The effect, sized to its longest label rather than the card: by keyboard
    // and by pointer in its list.
    QComboBox* effect = tileOf(208)->transitionBox();
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->accessibleName(), QStringLiteral("Effet"));
    EXPECT_EQ(effect->currentText(), QStringLiteral("Immobile"));  // "zoom_old" is not listed
    EXPECT_LT(effect->width(), tileOf(208)->width() / 2);
    effect->setFocus();
    QTest::keyClick(effect, Qt::Key_Down);
    EXPECT_EQ(editor->items().at(208).transition(), QStringLiteral("fade"));
    effect = tileOf(208)->transitionBox();
    QTest::mouseClick(effect, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return effect->view()->isVisible(); }));
    processEventsFor(500ms);  // a release at once after opening is not a choice
    effect->view()->scrollToBottom();
    const QRect line = effect->view()->visualRect(effect->model()->index(9, 0));
    QTest::mouseClick(effect->view()->viewport(), Qt::LeftButton, {}, line.center());
    ASSERT_TRUE(waitUntil([&] { return editor->items().at(208).transition() == QStringLiteral("random"); }));
    EXPECT_EQ(editor->items().at(207).transition(), longItem(207).transition());
}

// ---- Read and driven as drawn ------------------------------------------------

class LongListReadingTest : public LongListTest {
protected:
    ScrollingRowList* area() const { return editor->listView(); }
    LazyRowList* column() const { return area()->column(); }
    void settle() { ASSERT_TRUE(waitUntil([&] { return !area()->isMaking(); })); }
    void scrollTo(int value)
    {
        area()->verticalScrollBar()->setValue(value);
        settle();
    }

    void expectReadAsDrawn(const char* where)
    {
        settle();
        listcheck::expectReadAsDrawn(column(), area(), where);
    }

    // Every action of every hidden widget of the list pressed: the items,
    // their settings and the open batches are the same, and nothing opened.
    void expectHiddenControlsInert(const char* where)
    {
        SCOPED_TRACE(where);
        const QStringList items = forms(editor->items());
        const auto trims = editor->trimVideo();
        const auto open = editor->expandedBatches();
        const int pressed = listcheck::pressHiddenControls(area());
        EXPECT_TRUE(forms(editor->items()) == items);
        EXPECT_TRUE(editor->trimVideo() == trims);
        EXPECT_TRUE(editor->expandedBatches() == open);
        EXPECT_FALSE(visibleSheet());
        EXPECT_FALSE(QApplication::activeModalWidget());
        EXPECT_EQ(stack->top(), editor.data());
        RecordProperty(std::string("hiddenActions_") + where, pressed);
    }

    // Each tile made shows the item at its row.
    void expectTilesShowTheirItems()
    {
        const auto rows = PlaylistEditorScreen::buildRows(editor->items());
        for (const auto& view : editor->rowViews()) {
            const int row = column()->rowOfWidget(view.widget);
            ASSERT_GE(row, 0);
            if (view.itemTile) {
                EXPECT_EQ(view.itemTile->index(), rows.at(row).start) << row;
                EXPECT_EQ(view.itemTile->item().id(), editor->items().at(rows.at(row).start).id()) << row;
            } else {
                ASSERT_TRUE(view.batchTile) << row;
                EXPECT_EQ(view.batchTile->startIndex(), rows.at(row).start) << row;
            }
        }
    }
};

TEST_F(LongListReadingTest, TilesAreReadInTheOrderDrawnAndThoseKeptAsideDoNothing)
{
    openLong();
    QScrollBar* bar = area()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    expectReadAsDrawn("top");
    for (const int value : {bar->maximum() / 2, bar->maximum(), bar->maximum() / 4 + 33, 0, bar->maximum() * 3 / 4}) {
        scrollTo(value);
        const std::string where = "scrolled to " + std::to_string(value);
        expectReadAsDrawn(where.c_str());
        expectTilesShowTheirItems();
        expectHiddenControlsInert(where.c_str());
    }

    // A removal in view.
    PlaylistItemTile* gone = tileOf(200);
    ASSERT_TRUE(gone);
    QTest::mouseClick(gone->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(editor->items().size(), kItems - 1);
    expectReadAsDrawn("after a removal");
    expectTilesShowTheirItems();
    expectHiddenControlsInert("after a removal");

    // The last row put first with the position picker: at the top it is
    // drawn and read first.
    const int rowCount = int(PlaylistEditorScreen::buildRows(editor->items()).size());
    onSheet([](BottomSheet* sheet) {
        const auto lines = sheet->findChildren<ListRow*>(QStringLiteral("placeLine"));
        ASSERT_FALSE(lines.isEmpty());
        QTest::mouseClick(lines.first(), Qt::LeftButton);
    });
    QTest::mouseClick(rowOf(int(editor->items().size()) - 1).move, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor->items().first().id() == QStringLiteral("i299"); }));
    expectReadAsDrawn("after a move to the top, scrolled");
    expectTilesShowTheirItems();
    scrollTo(0);
    expectReadAsDrawn("after a move to the top");
    expectTilesShowTheirItems();
    EXPECT_EQ(listcheck::read(column()).rows.value(0), 0);
    EXPECT_EQ(int(PlaylistEditorScreen::buildRows(editor->items()).size()), rowCount);

    // One step down, and a batch unfolded (its row grows).
    QTest::mouseClick(rowOf(0).down, Qt::LeftButton);
    EXPECT_EQ(editor->items().at(1).id(), QStringLiteral("i299"));
    // The batch's first photo is one place further down now.
    const PlaylistEditorScreen::RowView batch = rowOf(151);
    ASSERT_TRUE(batch.batchTile);
    QTest::mouseClick(batch.batchTile->toggleButton(), Qt::LeftButton);
    ASSERT_TRUE(editor->expandedBatches().contains(QStringLiteral("lot")));
    expectReadAsDrawn("after a step and an unfolded batch");
    expectTilesShowTheirItems();
    expectHiddenControlsInert("after a step and an unfolded batch");
}

TEST_F(LongListReadingTest, TheButtonsOfEachRowNameTheirItem)
{
    openLong();
    PlaylistItemTile* tile = tileOf(200);
    ASSERT_TRUE(tile);
    const QString title = PlaylistItemTile::titleOf(editor->items().at(200));
    for (QWidget* control : QList<QWidget*>{tile->editButton(), tile->deleteButton(), tile->durationField()}) {
        QAccessibleInterface* iface = a11y::of(control);
        EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("Élément 201 : ") + title);
    }
    EXPECT_EQ(a11y::of(tile->deleteButton())->text(QAccessible::Name), QStringLiteral("Supprimer"));
    const auto rows = PlaylistEditorScreen::buildRows(editor->items());
    const PlaylistEditorScreen::RowView view = rowOf(200);
    const int row = int(area()->column()->rowOfWidget(view.widget));
    for (IconButton* button : {view.up, view.move, view.down})
        EXPECT_EQ(a11y::of(button)->text(QAccessible::Description),
                  QStringLiteral("Ligne %1 : ").arg(row + 1) + PlaylistEditorScreen::rowLabel(editor->items(), rows.at(row)));
    // The batch's buttons name the batch.
    const PlaylistEditorScreen::RowView batch = rowOf(150);
    ASSERT_TRUE(batch.batchTile);
    EXPECT_TRUE(a11y::of(batch.batchTile->deleteButton())->text(QAccessible::Description).endsWith(QStringLiteral(" : 3 photos")));
    // After a move, the description follows the item to its new place.
    QTest::mouseClick(rowOf(200).down, Qt::LeftButton);
    EXPECT_EQ(a11y::of(tileOf(201)->deleteButton())->text(QAccessible::Description),
              QStringLiteral("Élément 202 : ") + title);
}

// From the "Déplacer" button of a row, the key goes to another row, whose
// tile comes into view.
TEST_F(LongListReadingTest, TheKeysGoFromRowToRowAndKeepTheFocusedRowInView)
{
    openLong();
    const int last = int(PlaylistEditorScreen::buildRows(editor->items()).size()) - 1;
    const int perView = int(listcheck::rowsInView(column(), area()).size());
    ASSERT_GT(perView, 1);
    for (const listcheck::KeyCase& c : listcheck::keyCases(last, 100, perView, 1)) {
        SCOPED_TRACE(QStringLiteral("%1 from row %2").arg(QKeySequence(c.key).toString()).arg(c.from).toStdString());
        area()->showRow(c.from);
        settle();
        const auto views = editor->rowViews();
        IconButton* start = nullptr;
        for (const auto& view : views)
            if (column()->rowOfWidget(view.widget) == c.from)
                start = view.move;
        ASSERT_TRUE(start);
        start->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == start; }));
        QTest::keyClick(start, c.key);
        settle();
        const int row = listcheck::focusedRow(column());
        EXPECT_TRUE(c.lands(row)) << "landed on " << row;
        EXPECT_TRUE(listcheck::inView(column(), area(), row));
    }
    // Keys moved the focus, never an item.
    EXPECT_TRUE(forms(editor->items()) == forms(longItems()));
}

}  // namespace
