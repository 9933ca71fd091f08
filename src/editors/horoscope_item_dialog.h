#pragma once

#include "editors/item_editor_dialog.h"

#include <QString>

#include <optional>

class ModuleThemePicker;

// The editor of a horoscope item, which the programme editor adds at once:
// only its duration and its light or dark theme change; the content is the
// twelve signs, updated and translated by the player's service.
class HoroscopeItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 25;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, PlaylistItem item);
    using QWidget::show;

    HoroscopeItemDialog(PlaylistItem item, QWidget* parent = nullptr);

    const QString& theme() const { return theme_; }
    ModuleThemePicker* themePicker() const { return themePicker_; }

protected:
    void refresh() override;
    void save() override;

private:
    QString theme_;
    ModuleThemePicker* themePicker_;
};
