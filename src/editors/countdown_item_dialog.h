#pragma once

#include "editors/item_editor_dialog.h"

#include <QColor>
#include <QString>
#include <QTime>

#include <optional>

class MaterialButton;
class QLabel;
class QLineEdit;
class SegmentedChoice;

// The editor of a countdown item: the label shown, the mode ("once": one
// precise local date and time; "daily": a time of day that comes back every
// day) with its target, the colours, an optional background photo and the
// duration. Both targets are kept while the mode is switched; only the chosen
// mode's target is written into the item.
class CountdownItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 10;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    CountdownItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    // The daily time of a stored target "H:M": hour and minute read as whole
    // numbers (17 for an hour that is not one, 0 for a minute that is missing
    // or not one); none stored reads "17:00". A time outside a day gives 17:00.
    static QTime readDailyTime(const std::optional<QString>& target);

    // ---- State ---------------------------------------------------------------
    bool isDaily() const { return daily_; }
    QTime dailyTime() const { return dailyTime_; }
    const std::optional<QString>& onceTarget() const { return onceTarget_; }
    QColor background() const { return bgColor_; }
    QColor textColor() const { return textColor_; }

    // The once target as "dd/MM/yyyy HH:mm"; none when there is none or it
    // does not read as an ISO 8601 date and time.
    std::optional<QString> onceTargetLabel() const;
    // The daily time as "HH:mm".
    QString dailyTimeLabel() const;

    // The date picker, then the time picker; cancelling either changes
    // nothing. Completes when both are over.
    QCoro::Task<void> pickOnceTarget();
    QCoro::Task<void> pickDailyTime();

    // ---- Controls ------------------------------------------------------------
    QLineEdit* labelField() const { return label_; }
    SegmentedChoice* modeChoice() const { return mode_; }
    QLabel* dailyNote() const { return dailyNote_; }
    MaterialButton* dailyButton() const { return dailyButton_; }
    MaterialButton* onceButton() const { return onceButton_; }

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    bool daily_;
    QTime dailyTime_;
    std::optional<QString> onceTarget_;
    QColor bgColor_;
    QColor textColor_;

    QLineEdit* label_;
    SegmentedChoice* mode_;
    QLabel* dailyNote_;
    MaterialButton* dailyButton_;
    MaterialButton* onceButton_;
};
