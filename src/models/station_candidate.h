#pragma once

#include <QString>

// A railway stop area.
class StationCandidate {
public:
    StationCandidate(QString id, QString name);

    // The stop-area id.
    const QString& id() const { return id_; }
    const QString& name() const { return name_; }

    bool operator==(const StationCandidate&) const = default;

private:
    QString id_;
    QString name_;
};
