#pragma once

// Small helpers shared by the service and room editor tests: driving a sub-dialog that a
// click opens, and finding the visible controls of a dialog by their text.

#include "support/coro_test_helpers.h"
#include "config/app_config.h"
#include "models/playlist_item.h"
#include "ui/message_dialog.h"
#include "ui/ui_test_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace servicetest {

// The calendar service account of the tests (settings of the application).
inline constexpr const char* kServiceEmail = "agenda@vorlane-tests.iam.example";
inline constexpr const char* kServiceKey = "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n";

// Sets the calendar service account while it lives.
struct ServiceAccountSettings {
    ServiceAccountSettings()
    {
        AppConfig::setOverride("calendar_service_account_email", kServiceEmail);
        AppConfig::setOverride("calendar_service_account_key", kServiceKey);
    }
    ~ServiceAccountSettings() { AppConfig::clearOverrides(); }
};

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

// Pictures for a person to look at (scripts/screenshot.sh business): the
// dialog as shown and its whole scrolling column, saved as `name`.png and
// `name`_column.png into `folder`.
template <class Dialog>
void saveScreenshots(Dialog* dialog, const QString& folder, const QString& name)
{
    dialog->resize(dialog->sizeHint().width(), 900);
    processEventsFor(std::chrono::milliseconds(150));
    EXPECT_TRUE(dialog->grab().save(folder + "/" + name + ".png"));
    EXPECT_TRUE(dialog->content()->grab().save(folder + "/" + name + "_column.png"));
}

// A test that opens one editor of type Dialog at a time, shown on screen,
// saves it with its real button and reads the settings map it saved under
// `settingsKey` of the item's extra.
template <class Dialog>
class ServiceEditorTest : public ::testing::Test {
protected:
    explicit ServiceEditorTest(const char* settingsKey) : settingsKey_(settingsKey) {}
    // Before the fixture's members (the platform) go.
    void TearDown() override
    {
        dialog.reset();
        uitest::flushDeletes();
    }

    void showDialog(std::optional<PlaylistItem> initial)
    {
        dialog = std::make_unique<Dialog>(std::move(initial));
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    std::optional<PlaylistItem> save()
    {
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        return dialog->savedItem();
    }

    nlohmann::ordered_json savedSettings()
    {
        const std::optional<PlaylistItem> item = save();
        EXPECT_TRUE(item);
        return item ? item->extra()[settingsKey_] : nlohmann::ordered_json();
    }

    // Clicks the visible button (or switch row, or chip) with that text.
    void click(const QString& text)
    {
        QAbstractButton* button = visibleButton(dialog.get(), text);
        ASSERT_TRUE(button) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<Dialog> dialog;

private:
    const char* settingsKey_;
};

}  // namespace servicetest
