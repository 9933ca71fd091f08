// The legal board editor's long lists as assistive technology and the
// keyboard meet them: after scrolling and after lines come, go and move, the
// lines a screen reader finds showing are those drawn, in the order drawn;
// the lines kept hidden (for reuse, or on their way out) do nothing whatever
// is pressed on them; the arrows, Page Up/Down, Home and End go from line to
// line with the focused line in view; the buttons repeated on each line say
// which rubric or document they act on.

#include "legal_board_fixture.h"

#include "support/accessibility_probe.h"
#include "support/legal_sample_board.h"

#include "ui/card.h"
#include "ui/lazy_row_list.h"

#include <QAccessibleActionInterface>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

using namespace legaltest;

namespace {

// The row of the list that `widget` is in (-1 when in none).
int rowOf(const LazyRowList* list, const QWidget* widget)
{
    while (widget && widget->parentWidget() != list)
        widget = widget->parentWidget();
    return widget ? list->rowOfWidget(widget) : -1;
}

bool settled(const LazyRowList* list)
{
    return !list->isMaking();
}

// What a screen reader finds under the list, against what is drawn: the
// children that show (neither invisible nor off screen) must be the rows in
// view, in the order they are drawn from the top.
void expectReadAsDrawn(LazyRowList* list, const char* where)
{
    SCOPED_TRACE(where);
    ASSERT_TRUE(waitUntil([list] { return settled(list); }));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(face);
    QList<int> tops;
    QStringList names;
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        ASSERT_TRUE(child);
        const QAccessible::State state = child->state();
        if (state.invisible || state.offscreen)
            continue;
        auto* widget = qobject_cast<QWidget*>(child->object());
        ASSERT_TRUE(widget);
        EXPECT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        tops.append(widget->mapTo(list, QPoint()).y());
        names << QString::number(rowOf(list, widget));
    }
    EXPECT_TRUE(std::is_sorted(tops.cbegin(), tops.cend())) << names.join(u' ').toStdString();
    int inView = 0;
    for (int row = 0; row < list->rowCount(); ++row)
        inView += list->isRowInView(row);
    EXPECT_GT(inView, 0);
    EXPECT_EQ(tops.size(), inView) << names.join(u' ').toStdString();
}

// Presses every accessible action of every hidden widget under the list (a
// line kept for reuse or on its way out, a part a line does not show), and
// lets what they would set off run.
void pressEveryHiddenControl(LazyRowList* list)
{
    QList<QPointer<QAbstractButton>> buttons;
    for (QWidget* w : list->findChildren<QWidget*>()) {
        if (w->isVisible())
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        if (!face || !face->actionInterface())
            continue;
        for (const QString& action : face->actionInterface()->actionNames()) {
            face->actionInterface()->doAction(action);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            buttons.append(button);
    }
    // A pressed button clicks when its animation ends; a card, from the event loop.
    EXPECT_TRUE(waitUntil([&buttons] {
        return std::none_of(buttons.cbegin(), buttons.cend(), [](const auto& b) { return b && b->isDown(); });
    }));
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    EXPECT_TRUE(waitUntil([&turned] { return turned; }));
}

}  // namespace

class LegalListsAccess : public LegalEditorFixture {
protected:
    // The scroll bar that moves `list`.
    QScrollBar* bar(LazyRowList* list) { return areaOf(list)->verticalScrollBar(); }

    void scrollTo(LazyRowList* list, double share)
    {
        QScrollBar* b = bar(list);
        ASSERT_TRUE(waitUntil([b] { return b->maximum() > 0; }));
        b->setValue(int(b->maximum() * share));
        ASSERT_TRUE(waitUntil([list] { return settled(list); }));
    }

    // Nothing a hidden control does reaches the board, the open folders, a
    // dialog or a message.
    void expectHiddenControlsInert(LazyRowList* list)
    {
        const LegalBoardConfig board = screen->board();
        const QSet<QString> open = screen->openFolders();
        const bool dirty = screen->isDirty();
        pressEveryHiddenControl(list);
        EXPECT_EQ(screen->board(), board);
        EXPECT_EQ(screen->openFolders(), open);
        EXPECT_EQ(screen->isDirty(), dirty);
        EXPECT_TRUE(noModal());
        EXPECT_TRUE(snackText().isEmpty());
    }

