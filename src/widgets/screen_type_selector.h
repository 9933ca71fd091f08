#pragma once

#include "models/screen_type.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

// A grid of the six screen shapes to pick from, one tile per type in
// declaration order. The tile of `selected` is highlighted, the tile of
// `detected` carries the mark "Détecté"; tapping any tile (the selected one
// too) calls `onChanged` with its type. The selector keeps no choice of its
// own: its owner sets the selection again.
//
// Tiles per row follow the width the selector is given: 6 from 600 px, 3 from
// 300 px, else 2; tiles are 8 px apart both ways. Left to its size hint it
// lays out as if 360 px wide.
class ScreenTypeSelector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr int kUnboundedWidth = 360;

    ScreenTypeSelector(std::optional<ScreenType> selected, std::optional<ScreenType> detected,
                       std::function<void(ScreenType)> onChanged, QWidget* parent = nullptr);

    std::optional<ScreenType> selected() const { return selected_; }
    std::optional<ScreenType> detected() const { return detected_; }
    void setSelected(std::optional<ScreenType> type);
    void setDetected(std::optional<ScreenType> type);

    // The tile of a type (a button whose accessible name is the type's label).
    QAbstractButton* tile(ScreenType type) const;

    static int tilesPerRow(int availableWidth);
    static int tileWidth(int availableWidth);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTiles();
    void refresh();

    std::optional<ScreenType> selected_;
    std::optional<ScreenType> detected_;
    std::function<void(ScreenType)> onChanged_;
    QList<QAbstractButton*> tiles_;
};
