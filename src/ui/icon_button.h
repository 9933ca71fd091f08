#pragma once

#include <QString>
#include <QToolButton>

// A button that shows only a Material icon. Its tooltip is also its
// accessible name, so that screen readers and tests can find it.
class IconButton : public QToolButton {
    Q_OBJECT
public:
    IconButton(const QString& iconName, const QString& tooltip, QWidget* parent = nullptr);

    QString iconName() const { return iconName_; }
    void setIconName(const QString& iconName, const QColor& color = {});
    void setTip(const QString& tooltip);  // tooltip and accessible name together

private:
    QString iconName_;
};

IconButton* makeIconButton(const QString& iconName, const QString& tooltip, QWidget* parent = nullptr);
