#pragma once
// Upload client of the feedback service. The data layer keeps one for the whole run; the
// uploads themselves are added with the feedback dialog.

#include <QObject>
#include <QString>

class LoginBaseClass : public QObject
{
    Q_OBJECT
public:
    explicit LoginBaseClass(QObject *parent = nullptr);
    ~LoginBaseClass() override;

private:
    QString m_source;
};
