#pragma once

#include <functional>

class QWidget;

// Runs `action` once, when `page` is popped from the PageStack that shows it
// (the page is deleted soon after). The stack is found when the page is
// first shown, so the page may be made before it is pushed. Nothing runs
// when the page is destroyed without having been popped.
void onPagePopped(QWidget* page, std::function<void()> action);
