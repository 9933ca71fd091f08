#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// The theme of an information module: the label "Thème" above a segmented
// button "Sombre" ("dark") | "Clair" ("light"), exactly one segment selected
// (normalize() of the value, so any other value shows as "Sombre"), and the
// note, when given, in small grey type below. Choosing a segment calls
// `onChanged` with its value; the value shown belongs to the owner, who calls
// setValue().
class ModuleThemePicker : public QWidget {
    Q_OBJECT
public:
    ModuleThemePicker(std::optional<QString> value, std::function<void(const QString&)> onChanged,
                      std::optional<QString> note = std::nullopt, QWidget* parent = nullptr);

    // "light" for exactly "light", "dark" for anything else (none included).
    static QString normalize(const std::optional<QString>& value);

    std::optional<QString> value() const { return value_; }
    void setValue(std::optional<QString> value);

    // The segment of "dark" or "light"; nullptr for any other value.
    QPushButton* segment(const QString& value) const;
    QLabel* noteLabel() const { return note_; }

private:
    void refresh();

    std::optional<QString> value_;
    std::function<void(const QString&)> onChanged_;
    QPushButton* dark_;
    QPushButton* light_;
    QLabel* note_;
};