    // Scrolled to three places, then a line added at the top, one removed and
    // the lines reordered by `changes` (one entry each): the list read as
    // drawn, its hidden controls inert.
    void checkList(LazyRowList* list, const std::vector<std::pair<const char*, std::function<void()>>>& changes)
    {
        for (const double share : {0.0, 0.5, 1.0}) {
            scrollTo(list, share);
            expectReadAsDrawn(list, ("scrolled to " + std::to_string(share)).c_str());
        }
        scrollTo(list, 0.4);
        for (const auto& [name, change] : changes) {
            change();
            expectReadAsDrawn(list, name);
            expectHiddenControlsInert(list);
            screen->markDirty();
        }
        scrollTo(list, 0.0);
        expectReadAsDrawn(list, "back at the top");
        expectHiddenControlsInert(list);
    }
};

TEST_F(LegalListsAccess, RubricsAreReadAsDrawnAndHiddenLinesDoNothing)
{
    open(legalSampleBoard(150, 2).toItem(QStringLiteral("b")));
    LazyRowList* list = screen->rubricsTab()->list();
    checkList(list, {
        {"a rubric added at the top",
         [this] {
             screen->changed([](LegalBoardConfig& b) {
                 LegalRubric r;
                 r.id = QStringLiteral("new");
                 r.name = QStringLiteral("Nouvelle");
                 b.rubrics.prepend(r);
             });
         }},
        {"a rubric in view removed",
         [this, list] {
             const int row = list->rowAt(bar(list)->value() + 200);
             ASSERT_GE(row, 0);
             const QString id = list->rowWidget(row)->findChild<Card*>()->property("rubricId").toString();
             screen->changed([id](LegalBoardConfig& b) {
                 b.rubrics.removeIf([&id](const LegalRubric& r) { return r.id == id; });
             });
         }},
        {"an entry dragged down", [this] { screen->rubricsTab()->reorderTop(2, 60); }},
        {"the rubrics sorted in reverse",
         [this] {
             screen->changed([](LegalBoardConfig& b) { std::reverse(b.rubrics.begin(), b.rubrics.end()); });
         }},
    });
}

TEST_F(LegalListsAccess, DocumentsAreReadAsDrawnAndHiddenLinesDoNothing)
{
    open(legalSampleBoard(60, 6).toItem(QStringLiteral("b")));
    screen->tabs()->setCurrentIndex(1);
    LegalDocumentsTab* documents = screen->documentsTab();
    QTest::mouseClick(documents->toggleAllButton(), Qt::LeftButton);
    LazyRowList* list = documents->folders();
    checkList(list, {
        {"a document added at the top",
         [this] {
             screen->changed([](LegalBoardConfig& b) {
                 LegalDocument d = b.documents.first();
                 d.id = QStringLiteral("new");
                 d.title = QStringLiteral("Avis de chantier");
                 b.documents.prepend(d);
             });
         }},
        {"a folder closed",
         [this, list] {
             Card* header = nullptr;
             for (Card* card : visible<Card>(list, QStringLiteral("folderHeader"))) {
                 if (list->isRowInView(rowOf(list, card)))
                     header = card;
             }
             ASSERT_TRUE(header);
             header->setFocus();
             QTest::keyClick(header, Qt::Key_Space);
         }},
        {"a document in view removed",
         [this, list] {
             Card* row = nullptr;
             for (Card* card : visible<Card>(list, QStringLiteral("documentRow"))) {
                 if (!row && list->isRowInView(rowOf(list, card)))
                     row = card;
             }
             ASSERT_TRUE(row);
             const QString id = row->property("documentId").toString();
             screen->changed([id](LegalBoardConfig& b) {
                 b.documents.removeIf([&id](const LegalDocument& d) { return d.id == id; });
             });
         }},
        {"the documents sorted by title",
         [this] {
             screen->changed([](LegalBoardConfig& b) {
                 std::sort(b.documents.begin(), b.documents.end(),
                           [](const LegalDocument& x, const LegalDocument& y) { return x.title > y.title; });
             });
         }},
    });
}

