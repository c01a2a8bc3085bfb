#pragma once

#include <QString>

// The two proofs a downloaded package must pass before anything of it is
// installed.

// SHA-1 over the file's bytes followed by the first 16 bytes of the salt in
// UTF-16LE, as 40 lower-case hexadecimal digits; empty when the file cannot
// be read. The salt ties the checksum to this program.
QString PackageCheckSum(const QString &fileName, const QString &salt);

// True when signatureBase64 is a valid Ed25519 signature of the file's bytes
// under the public key, given in Base64 either as the 32 raw key bytes or as
// a DER SubjectPublicKeyInfo. Any malformed input gives false.
bool VerifyPackageSignature(const QString &fileName, const QString &signatureBase64, const QString &publicKeyBase64);
