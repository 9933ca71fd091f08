#include "platform/http_exception.h"

HttpException::HttpException(Kind kind) : kind_(kind) {}

bool HttpException::isTimeout() const noexcept
{
    return kind_ == Kind::ConnectTimeout || kind_ == Kind::SendTimeout || kind_ == Kind::ReceiveTimeout
        || kind_ == Kind::TotalTimeout;
}

const char* HttpException::what() const noexcept
{
    return describe(kind_);
}

const char* HttpException::describe(Kind kind) noexcept
{
    switch (kind) {
    case Kind::ConnectTimeout:
        return "délai de connexion dépassé";
    case Kind::SendTimeout:
        return "délai d'envoi dépassé";
    case Kind::ReceiveTimeout:
        return "délai de réception dépassé";
    case Kind::TotalTimeout:
        return "délai total dépassé";
    case Kind::Cancelled:
        return "requête annulée";
    case Kind::ConnectionRefused:
        return "connexion refusée";
    case Kind::HostNotFound:
        return "serveur introuvable";
    case Kind::Unreachable:
        return "serveur injoignable";
    case Kind::TlsError:
        return "certificat refusé";
    case Kind::ResponseTooLarge:
        return "réponse trop volumineuse";
    case Kind::HeaderTooLarge:
        return "en-tête de réponse trop long";
    case Kind::LocalFile:
        return "fichier local illisible";
    case Kind::ClosedWithoutReply:
        return "connexion fermée par l'appareil distant sans réponse";
    case Kind::ConnectionReset:
        return "connexion interrompue par l'appareil distant";
    case Kind::IncompleteReply:
        return "réponse interrompue avant la fin";
    case Kind::InvalidReply:
        return "réponse HTTP invalide";
    case Kind::TooManyRedirects:
        return "trop de redirections";
    case Kind::InsecureRedirect:
        return "redirection vers une adresse non chiffrée refusée";
    case Kind::Network:
        break;
    }
    return "échec de la communication";
}
