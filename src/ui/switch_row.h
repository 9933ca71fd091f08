#pragma once

#include "ui/list_row.h"

// A list row with a title, an optional subtitle below it and a Material switch
// at its right end. Clicking anywhere on the row (or Space/Enter when it has
// the focus) flips the switch and emits toggled(). Its accessible name is its
// title.
//
//   auto* row = new SwitchRow(QStringLiteral("Afficher l'heure"), QStringLiteral("En haut à droite"));
//   row->setChecked(showClock_);
//   connect(row, &SwitchRow::toggled, this, [this](bool on) { showClock_ = on; refresh(); });
class SwitchRow : public ListRow {
    Q_OBJECT
public:
    explicit SwitchRow(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

    // The space at both ends of the row (16 px unless set): 0 aligns the row
    // with the other fields of a padded form.
    void setContentPadding(int horizontal);

    // The switch, drawn from the row's checked state.
    QWidget* switchWidget() const { return switch_; }

private:
    QWidget* switch_;
};
