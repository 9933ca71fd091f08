#include "ui/bottom_sheet.h"

#include "ui/list_row.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMaxWidth = 640;
constexpr int kRadius = 28;

// The dimmed layer under the sheet; a click on it dismisses the sheet.
class Scrim : public QWidget {
public:
    Scrim(QWidget* window, BottomSheet* sheet) : QWidget(window), sheet_(sheet)
    {
        setAccessibleName(QStringLiteral("Fermer"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor c = Theme::scheme().scrim;
        c.setAlphaF(0.32);
        painter.fillRect(rect(), c);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (sheet_)
            sheet_->reject();
    }

private:
    QPointer<BottomSheet> sheet_;
};

} // namespace

BottomSheet::BottomSheet(QWidget* anyWidgetInWindow) : QDialog(anyWidgetInWindow->window())
{
    window_ = anyWidgetInWindow->window();
    opener_ = anyWidgetInWindow;
    setWindowFlags(Qt::Widget);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    scrim_ = new Scrim(window_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    handle_ = new QWidget(this);
    handle_->setFixedHeight(36);
    handle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(handle_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget(scroll_);
    content_->setAutoFillBackground(false);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 16);
    contentLayout_->setSpacing(0);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);  // setWidget() turned it on
    QPalette sheetPalette = palette();
    sheetPalette.setColor(QPalette::Window, Theme::scheme().surfaceContainerLow);
    setPalette(sheetPalette);
    layout->addWidget(scroll_, 1);
    content_->installEventFilter(this);
}

BottomSheet::~BottomSheet()
{
    uncoverWindow();
    if (window_)
        window_->removeEventFilter(this);
    delete scrim_.data();
}

void BottomSheet::setMaximumHeightFraction(double fraction)
{
    maxFraction_ = std::clamp(fraction, 0.1, 1.0);
    place();
}

void BottomSheet::setDragHandleVisible(bool visible)
{
    handle_->setFixedHeight(visible ? 36 : 16);
    handle_->setProperty("handleVisible", visible);
    update();
}

void BottomSheet::addHeading(const QString& title, const QString& text)
{
    auto* box = new QWidget(content_);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 4, 24, 12);
    layout->setSpacing(4);
    auto* heading = new QLabel(title, box);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    if (!text.isEmpty()) {
        auto* body = new QLabel(text, box);
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
        layout->addWidget(body);
    }
    contentLayout_->addWidget(box);
}

ListRow* BottomSheet::addOption(const QString& iconName, const QString& title, const QString& subtitle,
                                const QVariant& value)
{
    auto* row = new ListRow(iconName, title, subtitle, content_);
    connect(row, &QAbstractButton::clicked, this, [this, value] { finishWith(value); });
    contentLayout_->addWidget(row);
    return row;
}

void BottomSheet::finishWith(const QVariant& value)
{
    value_ = value;
    accept();
}

bool BottomSheet::hasUnsavedChanges() const
{
    return unsaved_ && isVisible() && unsaved_();
}

QString BottomSheet::unsavedChangesText() const
{
    return unsavedChangesTextOf(opener_ ? opener_.data() : window_.data());
}

QCoro::Task<std::optional<QVariant>> BottomSheet::awaitResult()
{
    value_ = QVariant();
    open();
    const int code = co_await qCoro(static_cast<QDialog*>(this), &QDialog::finished);
    if (code == QDialog::Accepted)
        co_return value_;
    co_return std::nullopt;
}

void BottomSheet::setVisible(bool visible)
{
    if (visible) {
        if (!isHidden())
            return;
        coverWindow();
        place();
        QDialog::setVisible(true);
        place();
        raise();
        // The sheet itself takes the focus (Escape closes it, Tab enters its content).
        setFocus(Qt::PopupFocusReason);
    } else {
        QDialog::setVisible(false);
        uncoverWindow();
    }
}

void BottomSheet::coverWindow()
{
    if (covering_ || !window_)
        return;
    covering_ = true;
    previousFocus_ = QApplication::focusWidget();
    const auto children = window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child == this || child == scrim_ || child->isWindow() || qobject_cast<SnackBar*>(child))
            continue;
        if (child->isEnabled()) {
            child->setEnabled(false);
            disabled_.append(child);
        }
    }
    window_->installEventFilter(this);
    scrim_->setGeometry(window_->rect());
    scrim_->show();
    scrim_->raise();
}

void BottomSheet::uncoverWindow()
{
    if (!covering_)
        return;
    covering_ = false;
    if (window_)
        window_->removeEventFilter(this);
    if (scrim_)
        scrim_->hide();
    for (const QPointer<QWidget>& w : std::as_const(disabled_)) {
        if (w)
            w->setEnabled(true);
    }
    disabled_.clear();
    if (previousFocus_ && previousFocus_->isEnabled() && previousFocus_->isVisible())
        previousFocus_->setFocus(Qt::OtherFocusReason);
}

void BottomSheet::place()
{
    if (!window_)
        return;
    const int width = qMin(window_->width(), kMaxWidth);
    const int maxHeight = qMax(80, int(window_->height() * maxFraction_));
    const auto heightAt = [this](int w) {
        return content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
    };
    int contentHeight = heightAt(width);
    if (handle_->height() + contentHeight > maxHeight)  // it scrolls: the scroll bar takes its width
        contentHeight = heightAt(width - scroll_->verticalScrollBar()->sizeHint().width());
    // The content is exactly as high as it needs at its width: the scroll area
    // would otherwise stretch it to the minimum heights of its wrapped texts
    // (taken at a narrower width), opening gaps between its lines and pushing
    // its last buttons below the sheet.
    content_->setFixedHeight(contentHeight);
    const int height = qMin(maxHeight, handle_->height() + contentHeight);
    setGeometry((window_->width() - width) / 2, window_->height() - height, width, height);
    if (scrim_)
        scrim_->setGeometry(window_->rect());
}

void BottomSheet::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = Theme::scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, kRadius), kRadius, kRadius);
    painter.fillPath(path, s.surfaceContainerLow);
    if (handle_->property("handleVisible").toBool() || !handle_->property("handleVisible").isValid()) {
        QColor c = s.onSurfaceVariant;
        c.setAlphaF(0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(c);
        painter.drawRoundedRect(QRectF((width() - 32) / 2.0, 16, 32, 4), 2, 2);
    }
}

bool BottomSheet::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && isVisible())
        place();
    return QDialog::event(event);
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == window_ && event->type() == QEvent::Resize)
        || (watched == content_ && event->type() == QEvent::LayoutRequest)) {
        if (isVisible())
            place();
    }
    return QDialog::eventFilter(watched, event);
}
