#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

// The small preview of a text-like item (text, key figure, menu of the day):
// a box 90 high with rounded corners filled with the background colour, or
// covered by the background photo darkened by black at 40 % inside its 8-px
// margin, and the item's text on at most two lines, elided, placed by the
// alignment ("left", "right", anything else centred). The owner sets every
// value; the widget only draws them.
class SlidePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 90;
    static constexpr int kMargin = 8;
    static constexpr qreal kRadius = 8;

    explicit SlidePreview(QWidget* parent = nullptr);

    void setBackground(const QColor& color);
    // The photo covering the box; none (or a file that does not read) for
    // the plain colour. The file is read again only when the path changes.
    void setPhoto(const std::optional<QString>& path);
    void setText(const QString& text);
    void setTextColor(const QColor& color);
    void setTextFont(const QFont& font);
    void setAlignment(const QString& align);

    QColor background() const { return background_; }
    bool hasPhoto() const { return !photo_.isNull(); }
    QString text() const { return text_; }
    QColor textColor() const { return textColor_; }
    QFont textFont() const { return font_; }
    QString alignment() const { return align_; }
    // Where the text block stands in the box, from the alignment.
    Qt::Alignment blockAlignment() const;
    // The lines drawn, after wrapping to two and eliding.
    QStringList shownLines() const;

    QSize sizeHint() const override;

    // The font of the text preview: the player's family name mapped to a
    // local font for the preview only (none: the application's font), bold,
    // at the item's size divided by 3 held within 10..28.
    static QFont textItemFont(const std::optional<QString>& family, double fontSize);
    static int textItemPixelSize(double fontSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList layoutLines(int width) const;

    QColor background_ = Qt::black;
    QColor textColor_ = Qt::white;
    std::optional<QString> photoPath_;
    QImage photo_;
    QString text_;
    QFont font_;
    QString align_ = QStringLiteral("center");
};
