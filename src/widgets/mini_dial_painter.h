#pragma once

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

// The small analogue dial of the clock previews: sixty ticks, the numerals of
// the chosen set, the hour and minute hands in the ink colour, the second hand
// and the hub in the accent colour. It draws into any size, centred, with a
// radius of half the shorter side.
//
//     MiniDialPainter dial({.background = bg, .ink = ink, .accent = accent, .numerals = "roman"});
//     dial.paint(&painter, QSizeF(150, 150));
class MiniDialPainter {
public:
    struct Fields {
        std::optional<QColor> background{};  // none: the dial is not filled
        QColor ink = Qt::white;
        QColor accent = QColor::fromRgba(0xFFF4B331);
        QString numerals = QStringLiteral("all");  // normalised before drawing
        bool showSeconds = true;
        int hour = 10;
        int minute = 8;
        int second = 32;
    };

    // A numeral drawn on the dial: its position k on the dial (0 at 12
    // o'clock, one step per hour) and its text.
    struct Numeral {
        int position;
        QString text;

        bool operator==(const Numeral&) const = default;
    };

    explicit MiniDialPainter(Fields fields) : f_(std::move(fields)) {}

    const Fields& fields() const { return f_; }

    // Draws the dial into a box of `size` whose top left corner is the
    // painter's origin. Nothing is drawn when the box is empty.
    void paint(QPainter* painter, const QSizeF& size) const;

    // True when another look is asked for than `old`'s; the time alone does
    // not count, since every user shows the same time.
    bool shouldRepaint(const MiniDialPainter& old) const;

    // The numerals of a set ("all", "quarters", "roman", "none"; anything else
    // reads as "all"), in dial order.
    static QList<Numeral> numeralsOf(const std::optional<QString>& numerals);

private:
    Fields f_;
};
