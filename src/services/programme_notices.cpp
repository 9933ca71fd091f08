#include "services/programme_notices.h"

#include <QCoreApplication>

ProgrammeNotices* ProgrammeNotices::instance()
{
    static ProgrammeNotices* notices = [] {
        auto* made = new ProgrammeNotices;
        // Signals sent from another thread reach the application's thread.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            made->moveToThread(app->thread());
            made->setParent(app);
        }
        return made;
    }();
    return notices;
}
