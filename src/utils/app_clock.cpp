#include "utils/app_clock.h"

namespace {
std::function<QDateTime()>& override()
{
    static std::function<QDateTime()> clock;
    return clock;
}
}  // namespace

QDateTime AppClock::now()
{
    if (const auto& clock = override())
        return clock();
    return QDateTime::currentDateTime();
}

void AppClock::setForTesting(std::function<QDateTime()> clock)
{
    override() = std::move(clock);
}