// ---- Keyboard -------------------------------------------------------------------

class LegalListsKeyboard : public LegalEditorFixture {
protected:
    // From the first line fully in view halfway down the list, each key of the
    // table moves the focus to the same control of another line, in view.
    void checkKeys(LazyRowList* list)
    {
        QScrollBar* b = areaOf(list)->verticalScrollBar();
        ASSERT_TRUE(waitUntil([b] { return b->maximum() > 0; }));
        b->setValue(b->maximum() / 2);
        ASSERT_TRUE(waitUntil([list] { return settled(list); }));
        const int last = list->rowCount() - 1;
        int start = -1;
        for (int row = 0; row <= last && start < 0; ++row) {
            if (list->isRowInView(row) && list->isRowInView(row + 1))
                start = row + 1;
        }
        ASSERT_GT(start, 0);

        struct Key {
            const char* name;
            Qt::Key key;
            std::function<bool(int from, int to)> lands;
        };
        const Key keys[] = {
            {"Down", Qt::Key_Down, [](int from, int to) { return to == from + 1; }},
            {"Up", Qt::Key_Up, [](int from, int to) { return to == from - 1; }},
            {"Page Down", Qt::Key_PageDown, [](int from, int to) { return to > from + 1; }},
            {"Page Up", Qt::Key_PageUp, [](int from, int to) { return to < from - 1; }},
            {"End", Qt::Key_End, [last](int, int to) { return to == last; }},
            {"Up at the end", Qt::Key_Up, [last](int, int to) { return to == last - 1; }},
            {"Home", Qt::Key_Home, [](int, int to) { return to == 0; }},
            {"Up at the top", Qt::Key_Up, [](int, int to) { return to == 0; }},
            {"Page Down from the top", Qt::Key_PageDown, [](int from, int to) { return to > from + 1; }},
        };
        QWidget* focused = nullptr;
        for (Card* card : list->rowWidget(start)->findChildren<Card*>()) {
            if (card->isVisible())
                focused = card;  // the line's part that shows
        }
        ASSERT_TRUE(focused);
        focused->setFocus();
        ASSERT_TRUE(waitUntil([focused] { return focused->hasFocus(); }));
        const QByteArray kind = focused->metaObject()->className();
        for (const Key& key : keys) {
            SCOPED_TRACE(key.name);
            const int from = rowOf(list, QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), key.key);
            ASSERT_TRUE(waitUntil([list] { return settled(list); }));
            QWidget* now = QApplication::focusWidget();
            ASSERT_TRUE(now);
            const int to = rowOf(list, now);
            EXPECT_TRUE(key.lands(from, to)) << "from " << from << " to " << to;
            EXPECT_TRUE(list->isRowInView(to));
            EXPECT_EQ(QByteArray(now->metaObject()->className()), kind);
            // The page moved with the focus: the focused line is drawn where
            // it is in view.
            EXPECT_TRUE(now->isVisible());
            EXPECT_FALSE(now->visibleRegion().isEmpty());
        }
    }
};

