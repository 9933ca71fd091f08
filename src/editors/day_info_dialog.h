#pragma once

#include "editors/info_module_dialog.h"
#include "models/playlist_item.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

class ChoiceChip;
class ColorPickerField;
class QCheckBox;
class QLabel;
class SwitchRow;

// The editor of the day-information module: which of the four blocks the
// player fills each day (the date with the saint's day, an event of this day,
// a quotation, an anecdote), the theme, an optional custom background and the
// duration. The round variant ("round_day") has no event block, no rotation
// and no header options. Settings keys and extra entries it does not handle
// are kept.
class DayInfoDialog : public InfoModuleDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 20;

    // Opens the editor over `context`; completes with the item, or none when
    // cancelled or dismissed.
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial,
                                                         bool round);
    using QWidget::show;

    DayInfoDialog(std::optional<PlaylistItem> initial, bool round, QWidget* parent = nullptr);

    // ---- State ---------------------------------------------------------------
    bool fete() const { return fete_; }
    bool ephemeride() const { return ephemeride_; }
    bool quote() const { return quote_; }
    bool fact() const { return fact_; }
    bool rotate() const { return rotate_; }
    const QString& theme() const { return theme_; }
    bool customBackground() const { return customBg_; }
    QColor background() const { return bg_; }
    // At least one block shown (a hidden event block does not count).
    bool hasBlock() const;
    // The texts of the preview, top to bottom.
    QStringList previewTexts() const;
    // The settings the item would be saved with.
    Json settings() const;

    // ---- Controls ------------------------------------------------------------
    QWidget* preview() const { return preview_; }
    // "fete", "ephemeride", "quote" or "fact"; nullptr for the event block
    // of the round variant and any other key.
    QCheckBox* blockBox(const QString& key) const;
    ChoiceChip* themeChip(const QString& theme) const;
    SwitchRow* customBackgroundSwitch() const { return customBgSwitch_; }
    ColorPickerField* backgroundRow() const { return bgRow_; }
    SwitchRow* rotateSwitch() const { return rotateSwitch_; }
    QLabel* noBlockNote() const { return noBlock_; }

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    QCheckBox* addBlock(const QString& text, const QString& subtitle, bool* target);

    bool fete_;
    bool ephemeride_;
    bool quote_;
    bool fact_;
    bool rotate_;
    QString theme_;
    bool customBg_;
    QColor bg_;

    QWidget* preview_;
    QList<QPair<QCheckBox*, bool*>> blocks_;
    QCheckBox* feteBox_;
    QCheckBox* ephemerideBox_ = nullptr;
    QCheckBox* quoteBox_;
    QCheckBox* factBox_;
    QList<ChoiceChip*> themeChips_;
    SwitchRow* customBgSwitch_;
    QWidget* bgRows_;
    ColorPickerField* bgRow_;
    SwitchRow* rotateSwitch_ = nullptr;
    QLabel* noBlock_;
};
