#pragma once

#include <QMainWindow>

#include <functional>

// The application's only window. It installs an empty container as its
// central widget, keeping its own frame, registers the platform plug-ins and
// services, then runs the application's entry point on the container.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using EntryPoint = std::function<void(QWidget* container)>;

    static constexpr int defaultWidth = 1180;
    static constexpr int defaultHeight = 800;

    explicit MainWindow(EntryPoint entry = defaultEntryPoint(), QWidget* parent = nullptr);

    QWidget* container() const { return container_; }

    // The App library's entry point.
    static EntryPoint defaultEntryPoint();

private:
    QWidget* container_ = nullptr;
};
