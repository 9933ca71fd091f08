#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A square preview of the QR code of an address, black on white as the
// player draws it whatever the item's colours; an empty grey square with a
// QR icon while there is nothing to encode (or too much for a code).
class QrCodePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 120;

    explicit QrCodePreview(QWidget* parent = nullptr);

    // Encodes the text again only when it changed; the empty text clears.
    void setText(const QString& text);
    QString text() const { return text_; }
    // The code drawn; a null image when none is.
    const QImage& code() const { return code_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QImage code_;
};
