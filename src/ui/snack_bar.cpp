#include "ui/snack_bar.h"

#include "ui/accessible_interfaces.h"
#include "ui/icon_button.h"
#include "ui/navigation_bar.h"
#include "ui/page_stack.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <optional>

namespace {

constexpr int kMargin = 12;
constexpr int kMaxWidth = 640;

// The controls of `page` that a snack bar could hide, in the coordinates of
// `window`: shown buttons and fields (what remains visible of them), not the
// containers that fill the page.
QList<QRect> controlsOf(const QWidget* page, const QWidget* window)
{
    QList<QRect> found;
    const auto widgets = page->findChildren<QWidget*>();
    for (const QWidget* w : widgets) {
        if (w->isWindow() || !w->isVisible() || qobject_cast<const QScrollArea*>(w))
            continue;
        if (!qobject_cast<const QAbstractButton*>(w) && !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (w->height() > page->height() / 2)
            continue;
        const QRect shown = w->visibleRegion().boundingRect();
        if (!shown.isEmpty())
            found.append(QRect(w->mapTo(window, shown.topLeft()), shown.size()));
    }
    return found;
}

} // namespace

SnackBar* SnackBar::show(QWidget* anyWidgetInWindow, const QString& text, int durationMs, const QString& actionLabel,
                         std::function<void()> onAction)
{
    QWidget* window = anyWidgetInWindow->window();
    if (SnackBar* old = current(window))
        old->dismiss();
    auto* bar = new SnackBar(window, text, durationMs, actionLabel, std::move(onAction));
    bar->belongTo(PageStack::pageOf(anyWidgetInWindow));
    bar->place();
    bar->QFrame::show();
    bar->raise();
    return bar;
}

SnackBar* SnackBar::current(const QWidget* anyWidgetInWindow)
{
    const QWidget* window = anyWidgetInWindow->window();
    const auto bars = window->findChildren<SnackBar*>(QString(), Qt::FindDirectChildrenOnly);
    for (SnackBar* bar : bars) {
        if (!bar->closed_)
            return bar;
    }
    return nullptr;
}

SnackBar::SnackBar(QWidget* window, const QString& text, int durationMs, const QString& actionLabel,
                   std::function<void()> onAction)
    : QFrame(window), onAction_(std::move(onAction))
{
    const ColorScheme& s = Theme::scheme();
    setObjectName(QStringLiteral("SnackBar"));
    // Announced by screen readers as it appears.
    setAccessibleName(text);
    exposeAsAlert(this);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SnackBar { background-color: %1; border-radius: 6px; }"
                                 "#SnackBar QLabel { color: %2; }")
                      .arg(s.inverseSurface.name(), s.inverseOnSurface.name()));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->setSpacing(8);

    label_ = new QLabel(text, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setMinimumHeight(36);
    label_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    layout->addWidget(label_, 1);

    if (!actionLabel.isEmpty()) {
        action_ = new QPushButton(actionLabel, this);
        action_->setCursor(Qt::PointingHandCursor);
        action_->setFlat(true);
        action_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                              " font-weight: 600; padding: 8px 12px; }"
                                              "QPushButton:hover { background-color: %2; border-radius: 18px; }")
                                   .arg(s.inversePrimary.name(), Theme::blend(s.inverseSurface, s.inversePrimary, 0.12).name()));
        connect(action_, &QPushButton::clicked, this, [this] {
            if (closed_)
                return;
            const auto callback = onAction_;
            dismiss();
            if (callback)
                callback();
        });
        layout->addWidget(action_);
    }
    if (!actionLabel.isEmpty() || durationMs <= 0) {
        close_ = new IconButton(QStringLiteral("close"), QStringLiteral("Fermer"), this);
        close_->setIconName(QStringLiteral("close"), s.inverseOnSurface);
        connect(close_, &QToolButton::clicked, this, &SnackBar::dismiss);
        layout->addWidget(close_);
    }

    if (durationMs > 0) {
        timer_ = new QTimer(this);
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, &SnackBar::dismiss);
        timer_->start(durationMs);
    }
    window->installEventFilter(this);
    // It stays above a visible bottom navigation bar, and follows it when the
    // bar is shown again (a page above the home screen popped).
    const auto bars = window->findChildren<NavigationBar*>();
    for (NavigationBar* bar : bars)
        bar->installEventFilter(this);
}

QString SnackBar::text() const
{
    return label_->text();
}

