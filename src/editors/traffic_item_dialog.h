#pragma once

#include "editors/item_editor_dialog.h"
#include "models/place_candidate.h"

class ModuleThemePicker;
class PickedCard;
class SearchPickPanel;

// The editor of a road-traffic item: the starting and arrival places found by
// the places search (the start first), the duration and the theme.
class TrafficItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial = {});
    using QWidget::show;

    TrafficItemDialog(std::optional<PlaylistItem> initial, QWidget* parent);

    const std::optional<PlaceCandidate>& origin() const { return origin_; }
    const std::optional<PlaceCandidate>& destination() const { return destination_; }
    SearchPickPanel* searchPanel() const { return panel_; }
    PickedCard* originCard() const { return originCard_; }
    PickedCard* destinationCard() const { return destinationCard_; }

protected:
    bool canSave() const override { return origin_ && destination_; }
    void refresh() override;
    void save() override;

private:
    // The search field shows the text of the place being searched: each place
    // keeps its own text.
    void showQueryOf(bool origin);

    std::optional<PlaceCandidate> origin_;
    std::optional<PlaceCandidate> destination_;
    QString theme_;
    QString originQuery_;
    QString destinationQuery_;
    bool searchingOrigin_ = true;
    SearchPickPanel* panel_;
    PickedCard* originCard_;
    PickedCard* destinationCard_;
    ModuleThemePicker* themePicker_;
};
