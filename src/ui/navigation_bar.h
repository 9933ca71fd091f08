#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

// Material's bottom navigation bar: destinations side by side, each an icon
// above a label. The selected one shows its filled icon on a pill; the others
// show their outlined icon in a muted colour. Choosing the selected
// destination again changes nothing.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);

    // `iconName` is drawn when selected, `outlinedIconName` otherwise.
    int addDestination(const QString& iconName, const QString& outlinedIconName, const QString& label);

    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    int count() const { return int(buttons_.size()); }
    QAbstractButton* button(int index) const { return buttons_.value(index); }

    QSize sizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QAbstractButton*> buttons_;
    int current_ = -1;
};
