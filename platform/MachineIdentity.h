#pragma once
#include <QString>

// An identifier of one installation on one computer: stable for the same program folder on the
// same machine, different for another folder or machine. It is a hash (32 upper-case hex
// digits); the machine's own id never leaves this function.
namespace MachineIdentity {
QString installationId(const QString &programDir);
}
