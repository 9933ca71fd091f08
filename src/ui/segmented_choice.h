#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

// A Material segmented button: one segment per choice (label and optional
// leading icon), side by side, exactly one selected. A click on a segment (or
// Space on the focused one) selects it and emits chosen() with its value;
// setValue() selects without a signal. A value of no segment selects none.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString label;
        QString value;
        QString iconName{};
    };

    explicit SegmentedChoice(QList<Segment> segments, QWidget* parent = nullptr);

    QString value() const { return value_; }
    void setValue(const QString& value);
    // The segment of `value`; nullptr when there is none.
    QPushButton* segment(const QString& value) const;

    // How a segment looks: selected or not, at the start, middle or end of
    // its row (rounded outer corners only).
    enum class Place { First, Middle, Last, Only };
    static void styleSegment(QPushButton* button, const QString& iconName, bool selected, Place place);
    static QPushButton* makeSegment(const QString& label, QWidget* parent);

signals:
    void chosen(const QString& value);

private:
    void refresh();

    QList<Segment> segments_;
    QList<QPushButton*> buttons_;
    QString value_;
};
