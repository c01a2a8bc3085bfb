#pragma once

// Upgrade packages made on the fly: zip archives with any entries (unsafe
// ones included), their checksum, and Ed25519 keys and signatures.

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

struct TZipEntry {
    QString Name;
    QByteArray Data;
    quint32 UnixMode = 0100644;  // file type and permission bits
};

inline TZipEntry ZipFile(const QString &name, const QByteArray &data, quint32 mode = 0100644)
{
    return TZipEntry{name, data, mode};
}
inline TZipEntry ZipDir(const QString &name) { return TZipEntry{name, QByteArray(), 0040755}; }
inline TZipEntry ZipSymlink(const QString &name, const QByteArray &target) { return TZipEntry{name, target, 0120777}; }

inline QByteArray MakeZip(const QList<TZipEntry> &entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QuaZip zip(&buffer);
        zip.setUtf8Enabled(true);
        if (!zip.open(QuaZip::mdCreate))
            return QByteArray();
        for (const TZipEntry &e : entries) {
            QuaZipFile file(&zip);
            QuaZipNewInfo info(e.Name);
            info.externalAttr = e.UnixMode << 16;
            if (!file.open(QIODevice::WriteOnly, info))
                return QByteArray();
            file.write(e.Data);
            file.close();
        }
        zip.close();
    }
    return buffer.data();
}

// The checksum the update server announces for a package.
inline QString CheckSumOf(const QByteArray &package, const QString &salt)
{
    QByteArray suffix;
    for (QChar c : salt.left(8)) {
        suffix.append(char(c.unicode() & 0xFF));
        suffix.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(QCryptographicHash::hash(package + suffix, QCryptographicHash::Sha1).toHex());
}

// An Ed25519 key pair of the maker.
class TSigningKey {
public:
    TSigningKey() : FKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~TSigningKey() { EVP_PKEY_free(FKey); }
    TSigningKey(const TSigningKey &) = delete;
    TSigningKey &operator=(const TSigningKey &) = delete;

    // The 32 raw bytes, Base64.
    QString RawPublicKey() const
    {
        QByteArray raw(32, 0);
        size_t len = 32;
        EVP_PKEY_get_raw_public_key(FKey, reinterpret_cast<unsigned char *>(raw.data()), &len);
        return QString::fromLatin1(raw.left(int(len)).toBase64());
    }
    // SubjectPublicKeyInfo in DER, Base64 (what "openssl pkey -pubout -outform DER" gives).
    QString DerPublicKey() const
    {
        unsigned char *der = nullptr;
        const int len = i2d_PUBKEY(FKey, &der);
        const QByteArray bytes(reinterpret_cast<const char *>(der), len);
        OPENSSL_free(der);
        return QString::fromLatin1(bytes.toBase64());
    }
    QString Sign(const QByteArray &data) const
    {
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        QByteArray signature(64, 0);
        size_t len = 64;
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, FKey);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(signature.data()), &len,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return QString::fromLatin1(signature.left(int(len)).toBase64());
    }

private:
    EVP_PKEY *FKey;
};
