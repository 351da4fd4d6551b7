/*
 * Derives an installation id by hashing the machine's id and the program folder's path with
 * SHA-256.
 */
#include "platform/MachineIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace MachineIdentity {

QString installationId(const QString &programDir)
{
    QByteArray machine = QSysInfo::machineUniqueId();
    // The host name stands in where the platform gives no unique machine id.
    if (machine.isEmpty())
        machine = QSysInfo::machineHostName().toUtf8();
    QString folder = QFileInfo(programDir).canonicalFilePath();
    // The canonical path is empty for a folder that does not exist, so the cleaned absolute path
    // is used instead.
    if (folder.isEmpty())
        folder = QDir::cleanPath(QFileInfo(programDir).absoluteFilePath());

    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("studydesk-installation\n");
    hash.addData(machine);
    hash.addData("\n");
    hash.addData(folder.toUtf8());
    return QString::fromLatin1(hash.result().left(16).toHex()).toUpper();
}

}
