/*
 * Draws a playlist item as a small square in two stages. lookOf() turns the item into a Look, a
 * description of shape, colours, picture, icon and text, and paintEvent() draws that description,
 * deriving it anew each time. Pictures come from one PictureLoader shared by the thumbnails: the
 * first request returns nothing and the fill is shown, then the loader repaints the widget once
 * the decoded square is in its cache. The loader's queue and cache are used on the main thread,
 * while the pool threads only decode.
 */
#include "widgets/item_thumbnail.h"

#include "utils/date_pattern.h"

#include "models/legal_board_item.h"
#include "models/module_items.h"
#include "ui/material_icons.h"
#include "utils/color_utils.h"

#include <QCache>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <QPainter>
#include <QPainterPath>
#include <QTime>

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;
using Look = ItemThumbnail::Look;

const QColor kWhite(Qt::white);

QColor black(double opacity)
{
    QColor color(Qt::black);
    color.setAlphaF(opacity);
    return color;
}

QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// `share` of the way from one colour to the other, each channel cut to a
// whole value.
QColor mix(const QColor& from, const QColor& to, double share)
{
    // 100 moved 0.12 of the way to 255 is 118.6, cut to 118. The clamp holds the channel in range
    // even for a share outside 0 to 1.
    const auto channel = [share](int a, int b) { return std::clamp(int(a + (b - a) * share), 0, 255); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

qreal clamped(qreal value, qreal low, qreal high)
{
    return std::clamp(value, low, high);
}

bool fileExists(const std::optional<QString>& path)
{
    // Asks the file system at each call, so a file that appears or vanishes changes the look at
    // the next repaint. A folder does not count.
    return path && !path->isEmpty() && QFileInfo(*path).isFile();
}

// An icon on a square with corners of 0.2 × side. A light tint (luminance
// above 0.6) with its colour gives a gradient of the colour and a white icon.
Look placeholder(const QString& icon, qreal side, const std::optional<QColor>& bg = std::nullopt,
                 const std::optional<QColor>& fg = std::nullopt)
{
    Look look;
    look.radius = 0.2 * side;
    look.icon = icon;
    // Half the side within limits: 48 gives 24, 20 gives 14 instead of 10, and 80 gives 28 instead
    // of 40.
    look.contentSize = clamped(0.5 * side, 14, 28);
    // Both colours are needed for the gradient. In the other branch gradientFrom stays invalid,
    // which is how paintEvent() knows to use the fill.
    if (bg && fg && relativeLuminance(*bg) > 0.6) {
        look.gradientFrom = mix(*fg, kWhite, 0.12);
        look.gradientTo = mix(*fg, QColor(Qt::black), 0.20);
        look.ink = kWhite;
    } else {
        look.fill = bg.value_or(black(0.12));
        look.ink = fg.value_or(black(0.45));
    }
    return look;
}

Look circle(Look look)
{
    look.shape = Look::Shape::circle;
    return look;
}

// A square with corners of 6 filled with `colour`, or covered by the picture
// at `path` under a dark layer when that file exists.
Look backgroundSquare(const QColor& colour, const std::optional<QString>& path)
{
    Look look;
    look.radius = 6;
    look.fill = colour;  // also when a picture cannot be decoded
    if (fileExists(path)) {
        look.picture = *path;
        // Darkens the picture so that the text or icon drawn over it stays legible.
        look.shade = true;
    }
    return look;
}

Look withIcon(Look look, const QString& icon, const QColor& ink, qreal side)
{
    look.icon = icon;
    look.ink = ink;
    // Smaller than a placeholder's icon: a side of 48 gives 19.2 here against 24 there.
    look.contentSize = clamped(0.4 * side, 14, 24);
    return look;
}

// Callers check that the file exists first; whether it can be decoded is known only after the
// loader has tried.
Look picture(const QString& path, qreal radius)
{
    Look look;
    look.radius = radius;
    look.picture = path;
    look.fill = black(0.12);  // when the file cannot be decoded
    return look;
}

// The clock's time in its pattern.
// The current time in the clock's own pattern, "--:--" for a pattern the
// players could not apply.
QString clockText(const QString& pattern)
{
    // The exception has to be caught here, because this runs inside paintEvent() and Qt does not
    // support exceptions leaving an event handler.
    try {
        return formatDatePattern(pattern, QDateTime::currentDateTime());
    } catch (const std::invalid_argument&) {
        return QStringLiteral("--:--");
    }
}

std::optional<QString> textOf(const Json& settings, const char* key)
{
    const auto it = settings.find(key);
    // The type is checked before the conversion, which throws on a number or a boolean. Callers
    // thus treat a wrong type like a missing entry.
    if (it == settings.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The "bg" of module settings when it is a text, else the fallback.
QColor settingsBg(const Json& settings, QRgb fallback)
{
    const std::optional<QString> bg = textOf(settings, "bg");
    return bg ? colorFromHex(bg, argb(fallback)) : argb(fallback);
}

Look serviceLook(const PlaylistItem& item, qreal side)
{
    const QString rawType = item.rawType().value_or(QString());
    const Json settings = item.serviceConfig();
    if (rawType == QLatin1String("availability")) {
        // A missing kind equals no text and takes the second look. The funeral tint is dark, so it
        // stays a flat fill with a gold icon; the other is light and becomes a blue gradient with
        // a white icon.
        if (textOf(settings, "kind") == QStringLiteral("funeral"))
            return placeholder(QStringLiteral("fact_check_outlined"), side, argb(0xFF14243A), argb(0xFFE0B04A));
        return placeholder(QStringLiteral("fact_check_outlined"), side, argb(0xFFE3EAF0), argb(0xFF2C5D8A));
    }
    if (rawType == QLatin1String("door_sign"))
        return placeholder(QStringLiteral("badge_outlined"), side, argb(0xFF1F9D55), kWhite);
    if (rawType == QLatin1String("queue_kiosk"))
        return placeholder(QStringLiteral("touch_app_outlined"), side, argb(0xFF2B5C8A), kWhite);
    if (rawType == QLatin1String("canva"))
        return placeholder(QStringLiteral("palette_outlined"), side, argb(0xFF7D2AE8), kWhite);
    if (rawType == QLatin1String("social_feed"))
        return placeholder(QStringLiteral("dynamic_feed_outlined"), side, argb(0xFF1877F2), kWhite);
    // Reached by every service type not named above.
    return placeholder(QStringLiteral("confirmation_num_outlined"), side, argb(0xFF2B5C8A), argb(0xFFF4C14E));
}

Look infoModuleLook(const PlaylistItem& item, qreal side)
{
    // A type without a family becomes the empty text and so takes the last branch, the wallet.
    const QString family = infoBaseType(item.rawType().value_or(QString())).value_or(QString());
    // A "bg" in the settings can also change the style: birthdays have a light fallback and show a
    // gradient with a white icon, but a dark "bg" gives a flat fill with a pink icon.
    const Json settings = item.moduleConfig();
    Look look;
    if (family == QLatin1String("world_clock"))
        look = placeholder(QStringLiteral("public_outlined"), side, settingsBg(settings, 0xFF13324A), kWhite);
    else if (family == QLatin1String("day_info"))
        look = placeholder(QStringLiteral("today_outlined"), side, argb(0xFFF6E7CF), argb(0xFFB0472A));
    else if (family == QLatin1String("birthdays"))
        look = placeholder(QStringLiteral("cake_outlined"), side, settingsBg(settings, 0xFFEFE7FF), argb(0xFFC2457A));
    else
        look = placeholder(QStringLiteral("account_balance_wallet_outlined"), side, settingsBg(settings, 0xFF0A1A2E),
                           argb(0xFF2FD08A));
    // Round and square variants share icon and colours; only the shape differs.
    return item.isRoundModule() ? circle(look) : look;
}

Look roundModuleLook(const PlaylistItem& item, qreal side)
{
    struct Round {
        const char* rawType;
        const char* icon;
        QRgb bg;
    };
    static const Round rounds[] = {
        {"round_countdown", "hourglass_bottom_outlined", 0xFF5A1A2B},
        {"round_kpi", "speed_outlined", 0xFF0C261C},
        {"round_reviews", "star_outline", 0xFF13324A},
        {"round_qr", "qr_code_2", 0xFFF0A71F},
        {"round_message", "campaign_outlined", 0xFF050505},
        {"round_brand", "storefront_outlined", 0xFF143252},
        {"round_finance", "currency_exchange", 0xFF0A1A2E},
        {"round_horoscope", "auto_awesome", 0xFF000C1A},
    };
    const QString rawType = item.rawType().value_or(QString());
    // These defaults stand for a raw type that is not in the table.
    const char* icon = "show_chart";
    QRgb fallback = 0xFF0A1A2E;
    for (const Round& round : rounds) {
        if (rawType == QLatin1String(round.rawType)) {
            icon = round.icon;
            // The table's colour is itself only a fallback, used when the item's settings have no
            // "bg".
            fallback = round.bg;
        }
    }
    return circle(placeholder(QString::fromLatin1(icon), side, settingsBg(item.roundConfig(), fallback), kWhite));
}

// The order of the tests matters. An info module can be round as well, so it is tested before the
// general round case, whose table has no icon for its family. The round clock and round weather
// also come first, since that table would give them the default chart icon.
Look unknownLook(const PlaylistItem& item, qreal side)
{
    if (LegalBoardItem::isLegalBoard(item))
        return placeholder(QStringLiteral("account_balance_outlined"), side, argb(0xFFE3EAF0), argb(0xFF2C5D8A));
    if (item.isServiceModule())
        return serviceLook(item, side);
    if (item.isTesmirModule())
        return infoModuleLook(item, side);
    if (item.isRoundClock()) {
        return circle(placeholder(QStringLiteral("watch_later_outlined"), side, settingsBg(item.roundConfig(), 0xFF0E2740),
                                  kWhite));
    }
    if (item.isRoundWeather())
        return circle(placeholder(QStringLiteral("wb_sunny_outlined"), side, argb(0xFF1B4F86), argb(0xFFFFC93C)));
    if (item.isRoundModule())
        return roundModuleLook(item, side);
    return placeholder(QStringLiteral("help_outline"), side);
}

// Decodes pictures for thumbnails off the window's thread, newest request
// first, two at a time, and keeps the squares made in a cache of bounded
// size. A request whose thumbnails are all gone before its turn is dropped.
class PictureLoader : public QObject {
public:
    static PictureLoader& instance()
    {
        static QPointer<PictureLoader> loader;
        // The application owns the loader and deletes it. The QPointer then becomes null, so a
        // later application object in the same process gets a new loader instead of a dangling
        // one.
        if (!loader)
            loader = new PictureLoader(QCoreApplication::instance());
        return *loader;
    }

    // The square of `side` pixels covered by the picture: made (null when the
    // file cannot be decoded), or none while it is being decoded, in which
    // case `waiter` is repainted once it is.
    std::optional<QImage> square(const QString& path, int side, QWidget* waiter)
    {
        const QString key = keyOf(path, side);
        // A null image is a hit too, so a file that could not be decoded is not tried again at
        // every repaint.
        if (const QImage* image = cache_.object(key))
            return *image;
        // Creates the entry when there is none; an empty path marks it as new.
        Request& request = pending_[key];
        if (request.path.isEmpty()) {
            request.path = path;
            request.side = side;
            order_.append(key);
        } else {
            // Asking again moves the request to the end, where pump() takes its next one, so the
            // thumbnails painted last are served first.
            order_.removeOne(key);
            order_.append(key);
        }
        // A widget repainted several times while waiting is listed once.
        if (!request.waiters.contains(waiter))
            request.waiters.append(waiter);
        pump();
        return std::nullopt;
    }

    // Tells that decoding has been tried and its result is still cached, so it is also true for a
    // picture that failed. It starts no decoding.
    bool isReady(const QString& path, int side) const { return cache_.contains(keyOf(path, side)); }

private:
    // Room for about a thousand thumbnails of the item tile.
    static constexpr int kCacheKiB = 16 * 1024;
    // Limits both the pool's threads and the jobs pump() hands over. The other requests wait in
    // order_, where they can still be moved or dropped, which is not possible once they are in the
    // pool.
    static constexpr int kRunning = 2;

    struct Request {
        QString path;
        int side = 0;
        QList<QPointer<QWidget>> waiters;
    };

    explicit PictureLoader(QObject* parent) : QObject(parent), cache_(kCacheKiB)
    {
        pool_.setMaxThreadCount(kRunning);
    }

    ~PictureLoader() override { pool_.waitForDone(); }

    // A file changed in place is decoded again.
    static QString keyOf(const QString& path, int side)
    {
        // The time and size of the file are part of the key, so a changed file misses the cache
        // and its old square ages out. The path comes last because it may itself contain the
        // separator.
        const QFileInfo info(path);
        return QString::number(side) + u'|' + QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|'
            + QString::number(info.size()) + u'|' + path;
    }

    // Runs on a pool thread, so it is static and works from its arguments alone.
    static QImage decode(const QString& path, int side)
    {
        QImageReader reader(path);
        // Applies the orientation stored in the file, as in photos taken with the camera turned.
        reader.setAutoTransform(true);
        QSize size = reader.size();
        if (size.isValid() && !size.isEmpty()) {
            // Only as many pixels as the square needs are decoded.
            size.scale(side, side, Qt::KeepAspectRatioByExpanding);
            // For a side of 96, a picture of 4000 × 3000 is read at 128 × 96. The size is the one
            // before rotation, but since the target is a square, a quarter turn still leaves both
            // sides at 96 or more.
            reader.setScaledSize(size);
        }
        QImage image = reader.read();
        if (image.isNull())
            return image;
        // Needed when the format did not tell its size beforehand and the picture was read whole.
        image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Keeps the centre: at 128 × 96 with a side of 96, 16 columns are cut on the left and 16
        // on the right.
        return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    }

    void pump()
    {
        // Starts jobs until the limit is reached or the queue is empty. It is called after each
        // new request and each finished job, the two moments at which something can start.
        while (running_ < kRunning && !order_.isEmpty()) {
            const QString key = order_.takeLast();
            auto it = pending_.find(key);
            if (it == pending_.end())
                continue;
            // The QPointer of a destroyed widget is null, so this removes the thumbnails that are
            // gone.
            it->waiters.removeAll(QPointer<QWidget>());
            if (it->waiters.isEmpty()) {
                // The entry goes along with its key; if it stayed, a later request for the picture
                // would not look new.
                pending_.erase(it);
                continue;
            }
            // Counted here on the main thread, before the job starts, and given back in finish().
            ++running_;
            // Copies for the job, which may outlive the hash entry.
            const QString path = it->path;
            const int side = it->side;
            QPointer<PictureLoader> self(this);
            pool_.start([self, key, path, side] {
                QImage image = decode(path, side);
                // Brings the result back to the main thread, where the cache and widgets may be
                // used. The loader is tested only when the call runs, as it may be gone by then.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, key, image = std::move(image)] {
                        if (self)
                            self->finish(key, image);
                    },
                    Qt::QueuedConnection);
            });
        }
    }

    void finish(const QString& key, const QImage& image)
    {
        --running_;
        // The cost is in KiB, like the cache's limit: a square of 64 pixels at 4 bytes each costs
        // 16, so 1024 of them fit. The minimum of 1 makes null and tiny images count. The cache
        // owns the new image.
        cache_.insert(key, new QImage(image), std::max<int>(1, int(image.sizeInBytes() / 1024)));
        const Request request = pending_.take(key);
        // The key is queued again if the picture was asked for during its decoding; the result is
        // there now.
        order_.removeOne(key);
        for (const QPointer<QWidget>& waiter : request.waiters) {
            if (waiter)
                waiter->update();
        }
        pump();
    }

    QThreadPool pool_;
    QCache<QString, QImage> cache_;
    QHash<QString, Request> pending_;
    QList<QString> order_;  // the newest last
    int running_ = 0;
};

} // namespace

ItemThumbnail::ItemThumbnail(const PlaylistItem& item, qreal size, bool roundScreen, QWidget* parent)
    : QWidget(parent), item_(item), size_(size), roundScreen_(roundScreen)
{
    // The widget has a whole number of pixels, while painting uses the exact size_.
    const int side = qRound(size);
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ItemThumbnail::setItem(const PlaylistItem& item, bool roundScreen)
{
    item_ = item;
    roundScreen_ = roundScreen;
    update();
}

QSize ItemThumbnail::sizeHint() const
{
    const int side = qRound(size_);
    return QSize(side, side);
}

ItemThumbnail::Look ItemThumbnail::lookOf(const PlaylistItem& item, qreal size, bool roundScreen)
{
    const qreal side = size;
    const auto pair = [side](const QString& icon, QRgb bg, QRgb fg) {
        return placeholder(icon, side, argb(bg), argb(fg));
    };
    switch (item.type()) {
    case PlaylistItemType::image: {
        Look look = fileExists(item.localFilePath()) ? picture(*item.localFilePath(), 6)
                                                     : placeholder(QStringLiteral("image_not_supported_outlined"), side);
        // Image items are the only ones whose shape follows the screen; round modules are circles
        // on any screen.
        return roundScreen ? circle(look) : look;
    }
    case PlaylistItemType::video:
        return pair(QStringLiteral("movie_creation_outlined"), 0xFFEDE7F6, 0xFF5E35B1);
    case PlaylistItemType::text: {
        Look look = backgroundSquare(colorFromHex(item.bgColor(), black(0.87)), item.localFilePath());
        look.text = QStringLiteral("Aa");
        look.ink = colorFromHex(item.textColor(), kWhite);
        look.contentSize = clamped(0.25 * side, 9, 20);
        return look;
    }
    case PlaylistItemType::clock: {
        // A clock has no picture behind it, so no path is passed.
        Look look = backgroundSquare(colorFromHex(item.bgColor(), QColor(Qt::black)), std::nullopt);
        look.text = clockText(item.format().value_or(QStringLiteral("HH:mm")));
        look.ink = colorFromHex(item.textColor(), kWhite);
        look.contentSize = clamped(0.19 * side, 7, 12);
        return look;
    }
    case PlaylistItemType::html:
        // An unset flag does not equal true and gives the plain globe.
        return pair(item.htmlInteractive() == true ? QStringLiteral("touch_app") : QStringLiteral("public"), 0xFFE0F7FA,
                    0xFF00838F);
    case PlaylistItemType::weather:
        return pair(QStringLiteral("wb_sunny"), 0xFFFFF3E0, 0xFFFB8C00);
    case PlaylistItemType::googleReviews:
        return pair(QStringLiteral("rate_review"), 0xFFE8F0FE, 0xFF4285F4);
    case PlaylistItemType::rss:
        return pair(QStringLiteral("rss_feed"), 0xFFFFEDE0, 0xFFFF6D00);
    case PlaylistItemType::sncf:
        return pair(QStringLiteral("train"), 0xFFE3F2FD, 0xFF1E88E5);
    case PlaylistItemType::sncfArrivals:
        return pair(QStringLiteral("train_outlined"), 0xFFE0F2F1, 0xFF00897B);
    case PlaylistItemType::stock:
        return pair(QStringLiteral("show_chart"), 0xFFE8F5E9, 0xFF43A047);
    case PlaylistItemType::calendar:
        return pair(QStringLiteral("calendar_month"), 0xFFF3E5F5, 0xFF8E24AA);
    case PlaylistItemType::youtube:
        return pair(QStringLiteral("smart_display_outlined"), 0xFFFDE9E7, 0xFFE53935);
    case PlaylistItemType::funeral: {
        Look look = fileExists(item.localFilePath())
            ? picture(*item.localFilePath(), 6)
            : pair(QStringLiteral("local_florist_outlined"), 0xFFEFEBE9, 0xFF6D4C41);
        // The placeholder's corners grow with the side, so they are set to the picture's 6 here.
        look.radius = 6;
        return look;
    }
    case PlaylistItemType::countdown:
        return withIcon(backgroundSquare(colorFromHex(item.bgColor(), QColor(Qt::black)), item.localFilePath()),
                        QStringLiteral("hourglass_bottom"), colorFromHex(item.textColor(), kWhite), side);
    case PlaylistItemType::qrCode:
        return withIcon(backgroundSquare(colorFromHex(item.bgColor(), QColor(Qt::black)), item.localFilePath()),
                        QStringLiteral("qr_code_2"), colorFromHex(item.textColor(), kWhite), side);
    case PlaylistItemType::kpi:
        return pair(QStringLiteral("leaderboard_outlined"), 0xFFE0F2F1, 0xFF00897B);
    case PlaylistItemType::menu:
        return pair(QStringLiteral("restaurant_menu_outlined"), 0xFFFBE9E7, 0xFFE64A19);
    case PlaylistItemType::traffic:
        return pair(QStringLiteral("directions_car_outlined"), 0xFFECEFF1, 0xFF546E7A);
    case PlaylistItemType::horoscope:
        return pair(QStringLiteral("auto_awesome"), 0xFFEDE7F6, 0xFF7E57C2);
    case PlaylistItemType::meetingRoom:
        // The icon is white whatever text colour the item holds, unlike the countdown and the QR
        // code.
        return withIcon(backgroundSquare(colorFromHex(item.bgColor(), argb(0xFF0B1D3A)), item.localFilePath()),
                        QStringLiteral("meeting_room_outlined"), kWhite, side);
    case PlaylistItemType::unknown:
        break;
    }
    // Types without a case of their own are told apart by their raw type or by the item's own
    // tests.
    return unknownLook(item, side);
}

bool ItemThumbnail::isPictureReady() const
{
    const Look look = lookOf(item_, size_, roundScreen_);
    // The side must be computed exactly as in paintEvent(), or the key would differ and the
    // picture would seem missing. A look without a picture is ready at once.
    return look.picture.isEmpty()
        || PictureLoader::instance().isReady(look.picture, qRound(size_ * devicePixelRatioF()));
}

void ItemThumbnail::paintEvent(QPaintEvent*)
{
    const Look look = lookOf(item_, size_, roundScreen_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, size_, size_);

    QPainterPath clip;
    if (look.shape == Look::Shape::circle)
        clip.addEllipse(square);
    else
        clip.addRoundedRect(square, look.radius, look.radius);
    // Everything after this, the picture included, is cut to the rounded square or circle.
    painter.setClipPath(clip);

    bool drewPicture = false;
    if (!look.picture.isEmpty()) {
        // Squares are decoded in device pixels to stay sharp: 48 at a ratio of 1.5 asks for 72.
        const qreal ratio = devicePixelRatioF();
        // Until it is decoded, the square shows its fill.
        QImage image = PictureLoader::instance().square(look.picture, qRound(size_ * ratio), this).value_or(QImage());
        if (!image.isNull()) {
            // The image shares its data with the cached one and detaches here, so the cache keeps
            // its own unchanged.
            image.setDevicePixelRatio(ratio);
            painter.drawImage(square, image);
            if (look.shade)
                painter.fillRect(square, black(0.40));
            // Stays false both while decoding and after a failure, so the fill is drawn in either
            // case.
            drewPicture = true;
        }
    }
    if (!drewPicture) {
        if (look.gradientFrom.isValid()) {
            QLinearGradient gradient(square.topLeft(), square.bottomRight());
            gradient.setColorAt(0, look.gradientFrom);
            gradient.setColorAt(1, look.gradientTo);
            painter.fillRect(square, gradient);
        } else if (look.fill.isValid()) {
            painter.fillRect(square, look.fill);
        }
    }

    // An icon takes precedence over a text, and either is drawn on top of the picture.
    if (!look.icon.isEmpty()) {
        const qreal s = look.contentSize;
        const QRect iconRect = QRectF((size_ - s) / 2, (size_ - s) / 2, s, s).toRect();
        MaterialIcons::paint(&painter, iconRect, look.icon, look.ink);
    } else if (!look.text.isEmpty()) {
        QFont font = this->font();
        // QFont accepts only pixel sizes above zero.
        font.setPixelSize(qMax(1, qRound(look.contentSize)));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(look.ink);
        painter.drawText(square, Qt::AlignCenter | Qt::TextSingleLine, look.text);
    }
}
