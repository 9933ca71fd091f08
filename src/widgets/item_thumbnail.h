#pragma once

#include "models/playlist_item.h"

#include <QColor>
#include <QString>
#include <QWidget>

// The square preview of a programme item: its picture, or an icon or a short
// text on a coloured square, by kind. Sizes in use: 64 on the item tile, 40 on
// the video tile, 32 in the programmes list, 80 in the publishing sheet. With
// `roundScreen`, picture previews are cut to a circle.
class ItemThumbnail : public QWidget {
    Q_OBJECT
public:
    // What the thumbnail draws, worked out from the item.
    struct Look {
        enum class Shape { rounded, circle };
        Shape shape = Shape::rounded;
        qreal radius = 0;           // corners of a rounded shape
        QColor fill;                // solid fill; invalid: none
        QColor gradientFrom;        // top-left to bottom-right, when valid
        QColor gradientTo;
        QString picture;            // an existing picture covering the square
        bool shade = false;         // black at 40 % over the picture
        QString icon;               // a Material icon in the centre...
        QString text;               // ...or a bold text
        QColor ink;                 // colour of the icon or the text
        qreal contentSize = 0;      // side of the icon, pixel size of the text
    };

    ItemThumbnail(const PlaylistItem& item, qreal size, bool roundScreen, QWidget* parent = nullptr);

    void setItem(const PlaylistItem& item, bool roundScreen);
    const PlaylistItem& item() const { return item_; }
    bool roundScreen() const { return roundScreen_; }
    qreal side() const { return size_; }

    // Checks the picture files as it goes (a deleted file gives the placeholder).
    static Look lookOf(const PlaylistItem& item, qreal size, bool roundScreen);
    // Whether the picture it shows, if any, is decoded (pictures are decoded
    // off the window's thread; the square shows its fill meanwhile).
    bool isPictureReady() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlaylistItem item_;
    qreal size_;
    bool roundScreen_;
};