void SnackBar::dismiss()
{
    if (closed_)
        return;
    closed_ = true;
    if (timer_)
        timer_->stop();
    if (parentWidget()) {
        parentWidget()->removeEventFilter(this);
        const auto bars = parentWidget()->findChildren<NavigationBar*>();
        for (NavigationBar* bar : bars)
            bar->removeEventFilter(this);
    }
    if (stack_)
        stack_->disconnect(this);
    if (page_)
        page_->disconnect(this);
    giveRoomBack();
    hide();
    emit closed();
    deleteLater();
}

void SnackBar::belongTo(QWidget* page)
{
    giveRoomBack();
    if (page_)
        page_->disconnect(this);
    page_ = page;
    if (!page)
        return;
    if (!stack_) {
        stack_ = qobject_cast<PageStack*>(page->parentWidget());
        if (stack_) {
            // Covered by another page: the message is no longer about what
            // the operator sees.
            connect(stack_, &PageStack::pagePushed, this, &SnackBar::dismiss);
            // Its page closed: the page shown again takes it.
            connect(stack_, &PageStack::pagePopped, this, [this](QWidget* popped) {
                if (popped && popped != page_.data())
                    return;
                belongTo(stack_->top());
                place();
            });
        }
    }
    // Deleted without being popped (perhaps with the whole window): closed
    // from the event loop, if it is still there.
    connect(page, &QObject::destroyed, this, &SnackBar::dismiss, Qt::QueuedConnection);
}

QWidget* SnackBar::roomHolder() const
{
    if (!page_)
        return nullptr;
    // Over a page with a bottom navigation bar, the room is kept in what
    // stands right above the bar.
    const auto bars = page_->findChildren<NavigationBar*>();
    for (const NavigationBar* bar : bars) {
        if (!bar->isVisible())
            continue;
        QWidget* above = nullptr;
        const auto siblings = bar->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* sibling : siblings) {
            if (sibling == bar || sibling->isWindow() || !sibling->isVisible() ||
                sibling->geometry().bottom() >= bar->geometry().top())
                continue;
            if (!above || sibling->geometry().bottom() > above->geometry().bottom())
                above = sibling;
        }
        return above;
    }
    return page_;
}

void SnackBar::keepRoom(int top)
{
    QWidget* holder = roomHolder();
    if (holder != holder_.data()) {
        giveRoomBack();
        holder_ = holder;
        if (holder)
            holderMargins_ = holder->contentsMargins();
    }
    if (!holder_)
        return;
    const int bottom = holder_->mapTo(parentWidget(), QPoint(0, holder_->height())).y();
    QMargins margins = holderMargins_;
    margins.setBottom(margins.bottom() + qMax(0, bottom - top));
    // The room only grows while the bar is shown: laying the page out again
    // never makes the bar move back down over what it moved above.
    if (holder_->contentsMargins().bottom() >= margins.bottom())
        return;
    holder_->setContentsMargins(margins);
    // Laid out at once, so that the controls are found where they now are.
    if (QLayout* layout = holder_->layout())
        layout->activate();
}

void SnackBar::giveRoomBack()
{
    if (holder_)
        holder_->setContentsMargins(holderMargins_);
    holder_ = nullptr;
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == parentWidget() && (type == QEvent::Resize || type == QEvent::LayoutRequest))
        place();
    else if (qobject_cast<NavigationBar*>(watched)
             && (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move || type == QEvent::Resize))
        place();
    return QFrame::eventFilter(watched, event);
}

void SnackBar::place()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    const int width = qMax(120, qMin(window->width() - 2 * kMargin, kMaxWidth));
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    int bottom = window->height();
    const auto bars = window->findChildren<NavigationBar*>();
    for (NavigationBar* bar : bars) {
        if (bar->isVisible())
            bottom = qMin(bottom, bar->mapTo(window, QPoint(0, 0)).y());
    }
    const int x = (window->width() - width) / 2;
    const int lowest = bottom - height - kMargin;
    int y = lowest;
    if (page_ && !closed_) {
        // The page lays its controls out above the bar; what it places by
        // itself (a floating button) the bar moves above, and the page makes
        // room again.
        const int highest = page_->mapTo(window, QPoint(0, 0)).y();
        for (;;) {
            keepRoom(y - kMargin);
            const QRect rect(x, y, width, height);
            std::optional<int> top;
            for (const QRect& control : controlsOf(page_, window)) {
                if (control.intersects(rect))
                    top = qMin(top.value_or(control.top()), control.top());
            }
            if (!top)
                break;
            y = *top - kMargin - height;
            if (y < highest) {
                y = lowest;
                break;
            }
        }
    }
    setGeometry(x, y, width, height);
}
