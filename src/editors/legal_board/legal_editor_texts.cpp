/*
 * Formats sizes, file names, counts and states as French text, and builds the small widgets that
 * show them: headings, row labels, pills, notes and captioned fields. Pills paint their own
 * rounded fill, and a state chip is one of them, so the same function colours it when it is made
 * and when its state changes later. Row labels keep their last measured height. The two focus
 * functions at the end work as a pair around a rebuild: the key is read while the old controls
 * exist and used once the new ones are in place.
 */
#include "editors/legal_board/legal_editor_texts.h"

#include "ui/text_label.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

QString legalSizeLabel(qint64 bytes)
{
    const double mib = double(bytes) / 1048576.0;
    // The test uses the unrounded value: 0.1 MiB is 104857.6 bytes, so 104858 bytes is the first
    // size shown as "0,1 Mo". QString::number() writes a point whatever the locale, hence the
    // replacement by a comma.
    if (mib >= 0.1)
        return QString::number(mib, 'f', 1).replace(u'.', u',') + QStringLiteral(" Mo");
    // Adding 1023 before the whole division rounds up: 1 byte gives 1 Ko, and 104857 bytes, just
    // under the Mo limit, give 103 Ko. Zero and negative sizes give 0 Ko.
    const qint64 kib = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
    return QString::number(kib) + QStringLiteral(" Ko");
}

QString legalBaseName(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    const qsizetype slash = p.lastIndexOf(u'/');
    // Without a slash the whole text is the name; a path that ends in a slash gives an empty name.
    return slash < 0 ? p : p.mid(slash + 1);
}

QString legalTitleFromFile(const QString& fileName)
{
    QString title = fileName;
    const qsizetype dot = title.lastIndexOf(u'.');
    // A dot in first place is kept, so ".pdf" stays as it is, and only the last extension goes:
    // "a.tar.gz" becomes "a.tar". A name such as "_.pdf" is left with one space, trimmed to
    // nothing, and ends as "Document".
    if (dot > 0)
        title.truncate(dot);
    title.replace(u'_', u' ');
    title = title.trimmed();
    return title.isEmpty() ? QStringLiteral("Document") : title;
}

QString legalDocumentCount(int n)
{
    return QString::number(n) + (n >= 2 ? QStringLiteral(" documents") : QStringLiteral(" document"));
}

QWidget* legalSection(const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 18, 0, 8);
    auto* label = new QLabel(text, box);
    // Without this, QLabel would guess the format and could render text that looks like HTML as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("legalSection"));
    QFont font = label->font();
    font.setPixelSize(15);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #2C638A;"));
    layout->addWidget(label);
    return box;
}

QString legalStateText(const QString& state)
{
    if (state == QLatin1String("scheduled"))
        return QStringLiteral("Programmé");
    if (state == QLatin1String("removed"))
        return QStringLiteral("Retiré");
    if (state == QLatin1String("toRemove"))
        return QStringLiteral("À retirer");
    // "shown" and any unknown state end here, matching the default green of legalSetChipState().
    return QStringLiteral("Affiché");
}

namespace {

// A label on a rounded fill, painted behind the label's own text: the rows
// of long lists show them, and make no style sheet of their own.
class Pill : public QLabel {
public:
    Pill(const QString& text, int radius, QWidget* parent) : QLabel(text, parent), radius_(radius)
    {
        setTextFormat(Qt::PlainText);
        // The margins count in the label's size hint, so the fill extends past the text by 8 px at
        // the sides and 2 px above and below.
        setContentsMargins(8, 2, 8, 2);
    }

    // The foreground goes through the palette, which the label's own text drawing reads; the
    // background is only kept for paintEvent(). The explicit update() covers a change of
    // background alone, which the palette does not see.
    void setColors(const QColor& background, const QColor& foreground)
    {
        background_ = background;
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, foreground);
        setPalette(palette);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // This painter must be destroyed before QLabel::paintEvent() opens its own, since a
            // widget takes one active painter at a time; the inner block ends it in time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(background_);
            painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
        }
        QLabel::paintEvent(event);
    }

