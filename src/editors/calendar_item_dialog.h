/*
 * Declares the calendar editor, whose form state sits in line edits and in one theme string shared
 * with the picker. The overrides supply the validity check, the redraw and the saving that
 * ItemEditorDialog leaves to its editors.
 */
#pragma once

#include "editors/item_editor_dialog.h"

#include <QString>

#include <optional>

class ModuleThemePicker;
class QLineEdit;

// The editor of a calendar item: the next events of one public Google
// Calendar, which the player reads and refreshes itself.
class CalendarItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    // Seconds on screen, offered as the fallback of the duration row.
    static constexpr qint64 kDefaultDuration = 15;
    static constexpr qint64 kDefaultMaxEvents = 5;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    CalendarItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    const QString& theme() const { return theme_; }

    QLineEdit* calendarIdField() const { return calendarId_; }
    QLineEdit* labelField() const { return label_; }
    QLineEdit* maxEventsField() const { return maxEvents_; }
    ModuleThemePicker* themePicker() const { return themePicker_; }

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    QString theme_;
    // These pointers have no initialiser, so canSave(), refresh() and save() must not run before
    // the constructor body has assigned them.
    QLineEdit* calendarId_;
    QLineEdit* label_;
    QLineEdit* maxEvents_;
    ModuleThemePicker* themePicker_;
};
