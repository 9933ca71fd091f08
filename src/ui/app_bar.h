#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class IconButton;

// The title bar of a page: a back arrow ("Retour") when the page sits above
// the root of its page stack, the title, then the page's actions at the end.
// The back arrow runs the stack's back action.
class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    QLabel* titleLabel() const { return title_; }
    IconButton* backButton() const { return back_; }

    // Adds a widget (an icon button, a text button) at the end of the bar.
    void addAction(QWidget* widget);

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    IconButton* back_;
    QLabel* title_;
    QHBoxLayout* layout_;
};
