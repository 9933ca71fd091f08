// The legal board inside the programme editor: any stored board opens, the
// editor table's row adds and edits it, and its documents travel with the
// programme to a player.

#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/legal_board/legal_document_dialog.h"
#include "editors/legal_board/legal_documents_tab.h"
#include "models/legal_board_config.h"
#include "screens/playlist_editor_fixture.h"
#include "ui/icon_button.h"
#include "widgets/playlist_item_tile.h"

#include <QTabWidget>

using namespace editortest;

namespace {

// The type is unknown and only rawType says "legal_board", so whatever recognises a board in these
// tests has the raw type to go by. The JSON goes in unchecked as the item's extra, which lets a
// test store values of the wrong kind.
PlaylistItem boardWith(const Json& extra)
{
    return PlaylistItem({.id = QStringLiteral("legal-1"), .type = PlaylistItemType::unknown,
                         .rawType = QStringLiteral("legal_board"), .extra = extra});
}

// Gives nullptr while another page is on top, so the tests poll it with waitUntil before they use
// the pointer.
LegalBoardEditorScreen* shownBoardEditor(PageStack* stack)
{
    return qobject_cast<LegalBoardEditorScreen*>(stack->top());
}

}  // namespace

using LegalBoardInProgrammeTest = EditorFixture;

TEST_F(LegalBoardInProgrammeTest, ABoardHoldingValuesOfTheWrongKindOpens)
{
    // Nearly each value has a kind the reader does not expect. The fallback differs by field: the
    // number 12 as commune name reads as empty, the name 5 becomes "Rubrique", and the bare string
    // "rien" is dropped from the rubrics, leaving one.
    const Json extra = Json::parse(R"({
        "legal": {"communeName": 12, "subtitle": ["x"], "ticker": {"mode": 3, "feedUrl": false},
                  "background": {"color": 1447497}, "inactivitySec": "90", "weather": {"city": 7},
                  "rubrics": [{"id": "r1", "name": 5, "parentId": {}}, "rien"],
                  "documents": [{"id": "d1", "rubricId": "r1", "fileName": "a.pdf", "sizeBytes": "12",
                                 "lastDay": 20260305, "title": null}]},
        "_legalFiles": {"a.pdf": 4}
    })");
    // Outside a coroutine, as the tiles read it while painting.
    const LegalBoardConfig read = LegalBoardConfig::fromItem(boardWith(extra));
    EXPECT_EQ(read.communeName, QString());
    // Numeric text is accepted here, "90" giving 90, whereas the document's sizeBytes of "12"
    // reads as 0.
    EXPECT_EQ(read.inactivitySec, 90);
    ASSERT_EQ(read.rubrics.size(), 1);
    EXPECT_EQ(read.rubrics.first().name, QStringLiteral("Rubrique"));
    ASSERT_EQ(read.documents.size(), 1);
    EXPECT_EQ(read.documents.first().sizeBytes, 0);

    open(programme({boardWith(extra)}));
    ASSERT_EQ(editor->rowViews().size(), 1);
    editor->grab();  // the tile paints the board
    QTest::mouseClick(editor->rowViews().at(0).itemTile->editButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownBoardEditor(stack) != nullptr; }));
    LegalBoardEditorScreen* board = shownBoardEditor(stack);
    EXPECT_EQ(board->board().rubrics.size(), 1);
    QTest::mouseClick(board->saveButton(), Qt::LeftButton);
    // Saving leads back to the programme editor. One item with the same id then shows that the row
    // was replaced, not added a second time.
    ASSERT_TRUE(waitUntil([&] { return stack->top() == editor.data(); }));
    ASSERT_EQ(editor->items().size(), 1);
    EXPECT_EQ(editor->items().first().id(), QStringLiteral("legal-1"));
}

TEST_F(LegalBoardInProgrammeTest, ABoardAddedWithDocumentsSendsEveryFileUnderItsStoredName)
{
    storeDevices({player(QStringLiteral("Mairie"))});
    open(programme({}), player(QStringLiteral("Mairie")));
    addThrough(AddItemChoice::legalBoard, QStringLiteral("Affichage"));
    ASSERT_TRUE(waitUntil([&] { return shownBoardEditor(stack) != nullptr; }));
    LegalBoardEditorScreen* board = shownBoardEditor(stack);
    board->tabs()->setCurrentIndex(1);

    const QString pdf = makeFile(QStringLiteral("arrete.pdf"), QByteArray(3000, 'p'));
    const QString photo = makeFile(QStringLiteral("affiche.jpg"), QByteArray(2000, 'j'));
    for (const QString& path : {pdf, photo}) {
        // The count taken before each deposit lets the loop wait until that document is on the
        // board before it queues the next path.
        const qsizetype before = board->board().documents.size();
        platform.filePicker().enqueuePaths({path});
        // The path and the dialog's answer are both queued before the click that needs them.
        onDialog<LegalDocumentDialog>([](LegalDocumentDialog* dialog) {
            QTest::mouseClick(dialog->button(QStringLiteral("Ajouter")), Qt::LeftButton);
        });
        QTest::mouseClick(board->documentsTab()->depositButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return board->board().documents.size() == before + 1; }));
    }
    // Documents keep the order of deposit, so index 0 is the 3000-byte PDF and index 1 the
    // 2000-byte photo.
    const QStringList stored{board->board().documents.at(0).fileName, board->board().documents.at(1).fileName};
    QTest::mouseClick(board->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor->items().size() == 1; }));
    const PlaylistItem added = editor->items().first();
    EXPECT_FALSE(added.id().isEmpty());
    EXPECT_EQ(added.extra()["_legalFiles"].size(), 2u);

    QTest::mouseClick(editor->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return uploads().size() == 1; }, 20s));
    QMap<QString, qint64> parts;
    const FakeHttpServer::Request upload = uploads().first();
    for (const FakeHttpServer::Part& part : upload.parts) {
        // Parts without a file name are plain form values and are left out of the map.
        if (!part.fileName.isEmpty())
            parts.insert(QString::fromUtf8(part.fileName), part.size);
    }
    // QMap::value gives 0 for an absent key, so a file sent under another name fails here as well
    // as one of the wrong size.
    EXPECT_EQ(parts.value(stored.at(0)), 3000);
    EXPECT_EQ(parts.value(stored.at(1)), 2000);
}
