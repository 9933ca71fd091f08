#include "platform/secure_store.h"

namespace {
const char* messageFor(SecureStoreError::Kind kind)
{
    switch (kind) {
    case SecureStoreError::Kind::AccessDenied:
        return "L'accès au trousseau sécurisé a été refusé.";
    case SecureStoreError::Kind::Unavailable:
        break;
    }
    return "Le trousseau sécurisé est indisponible.";
}
}  // namespace

SecureStoreError::SecureStoreError(Kind kind) : std::runtime_error(messageFor(kind)), kind_(kind) {}
