/*
 * Ties a theme picker to a caller's string, which must outlive the picker because the lambda keeps
 * its address.
 */
#include "editors/bound_theme_picker.h"

#include "widgets/module_theme_picker.h"

ModuleThemePicker* makeBoundThemePicker(QString* theme, std::function<void()> changed,
                                        std::optional<QString> note, QWidget* parent)
{
    return new ModuleThemePicker(
        *theme,
        [theme, changed = std::move(changed)](const QString& value) {
            *theme = value;
            // Runs after the write, so the callback reads the new value.
            changed();
        },
        std::move(note), parent);
}
