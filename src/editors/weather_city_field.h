#pragma once

#include "models/city_candidate.h"
#include "services/weather_geocoding_api.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class CircularProgress;
class IconButton;
class ListRow;
class MaterialButton;
class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The city of a weather item: either the field "Ville" with its search of the
// weather service's towns (the error line and the matches under it), or,
// once a town is picked, a card with its name and "Changer". Any typed text
// may serve as the city as well. One search at a time; a search still running
// when the widget goes away ends without effect. Emits changed() after every
// change of what it shows, so that the owner can follow the city.
class WeatherCityField : public QWidget {
    Q_OBJECT
public:
    // `city`: the stored city; a non-empty one opens picked, as both value
    // and label.
    explicit WeatherCityField(const std::optional<QString>& city, QWidget* parent = nullptr);

    // The picked value when a town is picked, else the typed text trimmed.
    QString effectiveCity() const;

    const std::optional<QString>& pickedValue() const { return pickedValue_; }
    const std::optional<QString>& pickedLabel() const { return pickedLabel_; }
    const QList<CityCandidate>& matches() const { return matches_; }
    bool isSearching() const { return searching_; }
    const std::optional<QString>& errorText() const { return error_; }

    // Searches the towns matching the typed text; nothing while a search runs
    // or when the text is blank.
    QCoro::Task<void> search();
    void selectCity(const CityCandidate& candidate);
    void changeCity();

    QLineEdit* queryField() const { return query_; }
    IconButton* searchButton() const { return searchButton_; }
    QLabel* errorLabel() const { return errorLabel_; }
    // The row of each match, in order.
    QList<ListRow*> matchRows() const { return matchRows_; }
    QLabel* pickedCardLabel() const { return cardLabel_; }
    MaterialButton* changeButton() const { return changeButton_; }

    // Tests: the client every search of this field goes through.
    WeatherGeocodingApi& geocoding() { return *api_; }

signals:
    void changed();

private:
    void refresh();
    void rebuildMatches();

    std::shared_ptr<WeatherGeocodingApi> api_;
    std::optional<QString> pickedValue_;
    std::optional<QString> pickedLabel_;
    QList<CityCandidate> matches_;
    bool searching_ = false;
    std::optional<QString> error_;

    QWidget* searchPane_;
    QLineEdit* query_;
    IconButton* searchButton_;
    CircularProgress* progress_;
    QLabel* errorLabel_;
    QFrame* matchFrame_;
    QVBoxLayout* matchList_;
    QList<ListRow*> matchRows_;
    QFrame* card_;
    QLabel* cardLabel_;
    MaterialButton* changeButton_;
};
