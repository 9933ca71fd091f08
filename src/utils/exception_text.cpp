#include "utils/exception_text.h"

#include <nlohmann/json.hpp>

QString exceptionText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const nlohmann::json::exception&) {
        return QStringLiteral("Données illisibles : leur forme n'est pas celle attendue.");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}