private:
    int radius_;
    QColor background_;
};

// A word-wrapped line of a list's row: the layout of the list asks for its
// height several times at one width, and the text is measured once for each
// text, font and width.
class RowLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override
    {
        // Only the last width and text are remembered, so alternating between two widths measures
        // each time.
        if (width != width_ || text() != measured_) {
            width_ = width;
            measured_ = text();
            height_ = QLabel::heightForWidth(width);
        }
        return height_;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // A new font or style changes the height while text and width stay equal, which the test
        // in heightForWidth() can't notice; -1 forces a new measure.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            width_ = -1;
        QLabel::changeEvent(event);
    }

private:
    // Mutable because heightForWidth() is const and still has to store its result.
    mutable int width_ = -1;
    mutable int height_ = 0;
    mutable QString measured_;
};

}  // namespace

QLabel* legalRowLabel(const QString& text, TextRole role, QWidget* parent)
{
    auto* label = new RowLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    applyTextRole(label, role);
    return label;
}

QLabel* legalPill(const QString& text, const QColor& background, const QColor& foreground, int radius,
                  QWidget* parent)
{
    auto* pill = new Pill(text, radius, parent);
    pill->setColors(background, foreground);
    return pill;
}

QLabel* legalStateChip(const QString& state, QWidget* parent)
{
    auto* chip = new Pill(QString(), 8, parent);
    chip->setObjectName(QStringLiteral("stateChip"));
    QFont font = chip->font();
    font.setPixelSize(11);
    font.setBold(true);
    chip->setFont(font);
    // Keeps the chip at its size hint, so a layout doesn't stretch the fill across the row.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    legalSetChipState(chip, state);
    return chip;
}

void legalSetChipState(QLabel* chip, const QString& state)
{
    QColor background(0xDF, 0xF3, 0xE4);
    QColor foreground(0x17, 0x66, 0x3A);
    if (state == QLatin1String("scheduled")) {
        background = QColor(0xE3, 0xEA, 0xF0);
        foreground = QColor(0x3D, 0x4C, 0x58);
    } else if (state == QLatin1String("removed")) {
        background = QColor(0xF1, 0xE4, 0xE4);
        foreground = QColor(0x8A, 0x2D, 0x2D);
    } else if (state == QLatin1String("toRemove")) {
        background = QColor(0xFD, 0xEB, 0xD3);
        foreground = QColor(0x9A, 0x4A, 0x00);
    }
    // Only a pill takes the colours; another kind of label just gets the text. The chip itself
    // must not be null.
    if (auto* pill = dynamic_cast<Pill*>(chip))
        pill->setColors(background, foreground);
    chip->setText(legalStateText(state));
}

QLabel* legalNote(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    // A palette rather than a style sheet: notes are made in long lists.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0, 138));
    label->setPalette(palette);
    return label;
}

QWidget* legalLabelled(const QString& label, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(4);
    auto* caption = new QLabel(label, box);
    caption->setTextFormat(Qt::PlainText);
    caption->setBuddy(field);
    layout->addWidget(caption);
    // The box now owns the field. A change of parent hides a widget, hence the show() below.
    field->setParent(box);
    field->setAccessibleName(label);
    field->show();
    layout->addWidget(field);
    return box;
}

QString legalFocusKey(const QWidget* area)
{
    // The window's focus widget: the one that has, or will have again when
    // the window is active, the keyboard focus.
    QWidget* focused = area ? area->window()->focusWidget() : nullptr;
    // The key is also empty when the area itself has the focus, as a widget is not its own
    // ancestor, or when the focused control has no "focusKey".
    return focused && area->isAncestorOf(focused) ? focused->property("focusKey").toString() : QString();
}

void legalRestoreFocus(QWidget* area, const QString& key)
{
    if (key.isEmpty())
        return;
    // The search goes through all levels below the area and the first match wins, so a key should
    // be unique within it. With no match the focus stays where it is.
    for (QWidget* control : area->findChildren<QWidget*>()) {
        if (control->property("focusKey").toString() == key) {
            control->setFocus();
            return;
        }
    }
}
