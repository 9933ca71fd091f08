/*
 * Shows the board's documents in folders, a root rubric with its sub-rubrics inside, and lets the
 * operator search, deposit, edit, withdraw and purge them. refresh() sets the buttons from the
 * editor's state and has Lines flatten the folders into keyed rows, then passes the old and new
 * keys on for the list to follow. The list gets its widgets from Lines; a FolderLine can be
 * rebound to another row, so its controls act by id and look the document up at the click. Changes
 * to the board go through the editor's changed(), while opening folders and searching only refresh
 * this tab. The coroutines check that the editor still exists after waiting.
 */
#include "editors/legal_board/legal_documents_tab.h"

#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/legal_board/legal_document_dialog.h"
#include "editors/legal_board/legal_editor_texts.h"
#include "editors/legal_board/legal_icon_tile.h"
#include "editors/legal_board/legal_row_changes.h"
#include "models/legal_duration.h"
#include "models/legal_picto.h"
#include "ui/card.h"
#include "ui/dialogs.h"
#include "ui/icon_button.h"
#include "ui/lazy_row_list.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/text_label.h"
#include "ui/theme.h"
#include "utils/app_clock.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QtMath>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextLayout>
#include <QUuid>

#include <cmath>
#include <QVBoxLayout>

namespace {

// Given to pickFile(), which ends its message about a file over kDocumentMaxBytes with it.
const QString kDocumentHint = QStringLiteral(
    "Il ne passerait pas par e-mail depuis la borne. Pour l'alléger :\n"
    "• Adobe Acrobat : Fichier › Enregistrer sous un autre › PDF de taille réduite\n"
    "• Mac (Aperçu) : Fichier › Exporter › Filtre Quartz « Reduce File Size »\n"
    "• Scanner : 150 ppp, niveaux de gris\n"
    "Puis déposez-le de nouveau.");

// 8 × 1024 × 1024 bytes, the "8 Mo" that the intro card of the tab announces; the two have to
// change together.
constexpr qint64 kDocumentMaxBytes = 8388608;

// What the folders' lines may cost to make in one turn of the event loop, in
// milliseconds.
constexpr int kMakingBudgetMs = 8;

// The folders' measures: the space between two folders, a folder's inner
// margin, its body's side and bottom margins, the space between the lines of
// a body, and a sub-folder's indent and the space above it.
constexpr int kFolderGap = 8;
constexpr int kPad = 4;
constexpr int kSide = 8;
constexpr int kBodyBottom = 6;
constexpr int kLineGap = 2;
// With this indent a sub-folder's card starts 4 + 8 + 24 = 36 pixels from the left.
// FolderLine::paintEvent() and Lines::frameFolder() each add this up for themselves, from the same
// constants.
constexpr int kIndent = 24;
constexpr int kSubTop = 6;
constexpr int kRadius = 12;

// The ink of the icons of the lines.
const QColor kIconInk(0x5F, 0x71, 0x80);

// Where the frames of the folder cards run through one line: the line's
// content margins, the top of a card starting in it, the distance from its
// bottom of a card ending in it (-1: the card runs on), and the separator
// drawn above a document.
struct Frame {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    int rootTop = -1;
    int rootBottom = -1;
    // When this is false, subTop and subBottom are not read.
    bool inSub = false;
    int subTop = -1;
    int subBottom = -1;
    int separator = -1;

    bool operator==(const Frame&) const = default;

