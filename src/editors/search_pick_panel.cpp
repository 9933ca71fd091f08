/*
 * Runs a search on request and shows its answer as clickable rows, or its failure as a red
 * sentence; a second widget shows the entry that was picked. The button and Enter both start
 * search(), which marks the panel busy, awaits the supplied function, then goes through
 * showResults() or setError(). results_ holds the full answer, while rows_ holds the widgets built
 * from its first entries, so a row's index is also its index in results_. With ownViews off, the
 * state and the signals still change but no row or error is displayed.
 */
#include "editors/search_pick_panel.h"

#include "ui/accessible_interfaces.h"
#include "ui/retire_widget.h"
#include "ui/busy_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"

#include <QAccessible>
#include <QPainter>
#include <QStyle>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <exception>

namespace {

constexpr int kListMaxHeight = 220;
// The magnifier button: a round tonal icon button.
constexpr int kSearchButtonSize = 40;
const QColor kErrorRed = QColor::fromRgb(0xC6, 0x28, 0x28);
const QColor kPaleBlue = QColor::fromRgb(0xE3, 0xF2, 0xFD);

// The name on a card: wrapped, or on one line cut with an ellipsis, its text
// (and so its accessible name) staying whole.
class TitleLabel : public QLabel {
public:
    using QLabel::QLabel;

    void setSingleLine(bool on)
    {
        singleLine_ = on;
        setWordWrap(!on);
        // Whatever width is left to it, not the whole name's.
        setSizePolicy(on ? QSizePolicy::Ignored : QSizePolicy::Preferred, sizePolicy().verticalPolicy());
        updateGeometry();
        update();
    }

protected:
    // The cut is made at paint time against the present width, so a resize cuts the name afresh
    // and text() is not altered.
    void paintEvent(QPaintEvent* event) override
    {
        if (!singleLine_) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        // visualAlignment() swaps left and right in a right-to-left layout, which drawItemText()
        // does not do by itself.
        style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                              isEnabled(), shown, foregroundRole());
    }

private:
    bool singleLine_ = false;
};

}  // namespace

SearchPickPanel::SearchPickPanel(Options options, Search searchFn, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), search_(std::move(searchFn))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // The label, then the field with the magnifier button beside it.
    auto* fieldBox = new QVBoxLayout;
    fieldBox->setSpacing(4);
    label_ = new QLabel(options_.label, this);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(options_.hint);
    field_->setAccessibleName(options_.label);
    label_->setBuddy(field_);
    fieldBox->addWidget(label_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(field_, 1);
    button_ = new BusyButton(QString(), QStringLiteral("search"), MaterialButton::Kind::Tonal, this);
    button_->setToolTip(QStringLiteral("Rechercher"));
    button_->setAccessibleName(QStringLiteral("Rechercher"));
    // After the style sheet's own minimum height is in place.
    button_->ensurePolished();
    button_->setFixedSize(kSearchButtonSize, kSearchButtonSize);
    button_->setIconSize(QSize(22, 22));
    row->addWidget(button_, 0, Qt::AlignVCenter);
    fieldBox->addLayout(row);
    column->addLayout(fieldBox);

    error_ = makeErrorLabel(this);
    column->addWidget(error_);

    area_ = new QScrollArea(this);
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setMaximumHeight(kListMaxHeight);
    area_->setAccessibleName(QStringLiteral("Résultats"));
    auto* inner = new QWidget(area_);
    list_ = new QVBoxLayout(inner);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    // This stretch stays the last item of the list; rows are inserted before it, so they gather at
    // the top.
    list_->addStretch(1);
    area_->setWidget(inner);
    area_->hide();
    column->addWidget(area_);

    // The returned task is dropped on purpose: the coroutine runs on without an awaiting caller,
    // and search() catches what the search function throws.
    connect(button_, &QAbstractButton::clicked, this, [this] { search(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { search(); });
}

void SearchPickPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (options_.focusWhenShown) {
        QPointer<QLineEdit> field(field_);
        // The zero timer waits for the event loop, when the show has been handled. The panel may
        // be hidden again or destroyed by then, hence both tests.
        QTimer::singleShot(0, field_, [field] {
            if (field && field->isVisible())
                field->setFocus(Qt::OtherFocusReason);
        });
    }
}

void SearchPickPanel::setLabel(const QString& label)
{
    // The accessible name was set explicitly, so it does not follow the label's text and must
    // change with it.
    label_->setText(label);
    field_->setAccessibleName(label);
}

QLabel* SearchPickPanel::makeErrorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont small = label->font();
    small.setPixelSize(12);
    label->setFont(small);
    QPalette red = label->palette();
    red.setColor(QPalette::WindowText, kErrorRed);
    label->setPalette(red);
    label->hide();
    exposeAsAlert(label);
    return label;
}

