#include "editors/legal_board/legal_choice_button.h"

LegalChoiceButton::LegalChoiceButton(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (setting_)
            return;
        // Toggled from outside (an accessibility tool): the state goes back
        // to the owner's, and the toggle asks for the choice like a click.
        setting_ = true;
        setChecked(!on);
        setting_ = false;
        emit clicked(isChecked());
    });
}

void LegalChoiceButton::setChosen(bool chosen)
{
    setting_ = true;
    setChecked(chosen);
    setting_ = false;
    update();
}
