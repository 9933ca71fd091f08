#pragma once

#include <QCoro/QCoroTask>

class QWidget;

// Shows the linked accounts page ("Réseaux sociaux") over everything, from a
// modal dialog or sheet that cannot push pages under itself: a window of the
// size of `context`'s window holding the page, closed by the page's back
// arrow or by closing the window. Completes when it is closed.
QCoro::Task<void> openSocialAccountsPage(QWidget* context);