void SearchPickPanel::showError(QLabel* label, const std::optional<QString>& error, bool visible)
{
    // Without an error, the text and the accessible name are emptied too, so no old message
    // lingers in the hidden label.
    label->setText(error.value_or(QString()));
    label->setAccessibleName(error.value_or(QString()));
    label->setVisible(error.has_value() && visible);
    if (error && visible) {
        // Sent after the text, name and visibility are in place, so that a screen reader querying
        // the label gets the new message.
        QAccessibleEvent event(label, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void SearchPickPanel::setError(std::optional<QString> error)
{
    errorText_ = std::move(error);
    // With ownViews off the label receives the text but stays hidden, and nothing is announced;
    // the owner reads error() after errorChanged().
    showError(error_, errorText_, options_.ownViews);
    emit errorChanged();
}

void SearchPickPanel::clearResults()
{
    results_.clear();
    showResults();
}

void SearchPickPanel::setBusy(bool busy)
{
    busy_ = busy;
    button_->setBusy(busy);
    emit busyChanged(busy);
}

QCoro::Task<void> SearchPickPanel::search()
{
    // The test and setBusy(true) both run before the first suspension, so a second click or Enter
    // during the await ends here.
    if (busy_)
        co_return;
    const QString query = field_->text().trimmed();
    if (query.isEmpty())
        co_return;
    setBusy(true);
    setError(std::nullopt);

    // The panel can be destroyed during the await. The query, the answer and the failure live in
    // the coroutine's frame, and no member may be touched after the await until `self` has been
    // tested.
    QPointer<SearchPickPanel> self(this);
    std::optional<QList<Result>> answer;
    std::optional<QString> failure;
    // The JSON exception derives from std::exception, so its clause has to come first, or the
    // parser's text would reach the operator.
    try {
        answer = co_await search_(query);
    } catch (const nlohmann::json::exception&) {
        // A reply the client could not read: its parser's text is no
        // message for the operator.
        failure = QStringLiteral("Recherche impossible : réponse illisible du service.");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Recherche impossible.");
    }
    // A destroyed panel is left alone. A hidden one drops the answer but must still leave the busy
    // state, or every later search would stop at the first test.
    if (!self || !self->isVisible()) {
        if (self)
            self->setBusy(false);
        co_return;
    }
    if (answer) {
        results_ = std::move(*answer);
        // The "nothing found" sentence takes the same path as a failure, but here results_ has
        // been replaced, so showResults() also hides the list.
        if (results_.isEmpty())
            setError(options_.emptyMessage);
        showResults();
    } else {
        setError(failure);
    }
    // Busy ends last, so a listener of busyChanged(false) finds the new results or the error
    // already in place.
    setBusy(false);
}

void SearchPickPanel::showResults()
{
    for (ListRow* row : rows_)
        retireWidget(row);
    rows_.clear();
    // Emitted after the old rows have left rows_ and before new ones are built: a slot can read
    // the new results, but resultRows() is empty at this point.
    emit resultsChanged();
    if (!options_.ownViews)
        return;
    // With a limit of 5, 12 results give 5 rows and 3 give 3; a limit of 0 gives them all.
    // resultCount() still counts the whole answer.
    const int shown = options_.maxShown > 0 ? std::min<int>(options_.maxShown, results_.size()) : results_.size();
    QWidget* inner = area_->widget();
    for (int i = 0; i < shown; ++i) {
        auto* row = new ListRow(options_.icon, results_[i].title, results_[i].subtitle, inner);
        row->setAccessibleDescription(results_[i].subtitle);
        // The index is captured by value, and the test keeps a row that outlives its results from
        // emitting a position past the end.
        connect(row, &QAbstractButton::clicked, this, [this, i] {
            if (i < results_.size())
                emit picked(i);
        });
        // With two rows in place the count is 3, stretch included, so the next row goes in at 2,
        // just before the stretch.
        list_->insertWidget(list_->count() - 1, row);
        rows_.append(row);
    }
    area_->setVisible(shown > 0);
    if (shown > 0) {
        // As high as the rows, up to the limit; beyond it the list scrolls.
        int height = 0;
        for (ListRow* row : rows_)
            height += row->sizeHint().height();
        // Three rows of 56 give 170, while five would need 282 and are held to 220.
        area_->setFixedHeight(std::min(height + 2, kListMaxHeight));
    }
}

PickedCard::PickedCard(const QString& icon, QWidget* parent) : QWidget(parent)
{
    // A plain QWidget subclass paints no style sheet background without this attribute. The object
    // name in the selector keeps the rule off the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setObjectName(QStringLiteral("pickedCard"));
    setStyleSheet(QStringLiteral("#pickedCard { background: %1; border-radius: 12px; }").arg(kPaleBlue.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(12);
    icon_ = new QLabel(this);
    icon_->setPixmap(MaterialIcons::pixmap(icon, QColor::fromRgb(0x15, 0x65, 0xC0), 24, devicePixelRatioF()));
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new TitleLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    QFont bold = title_->font();
    bold.setWeight(QFont::DemiBold);
    title_->setFont(bold);
    subtitle_ = new QLabel(this);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    auto* change = new MaterialButton(QStringLiteral("Changer"), MaterialButton::Kind::Text, this);
    change->setAccessibleName(QStringLiteral("Changer"));
    change_ = change;
    row->addWidget(change, 0, Qt::AlignVCenter);
    connect(change, &QAbstractButton::clicked, this, &PickedCard::changeRequested);
}

// Title "Lyon" with subtitle "Gare" makes the button's description "Gare : Lyon"; without a
// subtitle it is "Lyon", and the hidden line takes no room.
void PickedCard::setEntry(const QString& title, const QString& subtitle)
{
    title_->setText(title);
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
    setAccessibleName(title);
    // Two cards may show a "Changer" each: say which entry it changes.
    change_->setAccessibleDescription(subtitle.isEmpty() ? title : subtitle + QStringLiteral(" : ") + title);
}

void PickedCard::setSingleLineTitle(bool on)
{
    // The cast holds because the constructor creates title_ as a TitleLabel; the member is a plain
    // QLabel pointer since that class is local to this source.
    static_cast<TitleLabel*>(title_)->setSingleLine(on);
}
