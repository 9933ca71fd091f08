#pragma once

#include <QAbstractButton>

class QHBoxLayout;
class QLabel;

// One row of a list or a sheet: an optional leading icon or widget, a title
// (plain text), an optional subtitle below it and an optional trailing widget.
// Clicking the row (or Space/Enter when focused) emits clicked(). Its
// accessible name is its title.
class ListRow : public QAbstractButton {
    Q_OBJECT
public:
    ListRow(const QString& iconName, const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

    void setLeadingWidget(QWidget* widget);   // replaces the icon
    void setTrailingWidget(QWidget* widget);
    // Icon and title in the scheme's error colour (a "Supprimer" row).
    void setDestructive(bool destructive);
    void setTitleBold(bool bold);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString iconName_;
    QLabel* leading_;
    QLabel* title_;
    QLabel* subtitle_;
    QHBoxLayout* row_;
    QWidget* trailing_ = nullptr;
};
