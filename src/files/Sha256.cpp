/*
 * Hashes the bytes as SHA-256 with Qt's QCryptographicHash and spells the 32-byte digest as hex
 * text through QByteArray::toHex.
 */
#include "files/Sha256.h"

#include <QCryptographicHash>

namespace files {

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<qsizetype>(bytes.size())),
                                 QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

} // namespace files
