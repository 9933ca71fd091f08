/*
 * Lets the operator search for a town and pick it, or keep whatever text was typed. pickedValue_
 * is the switch: when set, the card is shown and its value is the city; when empty, the search
 * pane is shown and the typed text counts. search() fills matches_ or error_, a click on a row
 * leads to selectCity(), and changeCity() goes back to searching. These steps update the members
 * first, then call refresh() to redraw from them, and emit changed() last so that a listener reads
 * a settled state.
 */
#include "editors/weather_city_field.h"

#include "ui/accessible_interfaces.h"
#include "ui/circular_progress.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kNoMatch = QStringLiteral("Aucune ville trouvée pour cette recherche.");
const QString kTypedAnyway = QStringLiteral("Vous pouvez valider tel quel malgré tout.");

} // namespace

WeatherCityField::WeatherCityField(const std::optional<QString>& city, QWidget* parent)
    : QWidget(parent)
    , api_(std::make_shared<WeatherGeocodingApi>())
{
    const QString stored = city.value_or(QString());
    // An empty stored city counts as none, so the widget opens on the search. The value and the
    // label are set and reset together.
    if (!stored.isEmpty()) {
        pickedValue_ = stored;
        pickedLabel_ = stored;
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // Searching: the field, the search button, the error line, the matches.
    searchPane_ = new QWidget(this);
    auto* pane = new QVBoxLayout(searchPane_);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(6);
    auto* caption = new QLabel(QStringLiteral("Ville"), searchPane_);
    caption->setTextFormat(Qt::PlainText);
    // The field is filled even when the card hides it, so "Changer" brings back the stored name
    // ready to be edited.
    query_ = new QLineEdit(stored, searchPane_);
    query_->setPlaceholderText(QStringLiteral("Ex. Nîmes"));
    query_->setAccessibleName(QStringLiteral("Ville"));
    caption->setBuddy(query_);
    searchButton_ = new IconButton(QStringLiteral("search"), QStringLiteral("Rechercher"), searchPane_);
    progress_ = new CircularProgress(20, 2, searchPane_);
    progress_->setAccessibleName(QStringLiteral("Recherche en cours"));
    progress_->hide();
    auto* fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    fieldRow->addWidget(query_, 1);
    fieldRow->addWidget(searchButton_);
    fieldRow->addWidget(progress_);
    pane->addWidget(caption);
    pane->addLayout(fieldRow);

    errorLabel_ = new QLabel(searchPane_);
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    QFont small = errorLabel_->font();
    small.setPixelSize(12);
    errorLabel_->setFont(small);
    errorLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().error.name()));
    exposeAsAlert(errorLabel_);
    errorLabel_->hide();
    pane->addWidget(errorLabel_);

    auto* scroll = new QScrollArea(searchPane_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(220);
    matchFrame_ = scroll;
    // Created without a parent because setWidget() takes ownership. Its layout is installed before
    // that call, as QScrollArea requires for the content to show.
    auto* matchHolder = new QWidget;
    matchList_ = new QVBoxLayout(matchHolder);
    matchList_->setContentsMargins(0, 0, 0, 0);
    matchList_->setSpacing(0);
    scroll->setWidget(matchHolder);
    scroll->hide();
    pane->addWidget(scroll);
    column->addWidget(searchPane_);

    // Picked: the card.
    card_ = new QFrame(this);
    // The name ties the style to this frame. QLabel derives from QFrame, so a rule on plain QFrame
    // would also paint the labels inside the card.
    card_->setObjectName(QStringLiteral("pickedCity"));
    card_->setStyleSheet(QStringLiteral("QFrame#pickedCity { background: %1; border-radius: 12px; }")
                             .arg(Theme::scheme().primaryContainer.name()));
    auto* cardRow = new QHBoxLayout(card_);
    cardRow->setContentsMargins(12, 8, 8, 8);
    auto* cardIcon = new QLabel(card_);
    cardIcon->setPixmap(MaterialIcons::pixmap(QStringLiteral("location_city"), Theme::scheme().onPrimaryContainer, 22));
    cardLabel_ = new QLabel(card_);
    cardLabel_->setTextFormat(Qt::PlainText);
    cardLabel_->setWordWrap(true);
    changeButton_ = new MaterialButton(QStringLiteral("Changer"), MaterialButton::Kind::Text, card_);
    cardRow->addWidget(cardIcon);
    cardRow->addWidget(cardLabel_, 1);
    cardRow->addWidget(changeButton_);
    column->addWidget(card_);

    // Typing changes the effective city as well as the error text, whose second sentence depends
    // on the field being non-blank. The stored text was set before this connection and so emits
    // nothing.
    connect(query_, &QLineEdit::textChanged, this, [this] {
        refresh();
        emit changed();
    });
    connect(query_, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(searchButton_, &QAbstractButton::clicked, this, [this] { search(); });
    connect(changeButton_, &QAbstractButton::clicked, this, [this] { changeCity(); });
    refresh();
}

QString WeatherCityField::effectiveCity() const
{
    // A picked value wins over the text, which stays in the hidden field after a pick and may
    // differ from it.
    return pickedValue_ ? *pickedValue_ : query_->text().trimmed();
}

QCoro::Task<void> WeatherCityField::search()
{
    // The text is copied before the wait, so edits made during the search do not alter the
    // request.
    const QString typed = query_->text().trimmed();
    if (searching_ || typed.isEmpty())
        co_return;
    // Raised before the wait: pressing Enter again meanwhile finds it set and returns at once.
    searching_ = true;
    error_.reset();
    refresh();
    emit changed();

    QPointer<WeatherCityField> self(this);
    // The client lives as long as the search, whatever becomes of the field.
    const std::shared_ptr<WeatherGeocodingApi> api = api_;
    // After the try block exactly one of the two is set: found on success, even with an empty
    // list, or failure. Both are locals because the widget may be gone when the answer arrives.
    std::optional<QList<CityCandidate>> found;
    std::optional<QString> failure;
    try {
        found = co_await api->search(typed);
    } catch (const WeatherGeocodingException& e) {
        failure = e.message();
    } catch (const std::exception&) {
        // A failure of any other kind says nothing the operator could use
        // (and may name the address asked): the client's own wording.
        failure = WeatherGeocodingApi::searchFailureMessage(std::nullopt, QString());
    }
    if (!self)
        co_return;
    if (found) {
        // Success replaces the old matches even when the new list is empty; the message then
        // explains the empty result. pickedValue_ is left alone, so an answer arriving after a
        // pick does not undo it.
        matches_ = *found;
        if (matches_.isEmpty())
            error_ = kNoMatch;
        rebuildMatches();
    } else {
        // The matches of the previous search stay listed under the error.
        error_ = failure;
    }
    // Cleared on both paths, and before refresh(), which would otherwise keep the progress ring in
    // place of the search button.
    searching_ = false;
    refresh();
    emit changed();
}

void WeatherCityField::selectCity(const CityCandidate& candidate)
{
    // candidate is read before matches_ is cleared, since a caller may pass a reference to an
    // element of that list. The value is what effectiveCity() returns; the label is what the card
    // shows.
    pickedValue_ = candidate.queryValue();
    pickedLabel_ = candidate.displayLabel();
    matches_.clear();
    error_.reset();
    rebuildMatches();
    refresh();
    emit changed();
}

void WeatherCityField::changeCity()
{
    pickedValue_.reset();
    pickedLabel_.reset();
    refresh();
    emit changed();
    // Focus is given after refresh() has made the search pane visible again.
    query_->setFocus();
}

void WeatherCityField::rebuildMatches()
{
    // Deletion is deferred because a click on a row reaches this point through selectCity(), while
    // that row is still emitting its signal.
    for (ListRow* row : std::as_const(matchRows_))
        row->deleteLater();
    matchRows_.clear();
    QWidget* holder = matchList_->parentWidget();
    for (const CityCandidate& candidate : std::as_const(matches_)) {
        auto* row = new ListRow(QStringLiteral("location_city"), candidate.displayLabel(), {}, holder);
        // The lambda keeps its own copy of the candidate, so it does not depend on matches_, which
        // selectCity() clears.
        connect(row, &QAbstractButton::clicked, this, [this, candidate] { selectCity(candidate); });
        matchList_->addWidget(row);
        matchRows_.append(row);
    }
}

void WeatherCityField::refresh()
{
    const bool picked = pickedValue_.has_value();
    searchPane_->setVisible(!picked);
    card_->setVisible(picked);
    cardLabel_->setText(pickedLabel_.value_or(QString()));
    searchButton_->setVisible(!searching_);
    progress_->setVisible(searching_);

    // With text in the field, the hint that it may be kept goes on a second line; with a blank
    // field, the error stands alone, as there is nothing to submit.
    if (error_) {
        QString text = *error_;
        if (!query_->text().trimmed().isEmpty())
            text += QLatin1Char('\n') + kTypedAnyway;
        errorLabel_->setText(text);
        errorLabel_->setAccessibleName(text);
    }
    errorLabel_->setVisible(error_.has_value());
    matchFrame_->setVisible(!matches_.isEmpty());
}
