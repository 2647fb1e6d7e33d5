/*
 * Reads a file through Qt in a single pass to get its size and SHA-256 as lower-case hex, or
 * nothing when the file cannot be opened or read.
 */
#include "cli/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>

namespace zv::cli {

std::optional<FileDigest> DigestOf(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return FileDigest{file.size(), hash.result().toHex().toStdString()};
}

} // namespace zv::cli