    // Holds all ten fields, since it is part of the key under which a line's picture is cached and
    // part of the row's signature. A field left out would let two different frames share one
    // picture.
    QString signature() const
    {
        return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
            .arg(top).arg(bottom).arg(left).arg(right).arg(rootTop).arg(rootBottom).arg(inSub).arg(subTop)
            .arg(subBottom).arg(separator);
    }
};

// A document's title on at most two lines, the rest cut with an ellipsis
// (laid out again at each width); assistive tools read the whole title.
class TwoLineTitle : public QLabel {
public:
    explicit TwoLineTitle(QWidget* parent) : QLabel(parent)
    {
        // Titles are the operator's text: one containing "<b>" shows as typed instead of being
        // read as markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setMinimumWidth(60);
        // The row alone decides the width, so a long title cannot push the state chip and the
        // button out.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void setTitle(const QString& title)
    {
        if (title == title_ && !text().isEmpty())
            return;
        title_ = title;
        // The stored layout belongs to the former title. Without this, fit() would give the old
        // text back at an unchanged width.
        measuredWidth_ = -1;
        setAccessibleName(title);
        setText(fitted(contentsRect().width()));
        updateGeometry();
    }

    // Its width follows the row's; its height, heightForWidth(): neither asks
    // for the whole title to be laid out as a label does.
    QSize sizeHint() const override { return {60, fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The height of the title as it will show at that width: two lines at most.
    int heightForWidth(int width) const override
    {
        // Measures the same inner width that the text is drawn in, then adds the margins back to
        // the height.
        const QMargins m = contentsMargins();
        const int inner = width - m.left() - m.right();
        if (inner <= 0)
            return QLabel::heightForWidth(width);
        return fit(inner).height + m.top() + m.bottom();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // Line breaks and heights depend on the font, so the stored layout no longer holds.
        if (event->type() == QEvent::FontChange)
            measuredWidth_ = -1;
        QLabel::changeEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        const QString shown = fitted(contentsRect().width());
        // Set only when the cut falls elsewhere: setText() asks for a new layout, which a resize
        // should not cause for the same text.
        if (shown != text())
            setText(shown);
    }

private:
    struct Fit {
        QString text;
        int height = 0;
    };

    // Before the label has any width there is nothing to fit to, and the whole title stands in.
    QString fitted(int width) const { return width <= 0 ? title_ : fit(width).text; }

    // The title laid out at that width (once per title, font and width): its
    // first two lines, the second cut with an ellipsis when more follow.
    const Fit& fit(int width) const
    {
        // One result is kept, for the last width asked. The returned reference leads to it and is
        // overwritten by a call at another width, so it should be read at once.
        if (width == measuredWidth_)
            return fit_;
        measuredWidth_ = width;
        QTextLayout layout(title_, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        int secondStart = -1;
        qreal height = 0;
        // Lines past the second add no height but are still counted, as their number tells whether
        // the title has to be cut.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (++lines == 2)
                secondStart = line.textStart();
            if (lines <= 2)
                height += line.height();
        }
        layout.endLayout();
        // At least one line of the font high, and rounded up so that the lowest pixels are not cut
        // off.
        fit_.height = std::max(int(std::ceil(height)), fontMetrics().height());
        if (lines <= 2) {
            fit_.text = title_;
        } else {
            // Everything from the second line on is cut to one line's width. With lines starting
            // at characters 0, 31 and 60, the label gets characters 0 to 30 whole, then as much
            // from 31 on as fits beside the ellipsis.
            const QString rest = title_.mid(secondStart);
            fit_.text = title_.left(secondStart) + fontMetrics().elidedText(rest, Qt::ElideRight, width);
        }
        return fit_;
    }

    QString title_;
    mutable int measuredWidth_ = -1;
    mutable Fit fit_;
};

// Whether the document is past its last day ("removed") at `now`. Only a
// last day of today or before can be past: the other documents are not
// asked, which spares each of them a conversion of local times.
bool removedAt(const LegalDocument& d, const QDateTime& now)
{
    // A last day of today passes the date test as well, so stateAt() decides on it.
    return d.lastDay && *d.lastDay <= now.date() && d.stateAt(now) == QLatin1String("removed");
}

// Used for both the visible text and the row's signature, so the two cannot drift apart.
QString periodOf(const LegalDocument& d)
{
    const QString period =
        d.lastDay ? QStringLiteral("Affiché du ") + LegalDocument::frDay(d.publishedAt.date()) + QStringLiteral(" au ") +
                        LegalDocument::frDay(*d.lastDay)
                  : QStringLiteral("Affiché depuis le ") + LegalDocument::frDay(d.publishedAt.date());
    return period + QStringLiteral(" · ") + legalSizeLabel(d.sizeBytes);
}

// A rounded card's fill and outline at one size and in one look, drawn once
// and then copied: the lines of the folders show the same few shapes over
// and over, and an antialiased outline costs much more to draw than a copy.
QPixmap sharedShape(const QString& key, const QSize& size, qreal ratio, const std::function<void(QPainter&)>& draw)
{
    // The caller's key stands for the look. Size and pixel ratio are added here, so that a picture
    // is not reused at another size or on a screen of another density.
    const QString full = QStringLiteral("legalShape|%1|%2x%3|%4").arg(key).arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(full, &pixmap)) {
        // Rounded up for fractional ratios: 101 pixels at 1.25 give 126.25, hence 127, and the
        // last column is not lost.
        pixmap = QPixmap(QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        // Painting has to end before the pixmap is shared with the cache.
        painter.end();
        // The cache may drop the picture later, and the next paint then draws it again. The copy
        // in hand is returned whether or not the cache took it.
        QPixmapCache::insert(full, pixmap);
    }
    return pixmap;
}

// A card of the folders (a header, a document): drawn as Card draws itself,
// from a shared picture while it is not pressed.
template <typename Base>
class SharedLookCard : public Base {
public:
    using Base::Base;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The pressed look is left to Card's own painting and is not cached.
        if (pressed_) {
            Base::paintEvent(event);
            return;
        }
        const ColorScheme& s = Theme::scheme();
        QColor fill = fill_.isValid() ? fill_ : s.surfaceContainerLow;
        // The hover tint shows only on a card that would react to a click; a header loses it
        // during a search, when it is not clickable.
        if (this->isClickable() && this->isEnabled() && this->underMouse())
            fill = Theme::blend(fill, s.onSurface, 0.06);
        const bool focused = this->hasFocus();
        const QColor pen = focused ? s.secondary : s.outlineVariant;
        // Fill, outline colour and focus are what the drawing below takes from this card besides
        // its size. Anything further it came to depend on would have to join the key.
        const QString key = fill.name(QColor::HexArgb) + u'|' + pen.name(QColor::HexArgb) + u'|' + QString::number(focused);
        const QSize size = this->size();
        QPainter painter(this);
        painter.drawPixmap(0, 0, sharedShape(key, size, this->devicePixelRatioF(), [&](QPainter& p) {
            QPainterPath path;
            // Moved in by half a pixel, so that the one-pixel outline falls on whole pixels and
            // stays sharp.
            path.addRoundedRect(QRectF(QRect(QPoint(), size)).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
            p.fillPath(path, fill);
            p.setPen(QPen(pen, focused ? 2.0 : 1.0));
            p.drawPath(path);
        }));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // A right click, or a press on a card that is not clickable, keeps the shared picture.
        pressed_ = event->button() == Qt::LeftButton && this->isClickable();
        Base::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        pressed_ = false;
        Base::mouseReleaseEvent(event);
    }

    // The fill given to Card::setColor() (invalid: the theme's).
    void setFill(const QColor& color)
    {
        // Kept here as well because the shared picture is painted from fill_. A direct call of
        // setColor() would not reach that picture.
        fill_ = color;
        this->setColor(color);
    }

private:
    bool pressed_ = false;
    QColor fill_;
};

// What a line's controls do, for the rubric or document they are bound to.
struct LineActions {
    // The controls pass ids and not references: a line can be bound to another rubric or document,
    // and the board's lists can change between two clicks.
    std::function<void(const QString& rubricId)> toggle;
    std::function<void(const QString& rubricId)> deposit;
    std::function<void(const QString& documentId)> edit;
    std::function<void(const QString& documentId)> remove;
};

// A Material icon at one size and colour, shared by every line that shows it.
QPixmap sharedGlyph(const QString& name, const QColor& color, int size, qreal ratio)
{
    // The pixel ratio is part of the key, so a window moved to a denser screen gets its own sharp
    // icon.
    const QString key = QStringLiteral("legalGlyph|%1|%2|%3|%4").arg(name, color.name(QColor::HexArgb)).arg(size).arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = MaterialIcons::pixmap(name, color, size, ratio);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

// The kind of a document, as an icon in front of its title: read out as
// "PDF" or "Image".
class KindIcon : public QWidget {
public:
    explicit KindIcon(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(24, 24);
        // Clicks on the icon go through to the row, which opens the document.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setPdf(bool pdf)
    {
        name_ = pdf ? QStringLiteral("picture_as_pdf") : QStringLiteral("image");
        setAccessibleName(pdf ? QStringLiteral("PDF") : QStringLiteral("Image"));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, sharedGlyph(name_, kIconInk, width(), devicePixelRatioF()));
    }

private:
    QString name_;
};

// "Déposer" in a folder's header: a text button with a plus, painted by
// itself (a style sheet per header would cost each line a style of its own).
class DepositButton : public QPushButton {
public:
    explicit DepositButton(QWidget* parent) : QPushButton(QStringLiteral("Déposer"), parent)
    {
        setObjectName(QStringLiteral("folderDeposit"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Keeps Enter elsewhere in a dialog from pressing this button.
        setAutoDefault(false);
        // Has the button repainted when the mouse comes or goes, which paintEvent() needs as it
        // reads underMouse().
        setAttribute(Qt::WA_Hover);
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        setFont(bold);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Adds up what paintEvent() draws: 2 for the focus ring, 10 of padding, the plus of 18, a gap
    // of 6, the text, then 10 and 2 again, so 48 pixels plus the text. The height is at least 2 +
    // 6 + 20 + 6 + 2 = 36. The offsets in paintEvent() have to follow any change here.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {2 + 10 + kPlus + 6 + metrics.horizontalAdvance(text()) + 10 + 2,
                2 + 6 + std::max(20, metrics.height()) + 6 + 2};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = Theme::scheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        // At the usual 36 pixels the box is 34 high and the radius 17, which makes the ends fully
        // round; a taller button stops at 18.
        const qreal radius = std::min(18.0, box.height() / 2);
        if (isEnabled() && (isDown() || underMouse())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::blend(s.surface, s.primary, isDown() ? 0.12 : 0.08));
            painter.drawRoundedRect(box, radius, radius);
        }
        if (hasFocus()) {
            painter.setPen(QPen(s.secondary, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, radius, radius);
        }
        const QColor ink = isEnabled() ? s.primary : Theme::blend(s.surface, s.onSurface, 0.38);
        // The same 2 + 10 as at the start of sizeHint().
        const int x = 2 + 10;
        painter.drawPixmap(x, (height() - kPlus) / 2, sharedGlyph(QStringLiteral("add"), ink, kPlus, devicePixelRatioF()));
        painter.setPen(ink);
        painter.drawText(QRect(x + kPlus + 6, 0, width() - x - kPlus - 6, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }

private:
    static constexpr int kPlus = 18;
};

// A folder's header: its rubric's tile, name, documents to withdraw, count,
// "Déposer" and the arrow of its state (drawn here, not a control of its
// own: the header's description says "ouvert" or "fermé").
class FolderHeader : public SharedLookCard<Card> {
public:
    FolderHeader(const LineActions* actions, QWidget* parent) : SharedLookCard(parent), actions_(actions)
    {
        setObjectName(QStringLiteral("folderHeader"));
        // Transparent is a valid colour, so paintEvent() does not fall back on the theme's fill,
        // and the folder card that FolderLine paints shows through.
        setFill(Qt::transparent);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(8, 6, 6, 6);
        h->setSpacing(10);
        // The look given here is a placeholder until bind() calls showRubric().
        tile_ = new LegalIconTile(std::nullopt, std::nullopt, QStringLiteral("color"), QColor(0x2C5D8A), 30, QString(),
                                  this);
        h->addWidget(tile_);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        name_ = legalRowLabel(QString(), TextRole::Bold, this);
        name_->setObjectName(QStringLiteral("name"));
        texts->addWidget(name_);
        pending_ = legalRowLabel(QString(), TextRole::Small, this);
        applyTextRole(pending_, TextRole::Small, QColor(0x9A, 0x4A, 0x00));
        pending_->setObjectName(QStringLiteral("toRemove"));
        pending_->hide();
        texts->addWidget(pending_);
        h->addLayout(texts, 1);
        badge_ = legalPill(QString(), QColor(0xE3, 0xEA, 0xF0), QColor(0x3D, 0x4C, 0x58), 9, this);
        badge_->setObjectName(QStringLiteral("badge"));
        h->addWidget(badge_);
        deposit_ = new DepositButton(this);
        h->addWidget(deposit_);
        // Keeps free the place where paintEvent() draws the arrow, just inside the right margin.
        h->addSpacing(kArrow);
        QObject::connect(deposit_, &QPushButton::clicked, this, [this] {
            // The id is empty while the header is unbound, and the click then does nothing.
            if (!id_.isEmpty())
                actions_->deposit(id_);
        });
        QObject::connect(this, &Card::clicked, this, [this] {
            if (!id_.isEmpty())
                actions_->toggle(id_);
        });
    }

    struct State {
        bool sub = false;
        bool open = false;
        bool searching = false;
        int count = 0;
        int toRemove = 0;  // shown when above zero
    };

    // Sets again whatever a former rubric or unbind() may have left, including the enabled state
    // and the focus policy of the button. A property forgotten here would show the previous
    // folder's value on a recycled line.
    void bind(const LegalRubric& rubric, const LegalFileMap& files, const State& state)
    {
        id_ = rubric.id;
        setProperty("rubricId", rubric.id);
        setProperty("focusKey", QStringLiteral("folder:") + rubric.id);
        // During a search the folders are held open, so a click could not close them.
        setClickable(!state.searching);
        setAccessibleName(rubric.name);
        setAccessibleDescription(state.open ? QStringLiteral("ouvert") : QStringLiteral("fermé"));
        tile_->showRubric(rubric, files, state.sub ? 26 : 30);
        name_->setText(rubric.name);
        // The font is set only when the size really changes between root and sub-folder, sparing a
        // new layout at each bind.
        if (QFont font = name_->font(); font.pixelSize() != (state.sub ? 14 : 15)) {
            font.setPixelSize(state.sub ? 14 : 15);  // logical pixels
            name_->setFont(font);
        }
        pending_->setText(QString::number(state.toRemove) + QStringLiteral(" à retirer"));
        // The label has its text in any case but is hidden at zero, so "0 à retirer" is not seen.
        pending_->setVisible(state.toRemove > 0);
        badge_->setText(legalDocumentCount(state.count));
        deposit_->setProperty("focusKey", QStringLiteral("deposit:") + rubric.id);
        deposit_->setAccessibleName(QStringLiteral("Déposer dans « ") + rubric.name + QStringLiteral(" »"));
        deposit_->setAccessibleDescription(rubric.name);
        deposit_->setEnabled(true);
        deposit_->setFocusPolicy(Qt::StrongFocus);
        if (open_ != state.open) {
            open_ = state.open;
            update();
        }
    }

    // Bound to no rubric: its controls do nothing.
    void unbind()
    {
        // With the id cleared, a late click finds nothing to act on, even before the disabled
        // controls are repainted.
        id_.clear();
        setClickable(false);
        deposit_->setEnabled(false);
        deposit_->setFocusPolicy(Qt::NoFocus);  // nor reached by the keyboard
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The card goes first and the arrow over it. The arrow is not a widget, so clicking it
        // clicks the card and toggles the folder.
        SharedLookCard::paintEvent(event);
        QPainter painter(this);
        const QRect arrow(width() - 6 - kArrow, (height() - kArrow) / 2, kArrow, kArrow);
        painter.drawPixmap(arrow.topLeft(), sharedGlyph(open_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                                        kIconInk, kArrow, devicePixelRatioF()));
    }

private:
    static constexpr int kArrow = 24;

    // Belongs to Lines, which hands the same set to the rows it builds; it is not owned here.
    const LineActions* actions_;
    QString id_;
    bool open_ = false;
    LegalIconTile* tile_;
    QLabel* name_;
    QLabel* pending_;
    QLabel* badge_;
    DepositButton* deposit_;
};

// A document's line: its kind, title, display period and size, state, and
// "Retirer".
class DocumentRow : public SharedLookCard<Card> {
public:
    DocumentRow(const LineActions* actions, QWidget* parent) : SharedLookCard(parent), actions_(actions)
    {
        setObjectName(QStringLiteral("documentRow"));
        setClickable(true);
        setFill(Qt::white);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(10, 6, 4, 6);
        h->setSpacing(10);
        kind_ = new KindIcon(this);
        h->addWidget(kind_);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        title_ = new TwoLineTitle(this);
        // Bold is set on the label's own font, which fit() measures with, so the cut matches what
        // is drawn.
        QFont titleFont = title_->font();
        titleFont.setWeight(QFont::DemiBold);
        title_->setFont(titleFont);
        title_->setObjectName(QStringLiteral("title"));
        texts->addWidget(title_);
        period_ = legalRowLabel(QString(), TextRole::Muted, this);
        period_->setObjectName(QStringLiteral("period"));
        texts->addWidget(period_);
        h->addLayout(texts, 1);
        // The chip starts in some valid state; bind() gives it the real one.
        chip_ = legalStateChip(QStringLiteral("shown"), this);
        h->addWidget(chip_);
        remove_ = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Retirer"), this);
        h->addWidget(remove_);
        QObject::connect(remove_, &QToolButton::clicked, this, [this] {
            if (!id_.isEmpty())
                actions_->remove(id_);
        });
        QObject::connect(this, &Card::clicked, this, [this] {
            if (!id_.isEmpty())
                actions_->edit(id_);
        });
    }

    // The state comes apart from the document because it also depends on the board:
    // Lines::shownState() turns "removed" into "toRemove" when expired documents are kept.
    void bind(const LegalDocument& d, const QString& state)
    {
        id_ = d.id;
        setProperty("documentId", d.id);
        setProperty("focusKey", QStringLiteral("document:") + d.id);
        setClickable(true);
        setAccessibleName(d.title);
        kind_->setPdf(d.kind == QLatin1String("pdf"));
        title_->setTitle(d.title);
        period_->setText(periodOf(d));
        legalSetChipState(chip_, state);
        remove_->setProperty("focusKey", QStringLiteral("remove:") + d.id);
        remove_->setAccessibleDescription(d.title);
        // Undoes what unbind() did to the button, as this row may have been out of use.
        remove_->setEnabled(true);
        remove_->setFocusPolicy(Qt::StrongFocus);
    }

    void unbind()
    {
        id_.clear();
        setClickable(false);
        remove_->setEnabled(false);
        remove_->setFocusPolicy(Qt::NoFocus);  // nor reached by the keyboard
    }

private:
    const LineActions* actions_;
    QString id_;
    KindIcon* kind_;
    TwoLineTitle* title_;
    QLabel* period_;
    QLabel* chip_;
    IconButton* remove_;
};

// One line of the folders, inside the slices of the folder cards that run
// through it: a folder's header, a document, or an empty folder's note. A
// line made for one kind shows another when it is given to another line:
// each part is made the first time it is needed, and hidden and unbound
// while the line shows another.
class FolderLine : public QWidget {
public:
    FolderLine(const LineActions* actions, QWidget* parent) : QWidget(parent), actions_(actions)
    {
        setObjectName(QStringLiteral("folderLine"));
        box_ = new QVBoxLayout(this);
        box_->setSpacing(0);
        // Replaces the margins a layout takes from the style with zeros until a real frame is set.
        setFrame(Frame{});
    }

    void setFrame(const Frame& frame)
    {
        frame_ = frame;
        // The margins hold the part clear of the card edges and the separator that paintEvent()
        // draws around it.
        box_->setContentsMargins(frame.left, frame.top, frame.right, frame.bottom);
        update();
    }

    // Gives the header, made at the first call, and hides the other parts. The caller has to
    // bind() it afterwards, since a header that was hidden lost its rubric.
    FolderHeader* header()
    {
        if (!header_)
            header_ = add(new FolderHeader(actions_, this));
        showPart(header_);
        return header_;
    }

    DocumentRow* document()
    {
        if (!document_)
            document_ = add(new DocumentRow(actions_, this));
        showPart(document_);
        return document_;
    }

    // The note is the same for any folder, so unlike the other two parts it needs no binding.
    void empty()
    {
        if (!empty_) {
            empty_ = add(legalNote(QStringLiteral("Aucun document"), this));
            empty_->setObjectName(QStringLiteral("empty"));
        }
        showPart(empty_);
    }

    // Shows nothing and binds nothing.
    void release() { showPart(nullptr); }

protected:
    // Paints only the slice of the cards that crosses this line. Lines one below the other join
    // into whole cards, which works as long as their frames agree, and frameFolder() sets them
    // together.
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = Theme::scheme();
        const Frame frame = frame_;
        const QSize size = this->size();
        QPainter painter(this);
        painter.drawPixmap(0, 0, sharedShape(QStringLiteral("line|") + frame.signature(), size, devicePixelRatioF(),
                                             [&](QPainter& p) {
            const auto card = [&](qreal left, qreal right, int top, int bottom) {
                // An edge that lies in another line is drawn 24 pixels outside this one, twice the
                // corner radius. The rounded corners then fall out of the picture and just the
                // straight sides remain. A top of 8 gives 8.5, on the pixel grid for the outline.
                const qreal y0 = top >= 0 ? top + 0.5 : -2 * kRadius;
                const qreal y1 = bottom >= 0 ? size.height() - bottom - 0.5 : size.height() + 2 * kRadius;
                QPainterPath path;
                path.addRoundedRect(QRectF(left + 0.5, y0, right - left - 1, y1 - y0), kRadius, kRadius);
                p.fillPath(path, s.surfaceContainerLow);
                p.setPen(QPen(s.outlineVariant, 1.0));
                p.drawPath(path);
            };
            // The root card spans the full width and is painted first. The sub-folder's card goes
            // over it, from 36 pixels on the left to 12 from the right.
            card(0, size.width(), frame.rootTop, frame.rootBottom);
            if (frame.inSub)
                card(kPad + kSide + kIndent, size.width() - kPad - kSide, frame.subTop, frame.subBottom);
            // The separator follows the line's margins, so it is as wide as the document below it.
            if (frame.separator >= 0)
                p.fillRect(QRect(frame.left, frame.separator, size.width() - frame.left - frame.right, 1),
                           QColor(0xE3, 0xE8, 0xEC));
        }));
    }

private:
    template <typename W>
    W* add(W* part)
    {
        // Hidden before it joins the layout, as a layout would otherwise show it; showPart()
        // decides when it appears.
        part->hide();
        box_->addWidget(part);
        return part;
    }

    // The other parts are hidden before the wanted one is shown, so two of them do not share the
    // line. Header and document are also unbound, which keeps their controls from acting for a row
    // that is gone. Null leaves the line blank.
    void showPart(QWidget* part)
    {
        if (header_ && header_ != part) {
            header_->unbind();
            header_->hide();
        }
        if (document_ && document_ != part) {
            document_->unbind();
            document_->hide();
        }
        if (empty_ && empty_ != part)
            empty_->hide();
        if (part)
            part->show();
    }

    const LineActions* actions_;
    Frame frame_;
    QVBoxLayout* box_;
    FolderHeader* header_ = nullptr;
    DocumentRow* document_ = nullptr;
    QLabel* empty_ = nullptr;
};


}  // namespace

// The lines of the folders, as plain data made again at each refresh; a
// line's widget is made by the column only while the line is in view.
class LegalDocumentsTab::Lines : public LazyRowList::Source {
public:
    enum class Kind { Header, Document, Empty };
    struct Line {
        Kind kind = Kind::Header;
        bool sub = false;   // in a sub-folder's card (its header included)
        // This index and the one below hold for the board as update() saw it. After rubrics or
        // documents are added, removed or moved, update() must run before a row is asked for
        // again.
        int rubric = -1;    // the folder's place in the board's rubrics
        int document = -1;  // a document's place in the board's documents
        // Names the line across refreshes; refresh() compares the keys from before and after.
        QString key;
        bool open = false;  // a header: its folder is open
        int count = 0;      // a header: the badge's number
        int toRemove = 0;   // a header: its documents to withdraw
        Frame frame;
    };

    explicit Lines(LegalDocumentsTab* tab) : tab_(tab)
    {
        actions_.toggle = [tab](const QString& id) { tab->toggleFolder(id); };
        actions_.deposit = [tab](const QString& id) { tab->addDocument(id); };
        // The document is looked up when the click comes, so the dialog opens on its present
        // content, and a document that has gone in the meantime is ignored.
        actions_.edit = [tab](const QString& id) {
            if (const std::optional<LegalDocument> current = tab->current(id))
                tab->editDocument(*current);
        };
        actions_.remove = [tab](const QString& id) {
            if (const std::optional<LegalDocument> current = tab->current(id))
                tab->deleteDocument(*current);
        };
    }

    // Takes the folders from the board, the open folders and the search.
    void update(const QString& query, const QDateTime& now)
    {
        const LegalBoardConfig& board = tab_->editor_->board();
        const QSet<QString>& open = tab_->editor_->openFolders();
        searching_ = !query.isEmpty();
        now_ = now;
        keepExpired_ = board.keepExpired;

        // Sorted into rubrics in a single pass, so that building a folder does not search the
        // whole document list again.
        QHash<QString, QList<int>> docs;  // the matching documents by rubric id, in board order
        for (int i = 0; i < board.documents.size(); ++i) {
            const LegalDocument& d = board.documents.at(i);
            // The query must already be in the form LegalPicto::plain() gives, as the titles are
            // put in that form before they are compared.
            if (!searching_ || LegalPicto::plain(d.title).contains(query))
                docs[d.rubricId].append(i);
        }
        QHash<QString, QList<int>> children;  // rubrics by parent id, in list order
        QHash<QString, int> first;            // the first rubric of each id
        for (int i = 0; i < board.rubrics.size(); ++i) {
            const LegalRubric& r = board.rubrics.at(i);
            // Keeps the earliest place of an id that occurs twice: for the ids a, b, a the entry
            // for a stays 0.
            first.insert(r.id, first.value(r.id, i));
            if (r.parentId)
                children[*r.parentId].append(i);
        }
        // A rubric's own documents plus those of its direct sub-rubrics: 3 of its own with subs of
        // 2 and 4 make 9. During a search docs holds the matches only, so this is the number of
        // hits.
        const auto folderCount = [&](const LegalRubric& r) {
            qsizetype n = docs.value(r.id).size();
            for (int child : children.value(r.id))
                n += docs.value(board.rubrics.at(child).id).size();
            return int(n);
        };
        const auto removed = [&](const QList<int>& documents) {
            int n = 0;
            // removedAt() counts as 0 or 1 here.
            for (int i : documents)
                n += removedAt(board.documents.at(i), now);
            return n;
        };

        // True roots come first. A rubric whose parent is missing, or is itself a sub-rubric,
        // follows as a root, since folders nest one level deep and it would not show otherwise.
        // With A, B under A, C under B and D under an unknown id, the roots are A, C and D, and B
        // lies inside A.
        QList<int> roots;
        for (int i = 0; i < board.rubrics.size(); ++i) {
            if (!board.rubrics.at(i).parentId)
                roots.append(i);
        }
        for (int i = 0; i < board.rubrics.size(); ++i) {
            const LegalRubric& r = board.rubrics.at(i);
            if (!r.parentId)
                continue;
            const int parent = first.value(*r.parentId, -1);
            if (parent < 0 || board.rubrics.at(parent).parentId)
                roots.append(i);
        }

        lines_.clear();
        lines_.reserve(roots.size() + (searching_ ? board.documents.size() : 0));
        QHash<QString, int> seen;  // a key met again (ids shared by mistake) gets "#n"
        seen.reserve(lines_.capacity());
        const auto add = [&](Line line, const QString& prefix, const QString& id) {
            line.key = prefix + id;
            // The first use of a key finds 0 and leaves it bare, the second finds 1: "d:x", then
            // "d:x#1". Keys that differ let the list tell the two lines apart.
            if (const int repeat = seen[line.key]++)
                line.key += u'#' + QString::number(repeat);
            lines_.append(std::move(line));
        };
        for (int root : std::as_const(roots)) {
            const LegalRubric& rubric = board.rubrics.at(root);
            const int count = folderCount(rubric);
            // Neither the folder nor its subs hold a match. The sub-folders are tested in the same
            // way further down.
            if (searching_ && count == 0)
                continue;
            const qsizetype start = lines_.size();
            const QList<int> own = docs.value(rubric.id);
            const QList<int> subs = children.value(rubric.id);
            // A search shows the folders as open without touching openFolders(), so the operator's
            // own choice is back when the search is cleared.
            Line header{Kind::Header, false, root, -1, {}, searching_ || open.contains(rubric.id), count, 0, {}};
            // Counted only when the board keeps expired documents, as that is when they are shown
            // as waiting to be withdrawn. The root's number includes its sub-folders', so it can
            // be seen while they are closed.
            if (keepExpired_) {
                QList<int> counted = own;
                for (int child : subs)
                    counted += docs.value(board.rubrics.at(child).id);
                header.toRemove = removed(counted);
            }
            add(header, QStringLiteral("h:"), rubric.id);
            if (header.open) {
                for (int d : own)
                    add(Line{Kind::Document, false, root, d, {}, false, 0, 0, {}}, QStringLiteral("d:"),
                        board.documents.at(d).id);
                // A folder holding only sub-folders gets no note, as their headers already fill
                // it.
                if (own.isEmpty() && subs.isEmpty())
                    add(Line{Kind::Empty, false, root, -1, {}, false, 0, 0, {}}, QStringLiteral("e:"), rubric.id);
                for (int child : subs) {
                    const LegalRubric& sub = board.rubrics.at(child);
                    const QList<int> subDocs = docs.value(sub.id);
                    if (searching_ && subDocs.isEmpty())
                        continue;
                    Line subHeader{Kind::Header, true, child, -1, {}, searching_ || open.contains(sub.id),
                                   folderCount(sub), keepExpired_ ? removed(subDocs) : 0, {}};
                    // A line is passed by value, so subHeader can still be asked whether it is
                    // open.
                    add(subHeader, QStringLiteral("h:"), sub.id);
                    if (!subHeader.open)
                        continue;
                    for (int d : subDocs)
                        add(Line{Kind::Document, true, child, d, {}, false, 0, 0, {}}, QStringLiteral("d:"),
                            board.documents.at(d).id);
                    if (subDocs.isEmpty())
                        add(Line{Kind::Empty, true, child, -1, {}, false, 0, 0, {}}, QStringLiteral("e:"), sub.id);
                }
            }
            // Done once the folder's lines are complete, because where a card ends depends on the
            // line that follows. The first folder is told by its first line and not by its root,
            // as a search may have skipped the roots before it.
            frameFolder(int(start), int(lines_.size()), start == 0);
        }
    }

    int rowCount() const override { return int(lines_.size()); }
    QList<QString> keys() const { return legalLineKeys(lines_); }
    QString rowKey(int row) const override { return lines_.at(row).key; }

    // Gathers what the row shows, so equal signatures mean an equal look. A new visible detail in
    // bind() has to be added here too.
    QString rowSignature(int row) const override
    {
        const Line& line = lines_.at(row);
        const LegalBoardConfig& board = tab_->editor_->board();
        QString text = QString::number(int(line.kind)) + u'|' + line.frame.signature() + u'|';
        if (line.kind == Kind::Header) {
            const LegalRubric& r = board.rubrics.at(line.rubric);
            const QString picture = LegalIconTile::picturePath(r, board.files);
            // searching_ counts although it draws nothing, because it decides whether the header
            // can be clicked.
            text += r.name + u'|' + r.picto.value_or(QString()) + u'|' + picture + u'|' + r.iconBg + u'|' + r.color +
                    u'|' + QString::number(line.count) + u'|' + QString::number(keepExpired_ ? line.toRemove : 0) +
                    u'|' + QString::number(line.open) + QString::number(searching_);
        } else if (line.kind == Kind::Document) {
            const LegalDocument& d = board.documents.at(line.document);
            text += d.title + u'|' + d.kind + u'|' + periodOf(d) + u'|' + shownState(d);
        }
        return text;
    }

    // The exact frame plus the usual content height of this type of line. A document in the middle
    // of a folder has a top of 2 + 1 + 2 = 5 and no bottom, so it is first taken as 5 + 52 = 57
    // pixels.
    int estimatedRowHeight(int row, int) const override
    {
        const Line& line = lines_.at(row);
        return line.frame.top + line.frame.bottom + typical_[typeOf(line)];
    }

    void rowMeasured(int row, int height) override
    {
        const Line& line = lines_.at(row);
        // The latest height measured replaces the former one for this type. The frame is taken off
        // first, as it varies with the line's place in the folder.
        typical_[typeOf(line)] = height - line.frame.top - line.frame.bottom;
    }

    QWidget* buildRow(int row, QWidget* parent) override
    {
        auto* line = new FolderLine(&actions_, parent);
        // Filled the same way as a reused line, so the two cannot come to look different.
        updateRow(row, line);
        return line;
    }

    bool updateRow(int row, QWidget* widget) override
    {
        const Line& line = lines_.at(row);
        const LegalBoardConfig& board = tab_->editor_->board();
        // The cast relies on the widget being one that buildRow() made.
        auto* holder = static_cast<FolderLine*>(widget);
        holder->setFrame(line.frame);
        switch (line.kind) {
        case Kind::Header:
            holder->header()->bind(board.rubrics.at(line.rubric), board.files,
                                   FolderHeader::State{line.sub, line.open, searching_, line.count,
                                                       keepExpired_ ? line.toRemove : 0});
            break;
        case Kind::Document: {
            const LegalDocument& d = board.documents.at(line.document);
            holder->document()->bind(d, shownState(d));
            break;
        }
        case Kind::Empty:
            holder->empty();
            break;
        }
        // A FolderLine can show any of the three kinds, so no row has to be turned down.
        return true;
    }

    void releaseRow(QWidget* widget) override { static_cast<FolderLine*>(widget)->release(); }

private:
    // The state a document shows now: "removed" reads "toRemove" while the
    // board keeps expired documents.
    QString shownState(const LegalDocument& d) const
    {
        // Judged at the time given to update() and not at the time of painting, so the chips agree
        // with the counts in the headers.
        const QString state = d.stateAt(now_);
        return state == QLatin1String("removed") && keepExpired_ ? QStringLiteral("toRemove") : state;
    }

    static int typeOf(const Line& line)
    {
        // Gives the place in typical_, whose order is root header, sub-folder header, document,
        // note.
        return line.kind == Kind::Header ? (line.sub ? 1 : 0) : line.kind == Kind::Document ? 2 : 3;
    }

    // Sets the frames of the lines [start, end) of one root folder.
    void frameFolder(int start, int end, bool firstFolder)
    {
        // From the constants, the body of a root is inset by 4 + 8 = 12 on both sides. A
        // sub-folder's header starts at 12 + 24 + 4 = 40 on the left and ends 16 from the right, 4
        // pixels inside its card.
        const int rootInset = kPad + kSide;
        const int subLeft = rootInset + kIndent + kPad;
        const int subRight = rootInset + kPad;
        for (int i = start; i < end; ++i) {
            Line& line = lines_[i];
            Frame& f = line.frame;
            f = Frame{};
            f.inSub = line.sub;
            const bool subBody = line.sub && line.kind != Kind::Header;
            // The first line is the root's header. From the second folder on, the card starts 8
            // pixels down and the header 12; in the first folder these are 0 and 4.
            if (i == start) {
                f.rootTop = firstFolder ? 0 : kFolderGap;
                f.top = f.rootTop + kPad;
                f.left = f.right = kPad;
            } else {
                // A line directly under the header it belongs to needs no gap, as the header's own
                // padding does not repeat between lines; later ones get 2 pixels.
                const bool firstInBody =
                    subBody ? lines_.at(i - 1).kind == Kind::Header && lines_.at(i - 1).sub : i - 1 == start;
                const int gap = firstInBody ? 0 : kLineGap;
                if (line.kind == Kind::Header) {
                    // With the gap of 2, the sub-folder's card starts at 8 and its header at 12.
                    // Directly under the root's header they are 6 and 10.
                    f.subTop = gap + kSubTop;
                    f.top = f.subTop + kPad;
                    f.left = subLeft;
                    f.right = subRight;
                } else {
                    // Lines in a sub-folder start at 48, which is 12 inside the card that begins
                    // at 36, the same inset as in the root's card.
                    f.left = subBody ? subLeft + kSide : rootInset;
                    f.right = subBody ? subRight + kSide : rootInset;
                    if (line.kind == Kind::Document) {
                        // The separator takes one pixel after the gap, with 2 more below it. The
                        // first document thus has its line at 0 and its content at 3, the next
                        // ones at 2 and 5.
                        f.separator = gap;
                        f.top = gap + 1 + kLineGap;
                    } else {
                        f.top = gap;
                    }
                }
            }
            // The cards that end with this line: a sub-folder's, then the root's.
            const bool closesSub = line.sub && !(i + 1 < end && lines_.at(i + 1).sub &&
                                                 lines_.at(i + 1).kind != Kind::Header);
            // The space below adds up over the cards that close here. A closed sub-folder in
            // mid-folder leaves 4, its last document 6 + 4 = 10. If that document also ends the
            // root, another 10 follow, making 20, and the sub-folder's card ends 10 above the
            // bottom.
            int bottom = 0;
            if (closesSub)
                bottom += line.kind == Kind::Header ? kPad : kBodyBottom + kPad;
            if (i + 1 == end) {
                // A root whose header is its only line is closed and needs just the padding under
                // the header, not a body's margin.
                const int rootPart = i == start ? kPad : kBodyBottom + kPad;
                if (closesSub)
                    f.subBottom = rootPart;
                f.rootBottom = 0;
                bottom += rootPart;
            } else if (closesSub) {
                // The sub-folder's card ends at this line's lower edge, while the root's runs on
                // into the next line.
                f.subBottom = 0;
            }
            f.bottom = bottom;
        }
    }

    LegalDocumentsTab* tab_;
    LineActions actions_;
    QList<Line> lines_;
    bool searching_ = false;
    bool keepExpired_ = false;
    // Set by update(), together with lines_.
    QDateTime now_;
    // The usual content height of a root header, a sub-folder's header, a
    // document and an empty folder's note, learnt from the lines made.
    int typical_[4] = {44, 40, 52, 18};
};

// Builds the controls only. The rows, the purge button's text and the note for a search without
// result get their content from refresh(), which has to be called before the tab shows anything
// useful.
LegalDocumentsTab::LegalDocumentsTab(LegalBoardEditorScreen* editor)
    : editor_(editor), lines_(std::make_unique<Lines>(this))
{
    setObjectName(QStringLiteral("documentsTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);

    auto* intro = new Card(this);
    intro->setColor(QColor(0xEE, 0xF5, 0xFB));
    auto* introRow = new QHBoxLayout(intro);
    introRow->setContentsMargins(14, 12, 14, 12);
    introRow->setSpacing(12);
    introRow->addWidget(iconLabel(QStringLiteral("upload_file"), 28, QColor(0x2C, 0x63, 0x8A), intro));
    auto* introTexts = new QVBoxLayout;
    introTexts->addWidget(textLabel(QStringLiteral("PDF, ou photo d'un document · 8 Mo au plus (il doit pouvoir partir "
                                                   "par e-mail depuis la borne)."),
                                    TextRole::Body, intro));
    deposit_ = new MaterialButton(QStringLiteral("Déposer un document"), MaterialButton::Kind::Filled, intro);
    deposit_->setIconName(QStringLiteral("upload"));
    connect(deposit_, &QPushButton::clicked, this, [this] { addDocument(); });
    introTexts->addWidget(deposit_, 0, Qt::AlignLeft);
    introRow->addLayout(introTexts, 1);
    column->addWidget(intro);

    auto* searchRow = new QHBoxLayout;
    QLineEdit* search = editor_->documentSearchField();
    search->setPlaceholderText(QStringLiteral("Rechercher un document…"));
    search->setAccessibleName(QStringLiteral("Rechercher un document"));
    QAction* icon = search->addAction(MaterialIcons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    // The magnifier only shows what the field is for: it names the field.
    icon->setText(QStringLiteral("Rechercher un document"));
    icon->setToolTip(QStringLiteral("Rechercher un document"));
    // The field is made by the editor, which keeps its pointer to it. Giving a widget a new parent
    // hides it, hence the show() that follows.
    search->setParent(this);
    search->show();
    searchRow->addWidget(search, 1);
    auto* clear = new IconButton(QStringLiteral("close"), QStringLiteral("Effacer"), this);
    clear->setObjectName(QStringLiteral("clearSearch"));
    connect(clear, &QToolButton::clicked, search, [search] {
        // Clearing sends textChanged(), which leads to searchChanged() and brings the folders
        // back.
        search->clear();
        search->setFocus();
    });
    connect(search, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    // The connection above reports later changes only, and the field may already hold text when
    // this tab is made.
    clear->setVisible(!search->text().isEmpty());
    searchRow->addWidget(clear);
    toggleAll_ = new MaterialButton(QStringLiteral("Tout ouvrir"), MaterialButton::Kind::Text, this);
    toggleAll_->setObjectName(QStringLiteral("toggleAll"));
    connect(toggleAll_, &QPushButton::clicked, this, [this] {
        const LegalBoardConfig& board = editor_->board();
        QSet<QString>& open = editor_->openFolders();
        // The button's own text, set by refresh(), tells which way it works, so the wording has to
        // be the same in both places.
        if (toggleAll_->text() == QLatin1String("Tout fermer")) {
            open.clear();
        } else {
            for (const LegalRubric& r : board.rubrics)
                open.insert(r.id);
        }
        // openFolders() is view state and is changed directly, without marking the board as
        // changed; the refresh therefore has to be asked for here.
        refresh();
    });
    searchRow->addWidget(toggleAll_);
    column->addLayout(searchRow);
    connect(search, &QLineEdit::textChanged, this, [this] { searchChanged(); });

    purge_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, this);
    purge_->setObjectName(QStringLiteral("purge"));
    purge_->setIconName(QStringLiteral("delete_sweep"));
    connect(purge_, &QPushButton::clicked, this, [this] { deleteExpired(); });
    column->addWidget(purge_, 0, Qt::AlignLeft);

    noMatch_ = legalNote(QString(), this);
    noMatch_->setObjectName(QStringLiteral("noMatch"));
    column->addWidget(noMatch_);

    folders_ = new LazyRowList(lines_.get(), this);
    folders_->setObjectName(QStringLiteral("folders"));
    folders_->setAccessibleName(QStringLiteral("Dossiers"));
    // Lines leaving the view are given to those coming in; the arrows, Page
    // Up/Down, Home and End go from line to line; the lines wanted in a turn
    // of the event loop are made within a budget, those in view first.
    folders_->setRecycling(true);
    folders_->setRowNavigation(true);
    folders_->setMakingBudget(kMakingBudgetMs);
    column->addWidget(folders_);
    column->addStretch(1);
}

// Defined in this file because the unique_ptr can only delete Lines where that class is complete.
LegalDocumentsTab::~LegalDocumentsTab() = default;

// A copy, so that it stays valid while a dialog is open and the board changes. None when the id is
// no longer on the board.
std::optional<LegalDocument> LegalDocumentsTab::current(const QString& documentId) const
{
    for (const LegalDocument& d : editor_->board().documents) {
        if (d.id == documentId)
            return d;
    }
    return std::nullopt;
}

void LegalDocumentsTab::refresh()
{
    const LegalBoardConfig& board = editor_->board();
    // Read once, so the purge button and the rows judge the documents at the same moment.
    const QDateTime now = AppClock::now();
    // Both forms of the search are stored first, as showNoMatch() and searchChanged() work from
    // them.
    typed_ = editor_->documentSearchField()->text().trimmed();
    query_ = LegalPicto::plain(typed_);
    const bool searching = !query_.isEmpty();
    const QSet<QString>& open = editor_->openFolders();

    // A board without rubrics does not count as fully open, so the button then offers to open.
    bool allOpen = !board.rubrics.isEmpty();
    for (const LegalRubric& r : board.rubrics)
        allOpen = allOpen && open.contains(r.id);
    toggleAll_->setText(allOpen ? QStringLiteral("Tout fermer") : QStringLiteral("Tout ouvrir"));
    // While searching the folders are forced open, so the button would have no visible effect.
    toggleAll_->setEnabled(!searching);

    // The purge button hides while searching: its count is only needed without a search.
    qsizetype expired = 0;
    for (qsizetype i = 0; i < board.documents.size() && !searching; ++i)
        expired += removedAt(board.documents.at(i), now);
    purge_->setVisible(!searching && expired > 0);
    purge_->setText((board.keepExpired ? QStringLiteral("Supprimer les documents à retirer (")
                                       : QStringLiteral("Supprimer les documents retirés (")) +
                    QString::number(expired) + u')');

    // Without a search this starts as true and the loop does not run; with one, it stops at the
    // first match.
    anyMatch_ = !searching;
    for (qsizetype i = 0; i < board.documents.size() && !anyMatch_; ++i)
        anyMatch_ = LegalPicto::plain(board.documents.at(i).title).contains(query_);
    showNoMatch();

    // The old keys are taken before update() replaces the lines; afterwards there would be nothing
    // left to compare with.
    const QList<QString> before = lines_->keys();
    lines_->update(query_, now);
    legalApplyRowChanges(folders_, before, lines_->keys());
}

void LegalDocumentsTab::showNoMatch()
{
    // Quotes what the operator typed and not the simplified query.
    const QString noMatch = QStringLiteral("Aucun document ne contient « ") + typed_ + QStringLiteral(" ».");
    noMatch_->setText(noMatch);
    noMatch_->setAccessibleName(noMatch);
    noMatch_->setVisible(!query_.isEmpty() && !anyMatch_);
}

// Avoids rebuilding the rows when a keystroke leaves the search as it was. It compares with typed_
// and query_ as the last refresh left them, so adding a space after a word does nothing.
void LegalDocumentsTab::searchChanged()
{
    const QString typed = editor_->documentSearchField()->text().trimmed();
    if (typed == typed_)
        return;  // only spaces around it changed
    if (LegalPicto::plain(typed) == query_) {
        // The same search in other letters (case, accents): only the message follows.
        typed_ = typed;
        showNoMatch();
        return;
    }
    refresh();
}

void LegalDocumentsTab::toggleFolder(const QString& rubricId)
{
    QSet<QString>& folders = editor_->openFolders();
    // remove() tells whether the folder was open; if it was not, the toggle opens it.
    if (!folders.remove(rubricId))
        folders.insert(rubricId);
    refresh();
}

// Picks a file, proposes a document for it, lets the operator complete that in the dialog, then
// enters both in the board. Without a rubricId the first rubric in the board's order is proposed.
QCoro::Task<void> LegalDocumentsTab::addDocument(std::optional<QString> rubricId)
{
    // This tab may go away with the editor during a wait, so after one the guard is tested before
    // the editor or a member is used.
    QPointer<LegalBoardEditorScreen> screen(editor_);
    if (editor_->board().rubrics.isEmpty()) {
        editor_->snack(QStringLiteral("Créez d'abord une rubrique."));
        co_return;
    }
    const QStringList extensions{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                 QStringLiteral("png")};
    const std::optional<LegalStoredFile> stored = co_await editor_->pickFile(
        extensions, kDocumentMaxBytes, QStringLiteral("legal_doc"), kDocumentHint, QStringLiteral("Fichier trop lourd"));
    if (!stored)
        co_return;
    if (!screen) {
        // pickFile() has already made a copy in the media folder that the board does not know yet.
        // From here on, each way out without a deposit has to delete it.
        QFile::remove(stored->path);
        co_return;
    }
    LegalBoardEditorScreen* editor = screen;
    const LegalBoardConfig& board = editor->board();
    const QList<LegalRubric> ordered = board.ordered();
    // The rubric may have been removed while the file was being picked; the first one then takes
    // its place.
    const LegalRubric* rubric = rubricId ? board.rubricById(rubricId) : nullptr;
    if (!rubric) {
        if (ordered.isEmpty()) {
            QFile::remove(stored->path);
            co_return;
        }
        // Looked up on the board itself, so the pointer has the same source in both cases. It is
        // used only up to the next wait, as the board's list may change after that.
        rubric = board.rubricById(ordered.first().id);
    }
    const QDateTime now = AppClock::now();
    LegalDocument d;
    d.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    d.rubricId = rubric->id;
    d.title = legalTitleFromFile(stored->pickedName);
    d.publishedAt = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()));
    // The dialog opens a new document with the rubric's default duration and trusts this last day
    // to match it, so both must come from the same rubric.
    d.lastDay = LegalDuration::lastDay(now, rubric->defaultDuration);
    d.fileName = stored->name;
    // Decided by the extension of the stored copy: anything other than .pdf counts as an image,
    // which fits the extensions accepted above.
    d.kind = stored->name.toLower().endsWith(QLatin1String(".pdf")) ? QStringLiteral("pdf") : QStringLiteral("image");
    d.sizeBytes = stored->sizeBytes;

    const LegalBoardConfig* boardPtr = &board;
    // The pointer leads to the board held by the editor, which is also the dialog's parent.
    LegalDocumentDialog::PathOf pathOf = [boardPtr](const LegalRubric& r) { return boardPtr->pathOf(r); };
    QCoro::Task<std::optional<LegalDocument>> dialog = LegalDocumentDialog::show(editor, d, ordered, pathOf, true);
    const std::optional<LegalDocument> result = co_await std::move(dialog);
    if (!result || !screen) {
        QFile::remove(stored->path);  // a failure to delete leaves the copy: nothing else to do
        co_return;
    }
    // File and document are entered in one change, so the board is not refreshed with a document
    // whose file it does not know.
    screen->changed([&](LegalBoardConfig& b) {
        b.files[stored->name] = stored->path;
        b.documents.append(*result);
        QSet<QString>& open = screen->openFolders();
        // Opened within the same change, so that the refresh that follows shows the new document.
        // The operator may have chosen another rubric in the dialog, hence the result's and not
        // the one proposed.
        open.insert(result->rubricId);
        // A sub-folder is listed only inside an open parent, so the parent has to be opened too.
        if (const LegalRubric* r = b.rubricById(result->rubricId); r && r->parentId)
            open.insert(*r->parentId);
    });
}

// Takes the document by value, as the coroutine still needs it after the caller has returned.
QCoro::Task<void> LegalDocumentsTab::editDocument(LegalDocument document)
{
    QPointer<LegalBoardEditorScreen> screen(editor_);
    const LegalBoardConfig* board = &editor_->board();
    LegalDocumentDialog::PathOf pathOf = [board](const LegalRubric& r) { return board->pathOf(r); };
    QCoro::Task<std::optional<LegalDocument>> dialog =
        LegalDocumentDialog::show(editor_, document, board->ordered(), pathOf, false);
    const std::optional<LegalDocument> result = co_await std::move(dialog);
    if (!result || !screen)
        co_return;
    screen->changed([&result](LegalBoardConfig& b) {
        // Searched by id again, since the list may have changed while the dialog was open. The
        // document keeps its place in the list; if it has gone, it is not added back.
        for (LegalDocument& d : b.documents) {
            if (d.id == result->id) {
                d = *result;
                break;
            }
        }
    });
}

// Asks first, then removes the document by its id. Only the entry in the board's documents goes;
// its file and the entry in the board's files are not touched here.
QCoro::Task<void> LegalDocumentsTab::deleteDocument(LegalDocument document)
{
    QPointer<LegalBoardEditorScreen> screen(editor_);
    const bool yes = co_await confirm(editor_, QStringLiteral("Retirer ce document ?"),
                                      QStringLiteral("« ") + document.title +
                                          QStringLiteral(" » disparaîtra de la borne au prochain envoi."),
                                      QStringLiteral("Annuler"), QStringLiteral("Retirer"));
    if (!yes || !screen)
        co_return;
    screen->changed([id = document.id](LegalBoardConfig& b) {
        b.documents.removeIf([&id](const LegalDocument& d) { return d.id == id; });
    });
}

// Removes the documents that are past their last day, after one question for the whole group.
QCoro::Task<void> LegalDocumentsTab::deleteExpired()
{
    QPointer<LegalBoardEditorScreen> screen(editor_);
    const LegalBoardConfig& board = editor_->board();
    const QList<LegalDocument> expired = board.expiredDocuments(AppClock::now());
    // The last one may have been dealt with since the button was drawn, and there is then nothing
    // to ask.
    if (expired.isEmpty())
        co_return;
    const int n = int(expired.size());
    const bool keep = board.keepExpired;
    QString text;
    // When expired documents are kept they are still on display, so the text also says that they
    // will leave the kiosk at the next sending. Otherwise they only leave this list.
    if (!keep) {
        text = n >= 2 ? QString::number(n) + QStringLiteral(" documents dont la date de fin est passée seront effacés de "
                                                             "cette liste.")
                      : QStringLiteral("1 document dont la date de fin est passée sera effacé de cette liste.");
    } else {
        text = n >= 2 ? QString::number(n) + QStringLiteral(" documents dont la date de fin est passée disparaîtront de "
                                                             "la borne au prochain envoi et seront effacés de cette "
                                                             "liste.")
                      : QStringLiteral("1 document dont la date de fin est passée disparaîtra de la borne au prochain "
                                       "envoi et sera effacé de cette liste.");
    }
    // The ids are fixed before the question. A document that expires while it is open was not in
    // the number announced and is not removed.
    QStringList ids;
    for (const LegalDocument& d : expired)
        ids.append(d.id);
    const bool yes = co_await confirm(editor_,
                                      keep ? QStringLiteral("Supprimer les documents à retirer ?")
                                           : QStringLiteral("Supprimer les documents retirés ?"),
                                      text, QStringLiteral("Annuler"), QStringLiteral("Supprimer"));
    if (!yes || !screen)
        co_return;
    screen->changed([&ids](LegalBoardConfig& b) {
        b.documents.removeIf([&ids](const LegalDocument& d) { return ids.contains(d.id); });
    });
}
