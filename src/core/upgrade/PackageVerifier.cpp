/*
 * Implements the two package checks with Qt and OpenSSL. PackageCheckSum streams the file into
 * SHA-1 and then appends the salt bytes. VerifyPackageSignature decodes the Base64 signature and
 * key, builds an Ed25519 key with publicKeyFrom and verifies the file in one pass over its memory
 * mapping.
 */
#include "PackageVerifier.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace {

bool decodeBase64(const QString &text, QByteArray &bytes)
{
    // Blanks around the text are trimmed, but an invalid Base64 character inside fails the decode
    // instead of being skipped.
    const auto result = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    bytes = *result;
    return true;
}

struct TPKeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct TMdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using TPKey = std::unique_ptr<EVP_PKEY, TPKeyFree>;

TPKey publicKeyFrom(const QByteArray &bytes)
{
    const auto *raw = reinterpret_cast<const unsigned char *>(bytes.constData());
    // Exactly 32 bytes are taken as a raw key; any other length must parse as DER and name an
    // Ed25519 key, so other key types are refused.
    if (bytes.size() == 32)
        return TPKey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, 32));
    TPKey key(d2i_PUBKEY(nullptr, &raw, bytes.size()));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

} // namespace

QString PackageCheckSum(const QString &fileName, const QString &salt)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file))
        return QString();
    // Example: salt "ab" gives the bytes 61 00 62 00; a big-endian host swaps each pair to reach
    // that order, and left(16) keeps at most the first eight characters.
    QByteArray suffix(reinterpret_cast<const char *>(salt.utf16()), salt.size() * 2);
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (qsizetype i = 0; i + 1 < suffix.size(); i += 2)
            std::swap(suffix[i], suffix[i + 1]);
    hash.addData(suffix.left(16));
    return QString::fromLatin1(hash.result().toHex());
}

bool VerifyPackageSignature(const QString &fileName, const QString &signatureBase64, const QString &publicKeyBase64)
{
    QByteArray signature;
    QByteArray keyBytes;
    if (!decodeBase64(signatureBase64, signature) || signature.size() != 64)
        return false;
    if (!decodeBase64(publicKeyBase64, keyBytes))
        return false;
    TPKey key = publicKeyFrom(keyBytes);
    if (!key)
        return false;

    // Ed25519 signs the whole message at once; mapping the file keeps a
    // large package out of the heap.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // An empty file is not mapped; the static byte gives OpenSSL a non-null pointer alongside size
    // 0.
    static const unsigned char empty = 0;
    const unsigned char *data = &empty;
    if (size > 0) {
        data = file.map(0, size);
        if (!data)
            return false;
    }
    std::unique_ptr<EVP_MD_CTX, TMdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, so the digest argument is null and EVP_DigestVerify checks
    // the whole message at once.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            static_cast<size_t>(signature.size()), data, static_cast<size_t>(size))
        == 1;
}
