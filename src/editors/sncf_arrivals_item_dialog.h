#pragma once

#include "editors/sncf_item_dialog.h"

// The editor of an arrivals board (sncf_arrivals item); the departures
// editor's dialog with its own kind, titles and help text.
class SncfArrivalsItemDialog : public SncfItemDialog {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial = {});
    using QWidget::show;

    SncfArrivalsItemDialog(std::optional<PlaylistItem> initial, QWidget* parent);
};
