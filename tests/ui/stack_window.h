#pragma once

#include "ui/page_stack.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace uitest {

// A shown window that holds only a page stack, with an empty root page.
struct StackWindow {
    explicit StackWindow(QSize size = {800, 600}) : window(std::make_unique<QWidget>())
    {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        stack->setRoot(new QWidget);
        window->resize(size);
        window->show();
        QTest::qWaitForWindowExposed(window.get());
    }

    std::unique_ptr<QWidget> window;
    PageStack* stack = nullptr;
};

}  // namespace uitest
