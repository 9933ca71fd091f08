#pragma once

#include <QString>

#include <functional>
#include <optional>

class ModuleThemePicker;
class QWidget;

// A ModuleThemePicker showing *theme: a segment chosen writes "dark" or
// "light" into *theme, which the editor owns, then calls `changed`.
ModuleThemePicker* makeBoundThemePicker(QString* theme, std::function<void()> changed,
                                        std::optional<QString> note, QWidget* parent);
