#pragma once

#include <QWidget>

class QVariantAnimation;

// A turning progress circle without a value (Material's indeterminate
// circular indicator). It turns only while shown.
class CircularProgress : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgress(int diameter = 40, int strokeWidth = 4, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    int stroke_;
    QColor color_;
    QVariantAnimation* animation_;
};
