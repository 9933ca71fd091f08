#pragma once

#include <QList>
#include <QVariant>
#include <QWidget>

class QPushButton;
class FlowLayout;

// A wrapping row of filter chips. In Multiple mode each chip toggles on its
// own and all may be unselected. In Single mode choosing a chip unselects the
// others; choosing the selected chip again unselects it only when
// allowNone is set (otherwise nothing changes).
class ChipGroup : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Multiple, Single };

    explicit ChipGroup(Mode mode = Mode::Multiple, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    void setAllowNone(bool allowNone) { allowNone_ = allowNone; }

    QPushButton* addChip(const QString& label, const QVariant& value = {}, bool selected = false);
    int count() const { return int(chips_.size()); }
    QPushButton* chip(int index) const { return chips_.value(index); }
    QVariant value(int index) const { return values_.value(index); }

    bool isSelected(int index) const;
    void setSelected(int index, bool selected);
    QList<int> selectedIndexes() const;
    QList<QVariant> selectedValues() const;
    int selectedIndex() const;  // first selected chip, -1 when none
    void clearSelection();

signals:
    // After every change of the selection, by the operator or by the code.
    void selectionChanged();

private:
    void chipToggled(int index);
    void setChecked(int index, bool checked);  // without running the group's rules
    void restyle(int index);

    Mode mode_;
    bool allowNone_ = false;
    bool updating_ = false;
    FlowLayout* layout_;
    QList<QPushButton*> chips_;
    QList<QVariant> values_;
};
