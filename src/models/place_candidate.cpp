#include "models/place_candidate.h"

PlaceCandidate::PlaceCandidate(QString id, QString displayName, QString formattedAddress)
    : id_(std::move(id)), displayName_(std::move(displayName)), formattedAddress_(std::move(formattedAddress))
{
}
