#include "dataservices/LoginBaseClass.h"

LoginBaseClass::LoginBaseClass(QObject *parent)
    : QObject(parent)
    , m_source(QStringLiteral("client"))
{
}

LoginBaseClass::~LoginBaseClass() = default;
