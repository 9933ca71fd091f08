#pragma once

class QWidget;

// Takes a widget off the screen for good, safely for assistive technology:
// the focus leaves it (while it is whole), it is hidden and taken out of its
// layout, and it is deleted later from the event loop, never inside the
// handler that retires it. Its deletion then sends no accessibility event
// about widgets that are half destroyed. A null pointer does nothing.
void retireWidget(QWidget* widget);
