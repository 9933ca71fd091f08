#pragma once

// What the legal board editor's tests share: a window with a page stack, the
// fake platform, a fixed clock, and the helpers that open the editor and
// answer its dialogs.

#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/legal_board/legal_document_dialog.h"
#include "editors/legal_board/legal_documents_tab.h"
#include "editors/legal_board/legal_rubric_dialog.h"
#include "editors/legal_board/legal_rubrics_tab.h"
#include "support/coro_test_helpers.h"
#include "support/test_clock.h"
#include "support/test_platform.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_stack.h"
#include "ui/snack_bar.h"
#include "ui/ui_test_helpers.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QTimeEdit>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace legaltest {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

class LegalEditorFixture : public ::testing::Test {
protected:
    struct Outcome {
        bool done = false;
        std::optional<PlaylistItem> item;
    };

    void SetUp() override
    {
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        stack->setRoot(new QWidget);
        window->resize(800, 900);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        uitest::flushDeletes();
    }

    static QCoro::Task<void> drive(QWidget* context, std::optional<PlaylistItem> initial, std::shared_ptr<Outcome> out)
    {
        out->item = co_await LegalBoardEditorScreen::open(context, std::move(initial));
        out->done = true;
    }

    // Opens the editor and waits until its page is shown (a stored board is
    // read away from the window's thread first).
    LegalBoardEditorScreen* open(std::optional<PlaylistItem> initial = std::nullopt)
    {
        const QPointer<LegalBoardEditorScreen> before = screen;
        outcome = std::make_shared<Outcome>();
        tasks.push_back(drive(stack->root(), std::move(initial), outcome));
        const auto shown = [this, before] {
            auto* top = qobject_cast<LegalBoardEditorScreen*>(stack->top());
            return top && top != before.data() ? top : nullptr;
        };
        EXPECT_TRUE(waitUntil([&] { return shown() != nullptr; }));
        screen = shown();
        return screen;
    }

    bool closed() const { return outcome && outcome->done; }

    // Runs `action` on the modal dialog of that class once one is shown.
    template <typename Dialog = MessageDialog>
    static void onDialog(std::type_identity_t<std::function<void(Dialog*)>> action)
    {
        const auto shown = [] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible() ? dialog : nullptr;
        };
        uitest::when([shown] { return shown() != nullptr; },
                     [shown, action = std::move(action)] { action(shown()); });
    }

    // Answers the next question by the button of that text.
    static void answer(const QString& buttonText, QString* title = nullptr, QString* text = nullptr)
    {
        onDialog([buttonText, title, text](MessageDialog* dialog) {
            if (title)
                *title = dialog->titleLabel()->text();
            if (text)
                *text = dialog->textLabel()->text();
            MaterialButton* button = dialog->button(buttonText);
            ASSERT_TRUE(button) << buttonText.toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
        });
    }

    // Runs `action` on the shared date picker (a calendar) or time picker
    // once one is the active modal window.
    static void onPicker(bool timePicker, std::function<void(MessageDialog*)> action)
    {
        const auto shown = [timePicker]() -> MessageDialog* {
            auto* dialog = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return nullptr;
            const bool isTime = dialog->findChild<QTimeEdit*>() != nullptr;
            const bool isDate = dialog->findChild<QCalendarWidget*>() != nullptr;
            return (timePicker ? isTime : isDate) ? dialog : nullptr;
        };
        uitest::when([shown] { return shown() != nullptr; },
                     [shown, action = std::move(action)] { action(shown()); });
    }

    // Types `text` key by key into the focused `field`, accented letters
    // included (each sent as a key event carrying its text).
    static void typeText(QWidget* field, const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(field, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    static bool noModal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        return !modal || !modal->isVisible();
    }

    QString snackText() const
    {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && !bar->isClosed() ? bar->text() : QString();
    }

    QString makeFile(const QString& name, qint64 size)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(size);
        return path;
    }

    QStringList mediaFiles() const
    {
        return QDir(platform.mediaDir()).entryList(QDir::Files);
    }

    // Picks `path` in the file dialog and answers the document dialog with
    // `decide` (which clicks its buttons).
    void deposit(QAbstractButton* button, const QString& path, std::function<void(LegalDocumentDialog*)> decide)
    {
        platform.filePicker().enqueuePaths({path});
        onDialog<LegalDocumentDialog>(std::move(decide));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    TestPlatform platform;
    TestClock clock;
    QTemporaryDir files;
    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
    QPointer<LegalBoardEditorScreen> screen;
    std::shared_ptr<Outcome> outcome;
    std::vector<QCoro::Task<void>> tasks;
};

// Runs a control's accessibility action, as an assistive tool does: the
// toggle of a checkable control, else the press.
inline void accessibleAction(QWidget* control)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    ASSERT_TRUE(face && face->actionInterface());
    const QStringList names = face->actionInterface()->actionNames();
    face->actionInterface()->doAction(names.contains(QAccessibleActionInterface::toggleAction())
                                          ? QAccessibleActionInterface::toggleAction()
                                          : QAccessibleActionInterface::pressAction());
}

// The scroll area that scrolls `w`.
inline QScrollArea* areaOf(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p))
            return area;
    }
    return nullptr;
}

// The visible widgets of that class and object name under `root`.
template <typename W = QWidget>
QList<W*> visible(const QWidget* root, const QString& name)
{
    QList<W*> out;
    for (W* w : root->findChildren<W*>(name)) {
        if (w->isVisibleTo(root->window()) && w->isVisible())
            out.append(w);
    }
    return out;
}

}  // namespace legaltest
