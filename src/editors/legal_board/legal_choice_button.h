#pragma once

#include <QAbstractButton>

// A button that shows whether its choice is the chosen one. The owner says
// which one is (setChosen); a click, the keyboard or an accessibility tool's
// toggle only asks for the choice by clicked(), and the owner decides.
// Assistive tools read the chosen one as checked.
class LegalChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LegalChoiceButton(QWidget* parent = nullptr);

    void setChosen(bool chosen);
    bool isChosen() const { return isChecked(); }

protected:
    void nextCheckState() override {}  // the owner chooses

private:
    bool setting_ = false;
};
