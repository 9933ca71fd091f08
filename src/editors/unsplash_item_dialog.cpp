/*
 * Turns a photo search into a stored image item. The search panel's results become a grid of
 * square cells that load their own thumbnails; a click goes through choose(), which swaps the
 * search for a card and the duration row. Saving starts confirm(), which downloads the photo,
 * stores it and finishes the dialog with the item. selected_ and downloading_ decide what
 * refresh() shows and enables, so changed() follows a change to them while the dialog stays open.
 * The coroutines of a widget may outlive it, and they test a QPointer after waiting before they
 * touch members.
 */
#include "editors/unsplash_item_dialog.h"

#include "editors/search_pick_panel.h"
#include "editors/search_sources.h"
#include "services/media_store.h"
#include "services/unsplash_client.h"
#include "ui/retire_widget.h"
#include "ui/circular_progress.h"
#include "ui/material_button.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QBuffer>
#include <QDateTime>
#include <QGridLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// A full-width row holds 3 cells of (420 - 2 * 6) / 3 = 136, so two rows take 278 and fit under
// the 300 limit, while a third makes the grid scroll.
constexpr int kColumns = 3;
constexpr int kGap = 6;
constexpr int kGridMaxHeight = 300;
constexpr int kColumnWidth = 420;
constexpr int kCardThumbnail = 40;

// Draws `image` cropped to fill `rect`, its corners rounded by `radius`.
void paintCover(QPainter& painter, const QRect& rect, const QImage& image, int radius)
{
    // The clip stays set on the painter after the return, so a caller that draws outside the
    // rounded area must turn it off first.
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    painter.setClipPath(clip);
    // A missing image gives a grey tile, and returning here keeps its empty size out of the
    // scaling below.
    if (image.isNull()) {
        painter.fillRect(rect, QColor::fromRgb(0xE0, 0xE0, 0xE0));
        return;
    }
    // Expanding makes the scaled image cover the rectangle on both axes, and the surplus is cut
    // equally from the two sides: a 200x100 image for a 40x40 square becomes 80x40 and the crop
    // starts at x = 20, y = 0.
    const QSize scaled = image.size().scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    const QRect source(QPoint((scaled.width() - rect.width()) / 2, (scaled.height() - rect.height()) / 2),
                       rect.size());
    const QImage fitted = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(rect, fitted, source);
}

// The small image of a photo, or a null image when its bytes are not a
// picture of reasonable dimensions (the bytes are bounded by the client; the
// dimensions bound the decoding done on the window's thread).
QImage decodeSmall(const QByteArray& bytes)
{
    constexpr int kMaxSide = 2048;
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // size() comes from the header, before the pixels are decoded, so an oversized picture is
    // turned away without the cost of reading it. A side of exactly 2048 passes; a format that
    // does not report its size is refused.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    return reader.read();
}

// Fetches and decodes the photo's small image; a null image when it cannot be
// had.
QCoro::Task<QImage> fetchThumbnail(UnsplashPhoto photo)
{
    // The photo parameter is a copy owned by the coroutine, so it stays valid while the request is
    // pending even if the widget that asked is destroyed.
    QByteArray bytes;
    try {
        UnsplashClient client;
        bytes = co_await client.thumbnailBytes(photo);
    } catch (const std::exception&) {
        co_return QImage();
    }
    co_return decodeSmall(bytes);
}

