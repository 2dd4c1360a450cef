#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstring>

namespace zel::biff {

// Record identifiers of the BIFF8 workbook stream we write.
enum Record : quint16 {
    Dimensions = 0x0200,
    Eof = 0x000A,
    Precision = 0x000E,
    DateMode = 0x0022,
    Font = 0x0031,
    Continue = 0x003C,
    Window1 = 0x003D,
    CodePage = 0x0042,
    ColInfo = 0x007D,
    BoundSheet = 0x0085,
    MulRk = 0x00BD,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    ExtSst = 0x00FF,
    Number = 0x0203,
    Window2 = 0x023E,
    Rk = 0x027E,
    Style = 0x0293,
    Format = 0x041E,
    Bof = 0x0809,
};

// Largest record body; anything longer goes on in CONTINUE records.
constexpr int MaxRecordData = 8224;

// Little-endian record writer over a growing byte array.
class Buffer {
public:
    QByteArray bytes;

    qsizetype size() const { return bytes.size(); }

    void u8(quint8 v) { bytes.append(char(v)); }
    void u16(quint16 v)
    {
        const char b[2] = {char(v & 0xFF), char(v >> 8)};
        bytes.append(b, 2);
    }
    void u32(quint32 v)
    {
        const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        bytes.append(b, 4);
    }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(quint32(bits));
        u32(quint32(bits >> 32));
    }
    void raw(const char *p, qsizetype n) { bytes.append(p, n); }

    // Starts a record; end() fills in its length.
    qsizetype begin(quint16 id)
    {
        const qsizetype at = bytes.size();
        u16(id);
        u16(0);
        return at;
    }
    void end(qsizetype at)
    {
        const qsizetype len = bytes.size() - at - 4;
        Q_ASSERT(len <= MaxRecordData);
        bytes[at + 2] = char(len & 0xFF);
        bytes[at + 3] = char((len >> 8) & 0xFF);
    }

    void patch32(qsizetype at, quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    }

    // Characters of a string, 8-bit when every one fits (the caller wrote the flag byte).
    void chars(const QChar *s, qsizetype n, bool wide)
    {
        const qsizetype at = bytes.size();
        bytes.resize(at + (wide ? 2 * n : n));
        char *out = bytes.data() + at;
        if (wide) {
            for (qsizetype i = 0; i < n; ++i) {
                const char16_t c = s[i].unicode();
                out[2 * i] = char(c & 0xFF);
                out[2 * i + 1] = char(c >> 8);
            }
        } else {
            for (qsizetype i = 0; i < n; ++i)
                out[i] = char(s[i].unicode());
        }
    }

    // Unicode string with a one-byte length (sheet and font names).
    void shortString(const QString &s)
    {
        const bool wide = needsWide(s.constData(), s.size());
        u8(quint8(s.size()));
        u8(wide ? 1 : 0);
        chars(s.constData(), s.size(), wide);
    }
    // Unicode string with a two-byte length (number formats).
    void longString(const QString &s)
    {
        const bool wide = needsWide(s.constData(), s.size());
        u16(quint16(s.size()));
        u8(wide ? 1 : 0);
        chars(s.constData(), s.size(), wide);
    }

    static bool needsWide(const QChar *s, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i)
            if (s[i].unicode() > 0xFF)
                return true;
        return false;
    }
};

} // namespace zel::biff
