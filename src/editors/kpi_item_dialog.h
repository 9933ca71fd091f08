#pragma once

#include "editors/sheet_item_dialog.h"

// The editor of a key-figure item: a published sheet with two columns
// "titre" and "valeur", one row per figure.
class KpiItemDialog : public SheetItemDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 10;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    KpiItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

protected:
    PlaylistItem build(const Values& values) const override;
};
