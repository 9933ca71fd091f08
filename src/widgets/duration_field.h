#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

// The small field in which the operator types a duration in whole seconds.
// Every edit reports the text read as a whole number, or none when it is not
// one (empty, letters, a decimal point). The owner answers with setValue():
// the field shows a new value at once unless the operator is typing in it.
// When it loses the focus it shows its value again, so a refused entry does
// not stay on screen.
class DurationField : public QLineEdit {
    Q_OBJECT
public:
    DurationField(qint64 value, std::function<void(std::optional<qint64>)> onChanged, QWidget* parent = nullptr);

    qint64 value() const { return value_; }
    void setValue(qint64 value);

    // "12" gives 12, "+3" 3, "-2" -2; anything that is not a whole number none.
    static std::optional<qint64> readWholeNumber(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    qint64 value_;
    std::function<void(std::optional<qint64>)> onChanged_;
};
