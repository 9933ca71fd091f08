#include "platform/http_exception.h"

HttpException::HttpException(Kind kind) : kind_(kind) {}

bool HttpException::isTimeout() const noexcept
{
    return kind_ == Kind::ConnectTimeout || kind_ == Kind::SendTimeout || kind_ == Kind::ReceiveTimeout;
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
    case Kind::LocalFile:
        return "fichier local illisible";
    case Kind::TooManyRedirects:
        return "trop de redirections";
    case Kind::InsecureRedirect:
        return "redirection vers une adresse non chiffrée refusée";
    case Kind::Network:
        break;
    }
    return "erreur réseau";
}
