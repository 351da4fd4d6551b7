/*
 * Computes PBKDF2-HMAC-SHA1 with each HMAC pad hashed once and its state copied for every round,
 * and turns a bank file's leading salt plus a passphrase into raw key text. derive keys HMAC with
 * the passphrase and prepares the inner and outer pad states. For each output block it runs the
 * first round through the full SHA1 calls, then each later round as a single SHA1_Transform over a
 * block padded in advance, XOR-ing every round's digest into the block. rawKeyFor reads the salt
 * from the file's start and writes derive's bytes as hex in x'...' form.
 */
#include "core/BankKey.h"

#include <QFile>

#include <cstring>

// The SHA-1 block function and its state: the one-shot calls would hash both pads again in
// every round.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace BankKey {
namespace {

constexpr int kBlock = 64;
constexpr int kDigest = 20;

// Writes the five state words big-endian, the order SHA1_Final uses for a digest; after one
// transform of a fully padded last block the state already is the finished digest.
void stateBytes(const SHA_CTX &state, unsigned char *out)
{
    const unsigned int words[5] = {state.h0, state.h1, state.h2, state.h3, state.h4};
    for (int i = 0; i < 5; ++i) {
        out[4 * i] = static_cast<unsigned char>(words[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(words[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(words[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(words[i]);
    }
}

} // namespace

QByteArray derive(const QByteArray &passphrase, const QByteArray &salt, int rounds, int length)
{
    // Zero or negative rounds or length give an empty array.
    if (rounds < 1 || length < 1)
        return QByteArray();
    // HMAC's key: the passphrase, hashed first when longer than a block.
    unsigned char key[kBlock] = {};
    // A passphrase of at most 64 bytes stays in place, zero-filled to the block, as HMAC asks.
    if (passphrase.size() > kBlock)
        SHA1(reinterpret_cast<const unsigned char *>(passphrase.constData()), passphrase.size(), key);
    else
        std::memcpy(key, passphrase.constData(), passphrase.size());
    unsigned char innerPad[kBlock];
    unsigned char outerPad[kBlock];
    for (int i = 0; i < kBlock; ++i) {
        innerPad[i] = key[i] ^ 0x36;
        outerPad[i] = key[i] ^ 0x5c;
    }
    SHA_CTX inner;
    SHA_CTX outer;
    SHA1_Init(&inner);
    SHA1_Update(&inner, innerPad, kBlock);
    SHA1_Init(&outer);
    SHA1_Update(&outer, outerPad, kBlock);

    // In every later round a 20-byte digest follows the pad's block: one more block, padded
    // for a message of 84 bytes.
    unsigned char round[kBlock] = {};
    // 0x80 ends the 20-byte digest; the last two bytes hold the message length in bits: (64 + 20)
    // * 8 = 672 = 0x02A0, so 0x02 then 0xA0.
    round[kDigest] = 0x80;
    round[kBlock - 2] = static_cast<unsigned char>(((kBlock + kDigest) * 8) >> 8);
    round[kBlock - 1] = static_cast<unsigned char>((kBlock + kDigest) * 8);

    QByteArray out;
    out.reserve(length);
    // Block index counts from 1; for 32 bytes two blocks run, and the second adds only 12 of its
    // 20 bytes.
    for (quint32 index = 1; out.size() < length; ++index) {
        const unsigned char counter[4] = {static_cast<unsigned char>(index >> 24), static_cast<unsigned char>(index >> 16),
                                          static_cast<unsigned char>(index >> 8), static_cast<unsigned char>(index)};
        unsigned char u[kDigest];
        unsigned char t[kDigest];
        // The first round, HMAC of the salt followed by the big-endian index, takes the full calls
        // because the salt's length varies.
        SHA_CTX c = inner;
        SHA1_Update(&c, salt.constData(), salt.size());
        SHA1_Update(&c, counter, sizeof counter);
        SHA1_Final(u, &c);
        c = outer;
        SHA1_Update(&c, u, kDigest);
        SHA1_Final(u, &c);
        std::memcpy(t, u, kDigest);
        // Each later round copies the previous digest into the prepared block; only its first 20
        // bytes change.
        for (int r = 1; r < rounds; ++r) {
            std::memcpy(round, u, kDigest);
            c = inner;
            SHA1_Transform(&c, round);
            stateBytes(c, round);
            c = outer;
            SHA1_Transform(&c, round);
            stateBytes(c, u);
            for (int i = 0; i < kDigest; ++i)
                t[i] ^= u[i];
        }
        out.append(reinterpret_cast<const char *>(t), qMin(kDigest, length - out.size()));
    }
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(innerPad, sizeof innerPad);
    OPENSSL_cleanse(outerPad, sizeof outerPad);
    return out;
}

QString rawKeyFor(const QString &path, const QString &passphrase)
{
    // An empty passphrase, or one already written as raw key data, gets no raw key.
    if (passphrase.isEmpty() || passphrase.startsWith(QLatin1String("x'"), Qt::CaseInsensitive))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray salt = file.read(kSaltBytes);
    if (salt.size() != kSaltBytes)
        return QString();
    const QByteArray key = derive(passphrase.toUtf8(), salt, kRounds, kKeyBytes);
    // 32 key bytes give 64 lowercase hex digits.
    return QStringLiteral("x'%1'").arg(QString::fromLatin1(key.toHex()));
}

} // namespace BankKey
