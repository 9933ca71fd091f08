#include "utils/dispose_later.h"

#include <QObject>
#include <QTimer>

void disposeLater(QObject* controller)
{
    if (!controller)
        return;
    // The object is the timer's context: its early destruction cancels the call.
    QTimer::singleShot(1000, controller, &QObject::deleteLater);
}
