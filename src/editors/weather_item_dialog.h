#pragma once

#include "editors/item_editor_dialog.h"

#include <QColor>
#include <QString>

#include <optional>

class ModuleThemePicker;
class QComboBox;
class SwitchRow;
class WeatherCityField;

// The editor of a weather item: the city (searched among the weather
// service's towns, or typed as it is), the units, the theme and an optional
// background colour of its own. The player fetches the weather itself; the
// item carries the city, the units, the look and the service keys.
class WeatherItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 10;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    WeatherItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    // ---- State ---------------------------------------------------------------
    QString effectiveCity() const;
    const QString& units() const { return units_; }
    const QString& theme() const { return theme_; }
    bool customBackground() const { return customBg_; }
    QColor background() const { return bgColor_; }

    // ---- Controls ------------------------------------------------------------
    WeatherCityField* cityField() const { return city_; }
    QComboBox* unitsBox() const { return unitsBox_; }
    ModuleThemePicker* themePicker() const { return themePicker_; }
    SwitchRow* backgroundSwitch() const { return bgSwitch_; }
    QWidget* backgroundSection() const { return bgSection_; }

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    QString units_;
    QString theme_;
    bool customBg_;
    QColor bgColor_;

    WeatherCityField* city_;
    QComboBox* unitsBox_;
    ModuleThemePicker* themePicker_;
    SwitchRow* bgSwitch_;
    QWidget* bgSection_;
};
