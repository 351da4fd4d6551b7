#pragma once
// The key of a bank as the cipher derives it from the passphrase (PBKDF2 with HMAC-SHA1, 64,000
// rounds, 32 bytes, salted with the file's first 16 bytes), computed here with the two HMAC
// pads hashed once instead of once per round: about a third of the cipher's own time for the
// same key. A bank opened with that key as raw key data ("x'<64 hex digits>'") reads exactly
// as with its passphrase; nothing in the file changes.
//
// Any thread may call these; they hold no state.

#include <QByteArray>
#include <QString>

namespace BankKey {

// The rounds and the key length of the cipher's defaults, the ones every bank is made with.
constexpr int kRounds = 64000;
constexpr int kKeyBytes = 32;
constexpr int kSaltBytes = 16;

// PBKDF2-HMAC-SHA1 of passphrase and salt: `length` bytes after `rounds` rounds (rounds >= 1).
QByteArray derive(const QByteArray &passphrase, const QByteArray &salt, int rounds, int length);

// The raw key text for the bank file at path opened with passphrase ("x'...'"), or an empty
// string where there is none to give: the file cannot be read, holds fewer bytes than a salt,
// or the passphrase is empty or already a raw key. Whoever opens the file with it and finds
// the key wrong tries the passphrase itself: the file may have changed in between, or have
// been made with other cipher settings.
QString rawKeyFor(const QString &path, const QString &passphrase);

} // namespace BankKey
