#pragma once

#include "models/playlist_item.h"
#include "editors/round_dialog_base.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class ChoiceChip;
class ColorPickerField;
class DialNumeralsPicker;
class QLabel;
class QLineEdit;
class MaterialButton;
class SwitchRow;

// The editor of the round clock ("round_clock": hands or digits) and of the
// round weather ("round_weather": today's weather of one town, with a check of
// the town against the weather service). Settings it does not handle are
// saved back untouched.
class RoundItemDialog : public RoundDialogBase {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // Opens the editor of `rawType` ("round_clock" or "round_weather") over
    // `context`, on `initial` or for a new item; completes with the saved
    // item, or none when cancelled or dismissed. A new item has the empty id.
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, QString rawType,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    RoundItemDialog(QString rawType, std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    // ---- State ---------------------------------------------------------------
    const QString& rawType() const { return rawType_; }
    bool isClock() const { return rawType_ == QLatin1String("round_clock"); }
    QString style() const { return style_; }
    QString numerals() const { return numerals_; }
    QColor background() const { return bg_; }
    QColor ink() const { return ink_; }
    QColor accent() const { return accent_; }
    bool showDate() const { return showDate_; }
    bool showSeconds() const { return showSeconds_; }
    bool autoBackground() const { return autoBg_; }
    const std::optional<QString>& checkNote() const { return checkNote_; }
    bool isChecking() const { return checking_; }

    // A clock can always be saved; a weather item once a town is typed.
    bool canSave() const;
    // The town typed, trimmed, with ",FR" added when it holds no comma.
    QString cityValue() const;

    // The settings the item would be saved with (before the built-in key).
    Json settings() const;

    // ---- Controls ------------------------------------------------------------
    QLineEdit* labelField() const { return labelField_; }
    QLineEdit* cityField() const { return cityField_; }
    ChoiceChip* styleChip(const QString& style) const;
    DialNumeralsPicker* numeralsPicker() const { return numeralsPicker_; }
    // The colour row of "bg", "ink" or "accent" shown for the current style.
    ColorPickerField* colorRow(const QString& key) const;
    SwitchRow* dateSwitch() const { return dateSwitch_; }
    SwitchRow* secondsSwitch() const;
    SwitchRow* autoBackgroundSwitch() const { return autoBgSwitch_; }
    MaterialButton* checkButton() const { return checkButton_; }
    QLabel* checkNoteLabel() const { return checkNoteLabel_; }

protected:
    void save() override;
    void refresh() override;

private:
    void buildClockForm();
    void buildWeatherForm();
    QCoro::Task<void> checkCity();

    QString rawType_;
    std::optional<PlaylistItem> initial_;
    Json cfg_;
    QString style_;
    QString numerals_;
    QColor bg_;
    QColor ink_;
    QColor accent_;
    bool showDate_;
    bool showSeconds_;
    bool autoBg_;
    std::optional<QString> checkNote_;
    bool checking_ = false;

    QLineEdit* labelField_ = nullptr;
    QLineEdit* cityField_ = nullptr;
    ChoiceChip* analogChip_ = nullptr;
    ChoiceChip* digitalChip_ = nullptr;
    DialNumeralsPicker* numeralsPicker_ = nullptr;
    ColorPickerField* bgRow_ = nullptr;
    ColorPickerField* inkRow_ = nullptr;
    ColorPickerField* handAccentRow_ = nullptr;   // "Trotteuse"
    ColorPickerField* ringAccentRow_ = nullptr;   // "Anneau des secondes"
    SwitchRow* dateSwitch_ = nullptr;
    SwitchRow* handSecondsSwitch_ = nullptr;
    SwitchRow* ringSecondsSwitch_ = nullptr;
    SwitchRow* autoBgSwitch_ = nullptr;
    MaterialButton* checkButton_ = nullptr;
    QLabel* checkNoteLabel_ = nullptr;
};
