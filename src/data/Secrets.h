#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace zel {

// Passwords in settings files are kept protected for the current user: DPAPI on
// Windows; elsewhere libsodium's secretbox under a random key in the user's private
// configuration folder (made on first use, mode 0600).
QString protectSecret(const QString &plain);
// The password, or nothing when the value is not in protected form or does not open.
std::optional<QString> unprotectSecret(const QString &stored);
// True for a value in protected form, whether or not it opens for this user.
bool isProtectedSecret(const QString &stored);
// What a settings file's value stands for: the opened secret, or a plain value as it
// stands. A protected value that does not open throws Error: it is never the password.
QString readSecret(const QString &stored);

// Whether two secrets hold the same bytes, in a time that does not depend on where they differ.
bool sameSecret(QByteArrayView a, QByteArrayView b);
// Overwrites a secret's characters before its memory is given back.
void wipeSecret(QString &secret);
void wipeSecret(QByteArray &secret);

// Where the per-user key lives (for diagnostics and tests).
QString secretKeyPath();

}  // namespace zel
