#include "models/station_candidate.h"

StationCandidate::StationCandidate(QString id, QString name) : id_(std::move(id)), name_(std::move(name)) {}
