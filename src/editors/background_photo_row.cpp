/*
 * Shows an item's optional background photo and lets the user pick, replace or remove it. A pick
 * runs asynchronously from the image picker through the copy in the media store to setPath(), the
 * one place that changes the photo after construction. From there refresh() rewrites the labels,
 * buttons and thumbnail from path_, and changed() tells the editor. The row can be destroyed while
 * a pick is waiting, so its members are read again only after a check that it still exists.
 */
#include "editors/background_photo_row.h"

#include "platform/file_picker.h"
#include "platform/plugin_registry.h"
#include "services/media_store.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Side of the square in logical pixels; the bitmap itself is larger on a scaled screen.
constexpr int kThumb = 56;

// The picture at `path` cover-fitted into a square with rounded corners; a
// picture icon on a grey ground when there is none or it cannot be read.
QPixmap thumbnailOf(const std::optional<QString>& path, qreal dpr)
{
    // The bitmap is sized in device pixels but painted in logical ones: at a ratio of 2 it is 112
    // × 112 pixels, while the coordinates below still run from 0 to 56.
    QPixmap canvas(QSize(kThumb, kThumb) * dpr);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kThumb, kThumb), 8, 8);
    painter.setClipPath(clip);

    QImage image;
    if (path) {
        QImageReader reader(*path);
        reader.setAutoTransform(true);
        // The size is asked for before decoding, so that a large photo can be decoded straight to
        // thumbnail size. A format that cannot tell its size is decoded in full.
        const QSize size = reader.size();
        if (size.isValid() && !size.isEmpty()) {
            // Expanding makes the shorter side fill the square: at a ratio of 1, a 4000 × 3000
            // photo becomes 74 × 56. The target is square, so the picture still covers it if the
            // automatic rotation swaps width and height afterwards.
            const QSize target = size.scaled(QSize(kThumb, kThumb) * dpr, Qt::KeepAspectRatioByExpanding);
            reader.setScaledSize(target);
        }
        image = reader.read();
    }
    if (!image.isNull()) {
        // Back to logical pixels for painting. The longer side sticks out equally at both ends and
        // the clip cuts it off: 74 × 56 is drawn from x = -9.
        const QSizeF shown = QSizeF(image.size()) / dpr;
        painter.drawImage(QRectF((kThumb - shown.width()) / 2, (kThumb - shown.height()) / 2, shown.width(),
                                 shown.height()),
                          image);
    } else {
        // The clip applies here too, so the grey ground gets the same rounded corners. The
        // 24-pixel icon is centred by its offset of (56 - 24) / 2 = 16.
        painter.fillRect(QRectF(0, 0, kThumb, kThumb), Theme::scheme().surfaceContainerHighest);
        MaterialIcons::paint(&painter, QRect(16, 16, 24, 24), QStringLiteral("image"),
                             Theme::scheme().onSurfaceVariant);
    }
    return canvas;
}

} // namespace

// Builds the layout of one look, which stays fixed for the row's life. The initial path is shown
// by the closing refresh() and does not emit changed(), so opening an editor does not count as a
// change.
BackgroundPhotoRow::BackgroundPhotoRow(QString prefix, Look look, std::optional<QString> path, QWidget* parent)
    : QWidget(parent), prefix_(std::move(prefix)), look_(look), path_(std::move(path))
{
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    remove_ = new MaterialButton(QStringLiteral("Retirer"), MaterialButton::Kind::Text, this);
    choose_ = new MaterialButton(QString(),
                                 look_ == Look::Thumbnail ? MaterialButton::Kind::Outlined : MaterialButton::Kind::Text,
                                 this);

    if (look_ == Look::Thumbnail) {
        // Created in this look only; elsewhere the pointer stays null, which refresh() tests.
        thumbnail_ = new QToolButton(this);
        thumbnail_->setFixedSize(kThumb, kThumb);
        thumbnail_->setIconSize(QSize(kThumb, kThumb));
        thumbnail_->setAutoRaise(true);
        thumbnail_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        thumbnail_->setCursor(Qt::PointingHandCursor);
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        connect(thumbnail_, &QToolButton::clicked, this, [this] { pick(); });

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(thumbnail_, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(6);
        column->addWidget(status_);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addWidget(choose_);
        buttons->addWidget(remove_);
        buttons->addStretch(1);
        column->addLayout(buttons);
        row->addLayout(column, 1);
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // The status takes all spare width, which keeps the buttons at the right edge.
        row->addWidget(status_, 1);
        row->addWidget(remove_);
        row->addWidget(choose_);
    }

    connect(choose_, &QPushButton::clicked, this, [this] { pick(); });
    // Removal goes through setPath() as well, so the editor is told just as after a pick.
    connect(remove_, &QPushButton::clicked, this, [this] { setPath(std::nullopt); });
    refresh();
}

// Labels are updated before the signal, so a listener already sees the new state. There is no
// comparison with the old path: setting the same one again also emits.
void BackgroundPhotoRow::setPath(std::optional<QString> path)
{
    path_ = std::move(path);
    refresh();
    emit changed();
}

QCoro::Task<void> BackgroundPhotoRow::pick()
{
    // A click while a pick is under way is ignored, so two pickers or copies never overlap. Each
    // exit that leaves the row alive must clear the flag, or the buttons would stop responding.
    if (picking_)
        co_return;
    picking_ = true;
    QPointer<BackgroundPhotoRow> self(this);
    std::optional<PickedFile> picked;
    try {
        picked = co_await PluginRegistry::instance().filePicker().pickImage(PickImageOptions{});
    } catch (const std::exception&) {
        // The picker failed: the photo stays as it was.
    }
    // Nothing to reset here: the flag went away with the row.
    if (!self)
        co_return;
    // Cancelling and a picker that threw both arrive here with nothing picked.
    if (!picked || picked->path.isEmpty()) {
        picking_ = false;
        co_return;
    }
    // The store adds the picked file's extension, taken from its name alone.
    const QString id = prefix_ + QString::number(QDateTime::currentMSecsSinceEpoch());
    // Declared outside the try block so that a failed copy simply leaves it empty for the test
    // below.
    std::optional<QString> copy;
    try {
        copy = co_await MediaStore::persist(picked->path, id);
    } catch (const std::exception&) {
        // A failed copy leaves the row unchanged and is not reported.
    }
    if (!self)
        co_return;
    // Cleared before setPath(), so a listener to changed() could start another pick.
    picking_ = false;
    // The dialog closed meanwhile: the copy stays unused.
    if (copy && window()->isVisible())
        setPath(copy);
}

// Derives everything shown from path_ alone and must run after each change to it. Accessible names
// are set together with the texts so that screen readers do not announce the old state.
void BackgroundPhotoRow::refresh()
{
    const bool set = path_.has_value();
    status_->setText(set ? QStringLiteral("Photo de fond activée") : QStringLiteral("Pas de photo de fond"));
    status_->setAccessibleName(status_->text());
    choose_->setText(set ? QStringLiteral("Changer la photo") : QStringLiteral("Choisir une photo"));
    choose_->setAccessibleName(choose_->text());
    remove_->setVisible(set);
    if (thumbnail_) {
        // The picture is read from its file again at each refresh, at the pixel ratio the widget
        // has at that moment.
        thumbnail_->setIcon(QIcon(thumbnailOf(path_, devicePixelRatioF())));
        thumbnail_->setToolTip(choose_->text());
        thumbnail_->setAccessibleName(choose_->text());
    }
}
