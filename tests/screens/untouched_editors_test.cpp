// Every editor the catalogue opens holds no unsaved work until the operator
// changes something in it: what an editor fills in by itself (the stored
// players, a linked account's designs) is not a change; one typed character,
// or one control the operator sets, is.

#include "screens/every_editor_fixture.h"

#include "editors/canva_dialog.h"
#include "editors/queue_kiosk_dialog.h"
#include "editors/social_feed_dialog.h"
#include "ui/pending_work.h"
#include "ui/switch_row.h"
#include "widgets/add_item_catalogue.h"

#include <QComboBox>
#include <QPlainTextEdit>

using namespace editortest;

namespace {

class UntouchedEditorsTest : public EveryEditorFixture {
protected:
    void SetUp() override
    {
        EveryEditorFixture::SetUp();
        // A stored player, which the ticket kiosk offers once it has read it.
        storeDevices({player()});
    }

    // The editor's own loading is over: what it reads by itself has arrived.
    static bool loaded(QWidget* editor)
    {
        if (auto* kiosk = qobject_cast<QueueKioskDialog*>(editor))
            return !kiosk->isLoadingDevices() && kiosk->serverBox()->count() == 2;
        if (auto* canva = qobject_cast<CanvaDialog*>(editor))
            return uitest::buttonWithText(canva, "Affiche") != nullptr;
        if (auto* social = qobject_cast<SocialFeedDialog*>(editor))
            return !social->isLoading();
        return true;
    }

    // What the operator does: the Canva design chosen, a switch of the social
    // feed turned, else one character typed in the first text field.
    static void touch(QWidget* editor)
    {
        if (auto* canva = qobject_cast<CanvaDialog*>(editor)) {
            QTest::mouseClick(uitest::buttonWithText(canva, "Affiche"), Qt::LeftButton);
            return;
        }
        if (qobject_cast<SocialFeedDialog*>(editor)) {
            for (SwitchRow* row : editor->findChildren<SwitchRow*>()) {
                if (row->isVisible() && row->isEnabled()) {
                    QTest::mouseClick(row, Qt::LeftButton);
                    return;
                }
            }
            FAIL() << "no switch";
        }
        for (QWidget* field : editor->findChildren<QWidget*>()) {
            auto* line = qobject_cast<QLineEdit*>(field);
            auto* text = qobject_cast<QPlainTextEdit*>(field);
            if ((!line && !text) || !field->isVisible() || !field->isEnabled() || (line && line->isReadOnly()) ||
                (text && text->isReadOnly()))
                continue;
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("7"));
            return;
        }
        FAIL() << "no text field";
    }

    static QWidget* shownEditor()
    {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal->isVisible() && !qobject_cast<BottomSheet*>(modal) ? modal : nullptr;
    }

    static QCoro::Task<void> open(ItemEditorTable::Opener opener, QWidget* context, QString rawType)
    {
        co_await opener(context, std::nullopt, std::move(rawType));
    }

    QList<QWidget*> pendingEditors() const
    {
        QList<QWidget*> editors;
        for (PendingWork* work : PendingWork::pendingIn(window.get()))
            editors << dynamic_cast<QWidget*>(work);
        return editors;
    }
};

TEST_F(UntouchedEditorsTest, OnlyWhatTheOperatorChangesIsUnsaved)
{
    int opened = 0;
    for (int i = 0; i < addItemChoiceCount; ++i) {
        const auto choice = AddItemChoice(i);
        const std::optional<ItemEditorCall> call = ItemEditorTable::forChoice(choice);
        // The legal board is a page of its own; a new board is unsaved from
        // the start.
        if (!call || call->editor == ItemEditor::legalBoard)
            continue;
        SCOPED_TRACE(addItemChoiceName(choice).toStdString());
        QCoro::Task<void> running = open(ItemEditorTable::opener(call->editor, call->rawType), window.get(),
                                         call->rawType);
        ASSERT_TRUE(waitUntil([] { return shownEditor() != nullptr; }, std::chrono::seconds(20)));
        QPointer<QWidget> editor = shownEditor();
        ASSERT_TRUE(dynamic_cast<PendingWork*>(editor.data())) << editor->metaObject()->className();
        ASSERT_TRUE(waitUntil([&] { return editor && loaded(editor); }, std::chrono::seconds(20)));

        EXPECT_TRUE(pendingEditors().isEmpty()) << "left untouched: " << editor->metaObject()->className();
        touch(editor);
        EXPECT_EQ(pendingEditors(), QList<QWidget*>{editor.data()}) << "changed: " << editor->metaObject()->className();

        qobject_cast<QDialog*>(editor.data())->reject();
        ASSERT_TRUE(waitUntil([&] { return running.isReady(); }));
        uitest::flushDeletes();
        ++opened;
    }
    EXPECT_GT(opened, 40);
}

}  // namespace