// One square cell of the grid: the photo's small image, fetched the first
// time the cell is painted.
class PhotoCell : public QAbstractButton {
public:
    PhotoCell(UnsplashPhoto photo, int index, QWidget* parent) : QAbstractButton(parent), photo_(std::move(photo))
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(photo_.altDescription().isEmpty() ? QStringLiteral("Photo %1").arg(index + 1)
                                                            : photo_.altDescription());
    }

    const QImage& image() const { return image_; }
    QSize sizeHint() const override { return {120, 120}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Fetching at the first paint means that cells scrolled out of view cost no request until
        // they are reached. The flag is raised before load() so that repaints during the fetch, or
        // after a failed one, do not start another.
        if (!requested_) {
            requested_ = true;
            load();
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int side = std::min(width(), height());
        paintCover(painter, QRect(0, 0, side, side), image_, 6);
        // The clip left by paintCover() would trim the ring at the corners. The outline is inset
        // by 1 because a pen 2 wide reaches 1 to either side of it, which keeps the ring inside
        // the cell.
        if (hasFocus()) {
            painter.setClipping(false);
            painter.setPen(QPen(palette().highlight(), 2));
            painter.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), 6, 6);
        }
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Makes Return and Enter choose the photo as a click does. The event stays accepted, so it
        // does not travel on to the parent widgets.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    // Runs detached: paintEvent() drops the returned task and the coroutine carries on by itself.
    // A new search can retire the cell meanwhile, hence the guarded pointer.
    QCoro::Task<void> load()
    {
        QPointer<PhotoCell> self(this);
        QImage image = co_await fetchThumbnail(photo_);
        // A thumbnail that cannot be fetched stays a grey square.
        if (!self)
            co_return;
        image_ = std::move(image);
        update();
    }

    UnsplashPhoto photo_;
    QImage image_;
    bool requested_ = false;
};

}  // namespace

QCoro::Task<std::optional<PlaylistItem>> UnsplashItemDialog::show(QWidget* context)
{
    return run(new UnsplashItemDialog(dialogParent(context)));
}

UnsplashItemDialog::UnsplashItemDialog(QWidget* parent)
    : ItemEditorDialog(parent, std::nullopt,
                       {.title = QStringLiteral("Photo Unsplash"), .submitText = QStringLiteral("Ajouter"),
                        .contentWidth = kColumnWidth})
{
    QWidget* owner = form()->parentWidget();
    panel_ = new SearchPickPanel({.label = QStringLiteral("Rechercher"),
                                  .hint = QStringLiteral("Ex. montagne, ballon, café..."),
                                  .icon = QStringLiteral("image"),
                                  .emptyMessage = QStringLiteral("Aucune photo trouvée pour cette recherche."),
                                  .focusWhenShown = true,
                                  .ownViews = false},
                                 SearchSources::photos, owner);
    form()->addWidget(panel_);
    // The dialog displays the panel's outcome itself: new results rebuild the grid, and search
    // errors go to the same label as download errors.
    connect(panel_, &SearchPickPanel::resultsChanged, this, [this] { showGrid(); });
    connect(panel_, &SearchPickPanel::errorChanged, this, [this] { setError(panel_->error()); });

    gridArea_ = new QScrollArea(owner);
    gridArea_->setFrameShape(QFrame::NoFrame);
    gridArea_->setWidgetResizable(true);
    gridArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridArea_->setAccessibleName(QStringLiteral("Photos trouvées"));
    auto* grid = new QWidget(gridArea_);
    gridLayout_ = new QGridLayout(grid);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setSpacing(kGap);
    gridArea_->setWidget(grid);
    gridArea_->hide();
    // Tops up the layout's own spacing to 12: a spacing of 8 adds 4, and one of 12 or more adds
    // nothing.
    form()->addSpacing(12 - form()->spacing() > 0 ? 12 - form()->spacing() : 0);
    form()->addWidget(gridArea_);

    // The card and the duration row are built as one section, so that refresh() can show or hide
    // them together. The error label is added after endSection() because it serves the search as
    // well.
    chosenSection_ = beginSection();
    card_ = new PickedCard(QStringLiteral("image"), form()->parentWidget());
    card_->iconLabel()->setFixedSize(kCardThumbnail, kCardThumbnail);
    card_->setSingleLineTitle(true);
    connect(card_, &PickedCard::changeRequested, this, [this] {
        // Going back to the search is refused while confirm() works on the chosen photo. Resetting
        // selected_ also makes loadChosenThumbnail() drop a thumbnail that is still on its way.
        if (downloading_)
            return;
        selected_.reset();
        panel_->clearResults();
        changed();
    });
    form()->addWidget(card_);
    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = 5, .start = 5});
    endSection();

    error_ = SearchPickPanel::makeErrorLabel(owner);
    form()->addWidget(error_);
    // The submit button shows a small white ring in place of its text while
    // the photo is fetched.
    addRing_ = new CircularProgress(16, 2, saveButton());
    addRing_->setColor(Qt::white);
    addRing_->setAccessibleName(QStringLiteral("Patientez"));
    addRing_->hide();
    addNote(QStringLiteral("Photo libre de droit (Unsplash). Téléchargée une seule fois, pas besoin d'Internet "
                           "ensuite pour la lire sur l'écran."));
    // Comes last because refresh() touches the panel, the grid, the card, the duration field and
    // the ring, which must exist by then.
    changed();
}

