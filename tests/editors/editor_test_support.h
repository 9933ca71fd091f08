#pragma once

// Small helpers shared by the item editor tests: driving a sub-dialog that a
// click opens, and finding the visible controls of a dialog by their text.

#include "support/coro_test_helpers.h"
#include "ui/message_dialog.h"
#include "ui/ui_test_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace editortest {

// Clicks `trigger` and, once the modal sub-dialog it opens is shown, runs
// `action` on it; returns when the action has run and the sub-dialog has
// closed (false when either did not happen in time).
inline bool throughModal(QAbstractButton* trigger, const std::function<void(QWidget*)>& action)
{
    QPointer<QWidget> seen;
    bool ran = false;
    uitest::whenModal([&](QWidget* modal) {
        seen = modal;
        action(modal);
        ran = true;
    });
    QTest::mouseClick(trigger, Qt::LeftButton);
    return waitUntil([&] { return ran && (!seen || !seen->isVisible()); });
}

// The button of a sub-dialog with that text ("OK", "Annuler").
inline QAbstractButton* dialogButton(QWidget* modal, const QString& text)
{
    return uitest::buttonWithText(modal, text);
}

// Types `text` into the only (or first) line edit of a sub-dialog, replacing
// what it held.
inline void typeInto(QWidget* modal, const QString& text)
{
    auto* field = modal->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    if (!text.isEmpty())
        QTest::keyClicks(field, text);
}

// The visible button under `root` whose text or accessible name is `text`.
inline QAbstractButton* visibleButton(const QWidget* root, const QString& text)
{
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if ((b->text() == text || b->accessibleName() == text) && b->isVisibleTo(root))
            return b;
    }
    return nullptr;
}

}  // namespace editortest
