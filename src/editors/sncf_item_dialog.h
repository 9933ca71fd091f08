#pragma once

#include "editors/item_editor_dialog.h"
#include "models/station_candidate.h"

class ModuleThemePicker;
class PickedCard;
class SearchPickPanel;

// The editor of a departures board (sncf item): the station found by the
// SNCF place search, the duration and the theme. The arrivals board's editor
// is the same dialog with its own kind, titles and help text.
class SncfItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial = {});
    using QWidget::show;

    SncfItemDialog(std::optional<PlaylistItem> initial, QWidget* parent);

    const std::optional<StationCandidate>& picked() const { return picked_; }
    SearchPickPanel* searchPanel() const { return panel_; }
    PickedCard* pickedCard() const { return card_; }
    ModuleThemePicker* themePicker() const { return themePicker_; }

protected:
    // What tells the departures and arrivals editors apart.
    struct Board {
        QString addTitle;
        QString editTitle;
        QString help;
        bool arrivals;
    };
    SncfItemDialog(std::optional<PlaylistItem> initial, QWidget* parent, const Board& board);

    bool canSave() const override { return picked_.has_value(); }
    void refresh() override;
    void save() override;

private:
    bool arrivals_;
    std::optional<StationCandidate> picked_;
    QString theme_;
    SearchPickPanel* panel_;
    PickedCard* card_;
    ModuleThemePicker* themePicker_;
};
