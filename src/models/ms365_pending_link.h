#pragma once

#include "models/ms365_connection.h"

#include <QDateTime>
#include <QString>

// A Microsoft 365 organisation link being made: the organisation (id and
// secret only at first), the authorisation address opened in the browser and
// when the link was started.
struct Ms365PendingLink {
    Ms365Connection connection;
    QString link;
    QDateTime started;

    bool operator==(const Ms365PendingLink&) const = default;
};
