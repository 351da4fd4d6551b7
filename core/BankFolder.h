#pragma once
// The folder of the user's bank as it was opened last: the bank's pictures and files are found
// under it. Read without the bank's lock, from any thread.

#include <QString>

namespace BankFolder {

// Empty until a bank was opened from its folder.
QString dataDir();
// Set by the data layer when it opens the user's bank from a folder.
void setDataDir(const QString &folder);

} // namespace BankFolder
