#include "ui/snack_bar.h"

#include "ui/accessible_interfaces.h"
#include "ui/icon_button.h"
#include "ui/navigation_bar.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kMargin = 12;
constexpr int kMaxWidth = 640;

} // namespace

SnackBar* SnackBar::show(QWidget* anyWidgetInWindow, const QString& text, int durationMs, const QString& actionLabel,
                         std::function<void()> onAction)
{
    QWidget* window = anyWidgetInWindow->window();
    if (SnackBar* old = current(window))
        old->dismiss();
    auto* bar = new SnackBar(window, text, durationMs, actionLabel, std::move(onAction));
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
    hide();
    emit closed();
    deleteLater();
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
    setGeometry((window->width() - width) / 2, bottom - height - kMargin, width, height);
}
