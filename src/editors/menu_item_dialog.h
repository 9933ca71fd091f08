#pragma once

#include "editors/sheet_item_dialog.h"

// The editor of a menu-of-the-day item: a published sheet with a column
// "Jour" (the player picks the row of the day), an optional column "Service"
// and any other columns shown with their headings.
class MenuItemDialog : public SheetItemDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 15;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    MenuItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

protected:
    PlaylistItem build(const Values& values) const override;
};