// Closing during a download would let confirm() store the file and then end without returning an
// item for it.
void UnsplashItemDialog::reject()
{
    if (!downloading_)
        ItemEditorDialog::reject();
}

void UnsplashItemDialog::setError(std::optional<QString> error)
{
    error_text_ = std::move(error);
    SearchPickPanel::showError(error_, error_text_);
}

void UnsplashItemDialog::showGrid()
{
    // The old cells are retired rather than deleted on the spot, since clearing the results from
    // choose() can lead back here while one of them is still delivering its click.
    for (QAbstractButton* cell : std::as_const(cells_))
        retireWidget(cell);
    cells_.clear();
    QWidget* grid = gridArea_->widget();
    for (int i = 0; i < panel_->resultCount(); ++i) {
        auto* cell = new PhotoCell(panel_->resultAt<UnsplashPhoto>(i), i, grid);
        // The photo is looked up by index at click time, and the results may have shrunk since the
        // cell was made, hence the check against the current count. The cell's image goes along to
        // spare a second fetch.
        connect(cell, &QAbstractButton::clicked, this, [this, i, cell] {
            if (downloading_ || i >= panel_->resultCount())
                return;
            choose(panel_->resultAt<UnsplashPhoto>(i), cell->image());
        });
        // Fills the grid row by row: index 4 lands in row 1, column 1.
        gridLayout_->addWidget(cell, i / kColumns, i % kColumns);
        cells_.append(cell);
    }
    // Three square cells to a row across the column; once the rows overflow
    // the height, the scroll bar takes its share of the width.
    const int rows = (int(cells_.size()) + kColumns - 1) / kColumns;
    int width = kColumnWidth;
    int side = (width - (kColumns - 1) * kGap) / kColumns;
    // The last row has no gap below it, hence the subtraction. With a bar 14 wide, the width drops
    // to 420 - 14 - 6 = 400 and the cells to (400 - 12) / 3 = 129, rounded down, which keeps them
    // clear of the bar.
    if (rows * (side + kGap) - kGap > kGridMaxHeight) {
        width -= gridArea_->verticalScrollBar()->sizeHint().width() + kGap;
        side = (width - (kColumns - 1) * kGap) / kColumns;
    }
    for (QAbstractButton* cell : std::as_const(cells_))
        cell->setFixedSize(side, side);
    // Two rows give 284, which leaves one gap of slack under the last row; three rows or more are
    // held at 300.
    gridArea_->setFixedHeight(std::min(rows * (side + kGap), kGridMaxHeight));
    gridArea_->setVisible(!cells_.isEmpty());
}

void UnsplashItemDialog::choose(const UnsplashPhoto& photo, const QImage& thumbnail)
{
    selected_ = photo;
    selectedThumbnail_ = thumbnail;
    panel_->clearResults();
    changed();
    // A cell can be clicked before its image has arrived or after its fetch failed. The card then
    // starts with a grey square and the thumbnail is asked for again.
    if (thumbnail.isNull())
        loadChosenThumbnail(photo);
}

