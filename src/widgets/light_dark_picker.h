#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ChoiceChip;

// The grey label "Thème" and two choice chips, "Clair" ("light") and "Foncé"
// ("dark"). A chip is selected only when the value equals its own exactly, so
// none or any other value selects neither. A click on a chip, selected or not,
// calls `onChanged` with its value; the value shown belongs to the owner, who
// calls setValue().
class LightDarkPicker : public QWidget {
    Q_OBJECT
public:
    LightDarkPicker(std::optional<QString> value, std::function<void(const QString&)> onChanged,
                    QWidget* parent = nullptr);

    std::optional<QString> value() const { return value_; }
    void setValue(std::optional<QString> value);

    // The chip of "light" or "dark"; nullptr for any other value.
    ChoiceChip* chip(const QString& value) const;

private:
    void refresh();

    std::optional<QString> value_;
    std::function<void(const QString&)> onChanged_;
    ChoiceChip* light_;
    ChoiceChip* dark_;
};
