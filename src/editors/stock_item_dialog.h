#pragma once

#include "editors/item_editor_dialog.h"
#include "models/stock_candidate.h"

#include <QColor>

class HeaderOptions;
class ModuleThemePicker;
class PickedCard;
class SearchPickPanel;

// The editor of a stock item: the quote found by the symbol search, the
// duration, the theme, the header options and the optional background and
// text colours.
class StockItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial = {});
    using QWidget::show;

    StockItemDialog(std::optional<PlaylistItem> initial, QWidget* parent);

    const std::optional<StockCandidate>& selected() const { return selected_; }
    SearchPickPanel* searchPanel() const { return panel_; }
    PickedCard* pickedCard() const { return card_; }
    ModuleThemePicker* themePicker() const { return themePicker_; }
    HeaderOptions* headerOptions() const { return header_; }

protected:
    bool canSave() const override { return selected_.has_value(); }
    void refresh() override;
    void save() override;

private:
    std::optional<StockCandidate> selected_;
    QString theme_;
    bool headerLogo_;
    bool headerClock_;
    bool customBg_;
    QColor bg_;
    bool customText_;
    QColor text_;
    SearchPickPanel* panel_;
    PickedCard* card_;
    ModuleThemePicker* themePicker_;
    HeaderOptions* header_;
    QWidget* bgSection_;
    QWidget* textSection_;
};