QCoro::Task<void> UnsplashItemDialog::loadChosenThumbnail(UnsplashPhoto photo)
{
    QPointer<UnsplashItemDialog> self(this);
    QImage image = co_await fetchThumbnail(photo);
    // While waiting, the dialog may have been destroyed or closed, the choice undone or another
    // photo picked. Comparing the ids keeps a late thumbnail of one photo off the card of another.
    // self is tested first because the other tests read members.
    if (!self || !self->isOpen() || !selected_ || selected_->id() != photo.id() || image.isNull())
        co_return;
    // Only the picture of a choice made already.
    const FillingIn filling(this);
    selectedThumbnail_ = std::move(image);
    changed();
}

void UnsplashItemDialog::refresh()
{
    panel_->setVisible(!selected_);
    gridArea_->setVisible(!selected_ && !cells_.isEmpty());
    chosenSection_->setVisible(selected_.has_value());
    if (selected_) {
        const QString text = selected_->altDescription().isEmpty() ? QStringLiteral("Photo sélectionnée")
                                                                   : selected_->altDescription();
        card_->setEntry(text);
        const qreal ratio = devicePixelRatioF();
        // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 2 it
        // holds 80x80 pixels and is still drawn as 40x40. It starts transparent because a new
        // pixmap has undefined content and the rounded corners are left unpainted.
        QPixmap thumbnail(QSize(kCardThumbnail, kCardThumbnail) * ratio);
        thumbnail.setDevicePixelRatio(ratio);
        thumbnail.fill(Qt::transparent);
        QPainter painter(&thumbnail);
        painter.setRenderHint(QPainter::Antialiasing);
        paintCover(painter, QRect(0, 0, kCardThumbnail, kCardThumbnail), selectedThumbnail_, 4);
        // Painting must be over before the pixmap is handed to the label.
        painter.end();
        card_->iconLabel()->setPixmap(thumbnail);
    }
    // confirm() reads the duration only once the download is over, so the field is locked to keep
    // the value that was submitted.
    card_->changeButton()->setEnabled(!downloading_);
    durationField()->setEnabled(!downloading_);
    cancelButton()->setEnabled(!downloading_);
    // The ring is a child of the button outside any layout, so its centre is worked out again on
    // each refresh.
    addRing_->move((saveButton()->width() - addRing_->width()) / 2, (saveButton()->height() - addRing_->height()) / 2);
    addRing_->setVisible(downloading_);
    saveButton()->setText(downloading_ ? QString() : QStringLiteral("Ajouter"));
    // The visible text is empty during a download; the accessible name keeps the button
    // identifiable to screen readers.
    saveButton()->setAccessibleName(QStringLiteral("Ajouter"));
}

QCoro::Task<void> UnsplashItemDialog::confirm()
{
    // downloading_ is set before the first wait, so a second submit while one is running ends
    // here.
    if (!selected_ || downloading_)
        co_return;
    const UnsplashPhoto photo = *selected_;
    downloading_ = true;
    setError(std::nullopt);
    changed();

    QPointer<UnsplashItemDialog> self(this);
    // The outcome is gathered in locals, and the catch merely records the message: the dialog may
    // be gone by then, so members are off limits until self has been tested.
    std::optional<QString> failure;
    QString path;
    QString name;
    try {
        UnsplashClient client;
        co_await client.notifyDownload(photo);
        const QByteArray bytes = co_await client.downloadBytes(photo);
        // An empty answer is turned into a failure here, before an empty file could be stored.
        if (bytes.isEmpty())
            throw UnsplashApiException(QStringLiteral("Téléchargement impossible : réponse vide."));
        // The millisecond timestamp serves both as the name given to the media store and as the
        // item's id.
        name = QString::number(QDateTime::currentMSecsSinceEpoch());
        path = co_await MediaStore::persistBytes(bytes, name);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || !self->isOpen())
        co_return;
    downloading_ = false;
    // A failure keeps selected_, so the card comes back enabled under the error and the same photo
    // can be submitted again.
    if (failure) {
        setError(failure);
        changed();
        co_return;
    }
    PlaylistItem item = PlaylistItem::image({.id = name, .durationSec = durationSec(), .localFilePath = path});
    PlaylistItem::Json extra = PlaylistItem::Json::object();
    extra["source"] = "unsplash";
    finishWith(item.copyWith({.extra = std::move(extra)}));
}
