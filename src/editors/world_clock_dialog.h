#pragma once

#include "editors/info_module_dialog.h"
#include "editors/world_city_choice.h"
#include "models/playlist_item.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class ChoiceChip;
class ColorPickerField;
class DialNumeralsPicker;
class IconButton;
class LightDarkPicker;
class ListRow;
class QLabel;
class QLineEdit;
class SwitchRow;

// The editor of the world-clock module: one to six cities picked from the
// built-in table, which the player shows as clocks in each city's time zone.
// The rectangular variant ("world_clock") shows them side by side; the round
// variant ("round_world_clock") one large clock at a time. Settings keys and
// extra entries it does not handle are kept.
class WorldClockDialog : public InfoModuleDialog {
    Q_OBJECT
public:
    struct City {
        QString name;
        QString zone;
        bool operator==(const City&) const = default;
    };

    static constexpr int kMaxCities = 6;
    static constexpr qint64 kDefaultDuration = 15;

    // Opens the editor over `context`; completes with the item, or none when
    // cancelled or dismissed.
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial,
                                                         bool round);
    using QWidget::show;

    WorldClockDialog(std::optional<PlaylistItem> initial, bool round, QWidget* parent = nullptr);

    // ---- State ---------------------------------------------------------------
    const QList<City>& cities() const { return cities_; }
    const QString& style() const { return style_; }
    const QString& numerals() const { return numerals_; }
    bool dayNight() const { return dayNight_; }
    bool seconds() const { return seconds_; }
    QColor background() const { return bg_; }
    QColor ink() const { return ink_; }
    QColor accent() const { return accent_; }
    const QString& roundLayout() const { return roundLayout_; }
    // The per-city seconds typed, by the rule: 5 when not a whole number,
    // then held within 2 and 60.
    qint64 perCity() const;
    // "light" when the background's relative luminance is above 0.5, else "dark".
    QString themeValue() const;
    // The suggestions shown for the search text.
    const QList<WorldCityChoice>& suggestions() const { return suggestions_; }
    // The settings the item would be saved with.
    Json settings() const;

    // ---- Controls ------------------------------------------------------------
    QWidget* preview() const { return preview_; }
    QLabel* citiesCaption() const { return citiesCaption_; }
    // The buttons of a city row ("Monter", "Descendre", "Retirer").
    IconButton* cityButton(int row, const QString& tooltip) const;
    QLineEdit* searchField() const { return search_; }
    QLabel* searchLabel() const { return searchLabel_; }
    QList<ListRow*> suggestionRows() const { return suggestionRows_; }
    QLabel* missingNote() const { return missing_; }
    ChoiceChip* styleChip(const QString& style) const;
    DialNumeralsPicker* numeralsPicker() const { return numeralsPicker_; }
    SwitchRow* dayNightSwitch() const { return dayNightSwitch_; }
    // "Trotteuse" in analog style, "Secondes" in digital style.
    SwitchRow* secondsSwitch() const;
    LightDarkPicker* themePicker() const { return themePicker_; }
    ColorPickerField* colorRow(const QString& key) const;
    ChoiceChip* layoutChip(const QString& layout) const;
    QLineEdit* perCityField() const { return perCity_; }

    void addCity(const WorldCityChoice& choice);
    void removeCity(int row);
    void moveCity(int row, int by);

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    void rebuildCityRows();
    void rebuildSuggestions();
    void setTheme(const QString& theme);

    QList<City> cities_;
    QString style_;
    QString numerals_;
    bool dayNight_;
    bool seconds_;
    QColor bg_;
    QColor ink_;
    QColor accent_;
    QString roundLayout_;
    QList<WorldCityChoice> suggestions_;
    QList<City> shownCities_;
    bool citiesShown_ = false;

    QWidget* preview_;
    QLabel* citiesCaption_;
    QWidget* cityRowsBox_;
    QList<QList<IconButton*>> cityButtons_;
    QLabel* searchLabel_;
    QLineEdit* search_;
    QWidget* suggestionsBox_;
    QList<ListRow*> suggestionRows_;
    QLabel* missing_;
    QList<ChoiceChip*> styleChips_;
    QWidget* analogRows_;
    DialNumeralsPicker* numeralsPicker_;
    SwitchRow* dayNightSwitch_;
    SwitchRow* handSwitch_;
    SwitchRow* secondsSwitch_;
    LightDarkPicker* themePicker_;
    ColorPickerField* bgRow_;
    ColorPickerField* inkRow_;
    ColorPickerField* accentRow_;
    QList<ChoiceChip*> layoutChips_;
    QWidget* perCityRows_ = nullptr;
    QLineEdit* perCity_ = nullptr;
};
