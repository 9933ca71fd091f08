#include "ui/material_icons.h"

#include "ui/theme.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QRegularExpression>

namespace {

const QString kFamily = QStringLiteral("Material Icons");
const QString kFontFile =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
// The font package lists every name with its code point in its Sass variables.
const QString kCodepointsFile =
    QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");

const QString& family()
{
    static const QString name = [] {
        if (QFontDatabase::families().contains(kFamily))
            return kFamily;
        const int id = QFontDatabase::addApplicationFont(kFontFile);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? kFamily : families.first();
    }();
    return name;
}

const QHash<QString, char32_t>& codepoints()
{
    static const QHash<QString, char32_t> map = [] {
        QHash<QString, char32_t> result;
        QFile file(kCodepointsFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return result;
        static const QRegularExpression line(QStringLiteral(R"re("([a-z0-9_]+)"\s*:\s*([0-9a-fA-F]{4,6})\s*,)re"));
        auto it = line.globalMatch(QString::fromUtf8(file.readAll()));
        while (it.hasNext()) {
            const auto m = it.next();
            bool ok = false;
            const uint code = m.captured(2).toUInt(&ok, 16);
            if (ok)
                result.insert(m.captured(1), char32_t(code));
        }
        return result;
    }();
    return map;
}

QString resolvedName(const QString& name)
{
    static const QString suffix = QStringLiteral("_outlined");
    if (!codepoints().contains(name) && name.endsWith(suffix))
        return name.chopped(suffix.size());
    return name;
}

class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(QString name, QColor color) : name_(std::move(name)), color_(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = color_.isValid() ? color_ : Theme::scheme().onSurfaceVariant;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38);
        MaterialIcons::paint(painter, rect, name_, color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new GlyphEngine(name_, color_); }
    QString key() const override { return QStringLiteral("MaterialGlyph"); }
    QString iconName() override { return name_; }
    bool isNull() override { return name_.isEmpty(); }

private:
    QString name_;
    QColor color_;
};

} // namespace

QFont MaterialIcons::font(int pixelSize)
{
    QFont f(family());
    f.setPixelSize(qMax(1, pixelSize));
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

bool MaterialIcons::contains(const QString& name)
{
    return codepoints().contains(resolvedName(name));
}

QString MaterialIcons::glyph(const QString& name)
{
    const QString base = resolvedName(name);
    const auto it = codepoints().constFind(base);
    if (it == codepoints().constEnd())
        return base;
    const char32_t code = it.value();
    return QString::fromUcs4(&code, 1);
}

void MaterialIcons::paint(QPainter* painter, const QRect& rect, const QString& name, const QColor& color)
{
    const int size = qMin(rect.width(), rect.height());
    if (size <= 0 || name.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(font(size));
    painter->setPen(color);
    painter->drawText(rect, Qt::AlignCenter, glyph(name));
    painter->restore();
}

QIcon MaterialIcons::icon(const QString& name, const QColor& color)
{
    return QIcon(new GlyphEngine(name, color));
}

QPixmap MaterialIcons::pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio)
{
    const int device = qRound(size * devicePixelRatio);
    QPixmap pm(device, device);
    pm.fill(Qt::transparent);
    {
        QPainter painter(&pm);
        paint(&painter, pm.rect(), name, color.isValid() ? color : Theme::scheme().onSurfaceVariant);
    }
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}
