#pragma once

#include "editors/item_editor_dialog.h"
#include "models/playlist_item.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QPushButton;
class SegmentedChoice;

class ChoiceChip;
class ColorPickerField;
class DialNumeralsPicker;
class MaterialButton;
class QLineEdit;
class SwitchRow;

// The editor of a clock item: a digital clock drawn from a date pattern (in
// the players' pattern letters), or an analog dial with optional numerals and
// an optional block with a small title, the time, the date and a small message
// beside it. Entries of the item's extra that it does not know survive an edit.
class ClockItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    struct Preset {
        QString pattern;
        QString label;
    };
    // "HH:mm", "HH:mm:ss" and "EEEE d MMMM 'à' HH:mm" with their chip labels.
    static const QList<Preset>& presets();
    static constexpr qint64 kDefaultDuration = 8;

    // Opens the editor over `context` on `initial` (none: a new clock);
    // completes with the item, or none when cancelled or dismissed.
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    explicit ClockItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    // ---- State ---------------------------------------------------------------
    const QString& style() const { return style_; }
    const QString& numerals() const { return numerals_; }
    bool details() const { return details_; }
    bool showsAdvancedFormat() const { return showAdvancedFormat_; }
    QColor background() const { return bg_; }
    QColor textColor() const { return text_; }
    // The digital preview's text: the format applied to the time of the last
    // change, or "Format invalide".
    QString previewText() const;
    // The texts of the analog preview's details block, top to bottom.
    QStringList previewDetails() const;

    // ---- Controls ------------------------------------------------------------
    QWidget* preview() const { return preview_; }
    QPushButton* styleSegment(const QString& style) const;
    DialNumeralsPicker* numeralsPicker() const { return numeralsPicker_; }
    SwitchRow* detailsSwitch() const { return detailsSwitch_; }
    QLineEdit* labelField() const { return labelField_; }
    QLineEdit* messageField() const { return messageField_; }
    ChoiceChip* presetChip(int index) const { return presetChips_.value(index); }
    MaterialButton* advancedButton() const { return advanced_; }
    QLineEdit* formatField() const { return format_; }
    // The colour row "Couleur de fond" ("bg") or the text colour's row shown
    // for the current style ("text").
    ColorPickerField* colorRow(const QString& key) const;

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    QString style_;
    QString numerals_;
    bool details_;
    bool showAdvancedFormat_;
    QColor bg_;
    QColor text_;

    QWidget* preview_;
    SegmentedChoice* mode_;
    QWidget* analogRows_;
    DialNumeralsPicker* numeralsPicker_;
    SwitchRow* detailsSwitch_;
    QWidget* detailRows_;
    QLineEdit* labelField_;
    QLineEdit* messageField_;
    QWidget* digitalRows_;
    QList<ChoiceChip*> presetChips_;
    MaterialButton* advanced_;
    QWidget* formatRows_;
    QLineEdit* format_;
    ColorPickerField* bgRow_;
    ColorPickerField* inkRow_;
    ColorPickerField* textRow_;
};
