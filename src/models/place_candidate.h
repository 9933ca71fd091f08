#pragma once

#include <QString>

// A place found by the place search (or made from a stored item).
class PlaceCandidate {
public:
    PlaceCandidate(QString id, QString displayName, QString formattedAddress);

    const QString& id() const { return id_; }
    const QString& displayName() const { return displayName_; }
    const QString& formattedAddress() const { return formattedAddress_; }

    bool operator==(const PlaceCandidate&) const = default;

private:
    QString id_;
    QString displayName_;
    QString formattedAddress_;
};
