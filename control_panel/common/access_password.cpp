/*
 * Turns a clear password into a text that carries all that is needed to check it, and later tests
 * a typed password against it. HashAccessPassword writes the iteration count and salt beside the
 * digest; AccessPasswordMatches reads them back and repeats the same derivation. Since the count
 * is stored with each value, changing kIterations leaves earlier values verifiable.
 */
#include "control_panel/common/access_password.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <cstdint>

namespace zarvik {
namespace {

constexpr int kIterations = 120000;
constexpr int kDigestBytes = 32;
constexpr int kSaltBytes = 16;

// Looks at every byte whatever the first difference, so the time taken says
// nothing about how much of a guess was right.
bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = std::max(a.size(), b.size());
    // Starting at 1 for unequal sizes keeps "ab" from matching "ab" followed by a zero byte, since
    // the padding below would make those bytes equal.
    std::uint8_t diff = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<std::uint8_t>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<std::uint8_t>(i < b.size() ? b[i] : 0);
        diff |= static_cast<std::uint8_t>(x ^ y);
    }
    return diff == 0;
}

QByteArray Derive(const std::string& clear, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, QByteArray::fromStdString(clear), salt,
                                              iterations, kDigestBytes);
}

}  // namespace

bool IsHashedPassword(const std::string& stored) { return stored.rfind(kPasswordHashPrefix, 0) == 0; }

std::string HashAccessPassword(const std::string& clear) {
    QByteArray salt(kSaltBytes, '\0');
    for (auto& c : salt) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    const QByteArray digest = Derive(clear, salt, kIterations);
    return std::string(kPasswordHashPrefix) + std::to_string(kIterations) + "$" + salt.toBase64().toStdString() +
           "$" + digest.toBase64().toStdString();
}

bool AccessPasswordMatches(const std::string& stored, const std::string& typed) {
    if (!IsHashedPassword(stored))
        return ConstantTimeEqual(QByteArray::fromStdString(stored), QByteArray::fromStdString(typed));
    // sizeof counts the terminating zero, hence the -1: 14 characters are dropped, leaving
    // "120000$salt$digest". Base 64 has no '$', so a well-formed value splits into exactly three
    // parts.
    const QList<QByteArray> parts =
        QByteArray::fromStdString(stored.substr(sizeof kPasswordHashPrefix - 1)).split('$');
    if (parts.size() != 3) return false;
    bool ok = false;
    const int iterations = parts[0].toInt(&ok);
    // The count comes from the stored text and sets how long Derive runs, so it is bounded before
    // use.
    if (!ok || iterations < 1 || iterations > 10'000'000) return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[1], QByteArray::AbortOnBase64DecodingErrors);
    const auto digest = QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !digest || salt.decoded.isEmpty() || digest.decoded.size() != kDigestBytes) return false;
    return ConstantTimeEqual(Derive(typed, salt.decoded, iterations), digest.decoded);
}

}  // namespace zarvik