TEST_F(LegalListsKeyboard, TheArrowsPagesHomeAndEndGoFromRubricToRubric)
{
    open(legalSampleBoard(120, 1).toItem(QStringLiteral("b")));
    checkKeys(screen->rubricsTab()->list());

    // On a drag handle the arrows move its entry, as its name says; the other
    // keys still go from line to line.
    LazyRowList* list = screen->rubricsTab()->list();
    QWidget* handle = screen->rubricsTab()->rowOf(QStringLiteral("r0"))->findChild<QWidget*>(QStringLiteral("handle"));
    ASSERT_TRUE(handle);
    handle->setFocus();
    ASSERT_TRUE(waitUntil([handle] { return handle->hasFocus(); }));
    QTest::keyClick(handle, Qt::Key_Down);
    EXPECT_EQ(screen->board().topRubrics().at(1).id, QStringLiteral("r0"));
    EXPECT_EQ(QApplication::focusWidget()->property("rubricId").toString(), QStringLiteral("r0"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    ASSERT_TRUE(waitUntil([list] { return settled(list); }));
    EXPECT_EQ(rowOf(list, QApplication::focusWidget()), list->rowCount() - 1);
}

TEST_F(LegalListsKeyboard, TheArrowsPagesHomeAndEndGoFromLineToLineThroughTheFolders)
{
    open(legalSampleBoard(60, 4).toItem(QStringLiteral("b")));
    screen->tabs()->setCurrentIndex(1);
    LegalDocumentsTab* documents = screen->documentsTab();
    QTest::mouseClick(documents->toggleAllButton(), Qt::LeftButton);
    LazyRowList* list = documents->folders();
    checkKeys(list);

    // The folders' headers take part: Home lands on the first one, Down on
    // its first document, and Down from a closed folder on the next header.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("folderHeader"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("documentRow"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // closes "Rubrique 1"
    ASSERT_TRUE(waitUntil([this] { return !screen->openFolders().contains(QStringLiteral("r0")); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("folderHeader"));
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Rubrique 2"));
}

// ---- Names ----------------------------------------------------------------------

TEST_F(LegalEditorFixture, RepeatedButtonsNameTheirRubricOrDocument)
{
    window->resize(800, 1400);
    open(legalSampleBoard(8, 1).toItem(QStringLiteral("b")));
    LazyRowList* rubrics = screen->rubricsTab()->list();
    ASSERT_TRUE(waitUntil([rubrics] { return settled(rubrics) && rubrics->rowWidget(3); }));
    // "Rubrique 4" is a sub-folder: no "Ajouter un sous-dossier" on its line.
    const struct {
        const char* id;
        QStringList buttons;
    } lines[] = {
        {"r0", {"Ajouter un sous-dossier", "Modifier", "Supprimer", "Déplacer (glisser, ou flèches haut et bas)"}},
        {"r3", {"Modifier", "Supprimer"}},
    };
    for (const auto& line : lines) {
        QWidget* row = screen->rubricsTab()->rowOf(QString::fromLatin1(line.id));
        ASSERT_TRUE(row);
        const QString name = row->accessibleName();
        QStringList shown;
        for (QAbstractButton* b : visible<QAbstractButton>(row, QString())) {
            shown << b->accessibleName();
            EXPECT_EQ(b->accessibleDescription(), name) << b->accessibleName().toStdString();
        }
        EXPECT_EQ(shown, line.buttons);
    }

    screen->tabs()->setCurrentIndex(1);
    LegalDocumentsTab* documents = screen->documentsTab();
    QTest::mouseClick(documents->toggleAllButton(), Qt::LeftButton);
    LazyRowList* folders = documents->folders();
    ASSERT_TRUE(waitUntil([folders] { return settled(folders); }));
    for (Card* row : visible<Card>(folders, QStringLiteral("documentRow"))) {
        QAbstractButton* remove = uitest::buttonWithText(row, QStringLiteral("Retirer"));
        ASSERT_TRUE(remove);
        EXPECT_EQ(remove->accessibleName(), QStringLiteral("Retirer"));
        EXPECT_EQ(remove->accessibleDescription(), row->accessibleName());
    }
    // A header says whether its folder is open; no part of it is read out by
    // an icon's internal name.
    const QRegularExpression iconName(QStringLiteral("^[a-z]+(_[a-z]+)+$"));
    const QList<Card*> headers = visible<Card>(folders, QStringLiteral("folderHeader"));
    ASSERT_FALSE(headers.isEmpty());
    for (Card* header : headers) {
        EXPECT_EQ(header->accessibleDescription(), QStringLiteral("ouvert"));
        QAbstractButton* deposit = header->findChild<QAbstractButton*>(QStringLiteral("folderDeposit"));
        ASSERT_TRUE(deposit);
        EXPECT_EQ(deposit->accessibleDescription(), header->accessibleName());
        for (QAccessibleInterface* node : a11y::visibleNodes(QAccessible::queryAccessibleInterface(header)))
            EXPECT_FALSE(iconName.match(node->text(QAccessible::Name)).hasMatch()) << a11y::describe(node).toStdString();
    }
}
