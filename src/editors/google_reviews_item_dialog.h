#pragma once

#include "editors/item_editor_dialog.h"
#include "models/place_candidate.h"

class ModuleThemePicker;
class PickedCard;
class SearchPickPanel;

// The editor of a Google reviews item: the business found by the places
// search, the duration, the theme and how many reviews show side by side.
class GoogleReviewsItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial = {});
    using QWidget::show;

    GoogleReviewsItemDialog(std::optional<PlaylistItem> initial, QWidget* parent);

    const std::optional<PlaceCandidate>& business() const { return business_; }
    qint64 reviewsPerPage() const { return perPage_.toLongLong(); }
    SearchPickPanel* searchPanel() const { return panel_; }
    PickedCard* pickedCard() const { return card_; }
    ModuleThemePicker* themePicker() const { return themePicker_; }
    QList<ChoiceChip*> perPageChips() const { return chips_; }

protected:
    bool canSave() const override { return business_.has_value(); }
    void refresh() override;
    void save() override;

private:
    std::optional<PlaceCandidate> business_;
    QString theme_;
    QString perPage_;
    SearchPickPanel* panel_;
    PickedCard* card_;
    ModuleThemePicker* themePicker_;
    QList<ChoiceChip*> chips_;
};
