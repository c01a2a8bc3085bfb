/*
 * Builds in memory the inputs the upgrade tests serve to the program under test, using QuaZip and
 * OpenSSL. Zip archives are written from a list of entries without any filtering, each with its
 * own Unix mode bits. CheckSumOf gives the salted SHA-1 text the check answer carries. TSigningKey
 * holds an Ed25519 pair that signs packages and exports its public half as raw or DER Base64.
 * MakeLocalhostCertificate gives a self-signed certificate and key for an HTTPS test server. Every
 * helper returns plain bytes or text, so a test can alter them before use.
 */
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
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

struct TZipEntry {
    QString Name;
    QByteArray Data;
    // The mode is stored in the upper 16 bits of the entry's external attributes. 0100644 is a
    // regular file, 0040755 a directory and 0120777 a symbolic link.
    quint32 UnixMode = 0100644;  // file type and permission bits
};

inline TZipEntry ZipFile(const QString &name, const QByteArray &data, quint32 mode = 0100644)
{
    return TZipEntry{name, data, mode};
}
inline TZipEntry ZipDir(const QString &name) { return TZipEntry{name, QByteArray(), 0040755}; }
// A symbolic link's Data is its target path, stored as the entry's contents.
inline TZipEntry ZipSymlink(const QString &name, const QByteArray &target) { return TZipEntry{name, target, 0120777}; }

// Entries are written in list order, with names exactly as given, so unsafe names such as "../x"
// reach the archive. If the archive or an entry cannot be opened, the result is an empty
// QByteArray.
inline QByteArray MakeZip(const QList<TZipEntry> &entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QuaZip zip(&buffer);
        // UTF-8 names keep non-ASCII entry names intact.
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
    // The salt's first eight characters are appended as UTF-16 little-endian bytes, so "ab" adds
    // 'a', 0, 'b', 0. The SHA-1 of package plus suffix is returned as lowercase hex.
    return QString::fromLatin1(QCryptographicHash::hash(package + suffix, QCryptographicHash::Sha1).toHex());
}

// An Ed25519 key pair of the maker.
class TSigningKey {
public:
    // Each object generates a new key pair. Copying is deleted because the destructor frees FKey,
    // and a copy would free it twice.
    TSigningKey() : FKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~TSigningKey() { EVP_PKEY_free(FKey); }
    TSigningKey(const TSigningKey &) = delete;
    TSigningKey &operator=(const TSigningKey &) = delete;

    // The 32 raw bytes, Base64.
    QString RawPublicKey() const
    {
        QByteArray raw(32, 0);
        size_t len = 32;
        // An Ed25519 public key is 32 bytes. len receives the length actually written, and only
        // that much is encoded.
        EVP_PKEY_get_raw_public_key(FKey, reinterpret_cast<unsigned char *>(raw.data()), &len);
        return QString::fromLatin1(raw.left(int(len)).toBase64());
    }
    // SubjectPublicKeyInfo in DER, Base64 (what "openssl pkey -pubout -outform DER" gives).
    QString DerPublicKey() const
    {
        unsigned char *der = nullptr;
        // Given a pointer to null, i2d_PUBKEY allocates the DER buffer itself. It is copied into a
        // QByteArray and then released with OPENSSL_free.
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
        // Ed25519 takes the whole message in one call, so no digest is named and EVP_DigestSign
        // signs in a single step. A signature is 64 bytes.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, FKey);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(signature.data()), &len,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return QString::fromLatin1(signature.left(int(len)).toBase64());
    }

private:
    EVP_PKEY *FKey;
};

// A self-signed certificate for "localhost" and 127.0.0.1, valid from
// yesterday for a month, with its private key; both in PEM.
inline void MakeLocalhostCertificate(QByteArray &certificatePem, QByteArray &keyPem)
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509 *cert = X509_new();
    // The value 2 stands for an X.509 version 3 certificate, which the extensions below require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // notBefore is set a day back and notAfter 30 days ahead, so the certificate is already valid
    // when the test starts.
    X509_gmtime_adj(X509_getm_notBefore(cert), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 30 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"), -1, -1, 0);
    // The issuer is the subject, which makes the certificate self-signed, and X509V3_set_ctx below
    // names the certificate as its own issuer too.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The alternative names let host-name checks pass for both localhost and 127.0.0.1. CA:TRUE
    // allows a client to add this certificate as a trust anchor, as overHttps does.
    for (const auto &ext : {std::make_pair(NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"),
                            std::make_pair(NID_basic_constraints, "critical,CA:TRUE")}) {
        X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &ctx, ext.first, ext.second);
        X509_add_ext(cert, e, -1);
        X509_EXTENSION_free(e);
    }
    X509_sign(cert, key, EVP_sha256());

    // write fills a memory BIO. Its contents are copied into a QByteArray before the BIO is freed.
    auto toPem = [](auto write) {
        BIO *bio = BIO_new(BIO_s_mem());
        write(bio);
        char *data = nullptr;
        const long len = BIO_get_mem_data(bio, &data);
        QByteArray pem(data, int(len));
        BIO_free(bio);
        return pem;
    };
    certificatePem = toPem([cert](BIO *bio) { PEM_write_bio_X509(bio, cert); });
    // The private key is written without a cipher, so the PEM is unencrypted and needs no
    // passphrase.
    keyPem = toPem([key](BIO *bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(cert);
    EVP_PKEY_free(key);
}
