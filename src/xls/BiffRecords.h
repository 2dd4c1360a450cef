#pragma once
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <vector>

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

// Little-endian record writer over a growing byte array. Writes go through a raw
// pointer: a workbook is millions of two- and four-byte fields.
class Buffer {
public:
    qsizetype size() const { return len_; }
    bool isEmpty() const { return len_ == 0; }
    const char *data() const { return buf_.data(); }
    void clear() { len_ = 0; }  // keeps the room already taken

    // n more bytes at the end, to be filled by the caller.
    char *grow(qsizetype n)
    {
        if (len_ + n > qsizetype(buf_.size()))
            buf_.resize(std::max<size_t>({buf_.size() * 2, size_t(len_ + n), size_t(256)}));
        char *p = buf_.data() + len_;
        len_ += n;
        return p;
    }

    void u8(quint8 v) { *grow(1) = char(v); }
    void u16(quint16 v) { put16(grow(2), v); }
    void u32(quint32 v) { put32(grow(4), v); }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char *p = grow(8);
        put32(p, quint32(bits));
        put32(p + 4, quint32(bits >> 32));
    }
    void raw(const char *p, qsizetype n)
    {
        if (n > 0)
            std::memcpy(grow(n), p, size_t(n));
    }

    // Starts a record; end() fills in its length.
    qsizetype begin(quint16 id)
    {
        const qsizetype at = len_;
        char *p = grow(4);
        put16(p, id);
        put16(p + 2, 0);
        return at;
    }
    void end(qsizetype at)
    {
        const qsizetype len = len_ - at - 4;
        Q_ASSERT(len <= MaxRecordData);
        put16(buf_.data() + at + 2, quint16(len));
    }

    void patch32(qsizetype at, quint32 v) { put32(buf_.data() + at, v); }

    static void put16(char *p, quint16 v)
    {
        p[0] = char(v & 0xFF);
        p[1] = char(v >> 8);
    }
    static void put32(char *p, quint32 v)
    {
        p[0] = char(v & 0xFF);
        p[1] = char((v >> 8) & 0xFF);
        p[2] = char((v >> 16) & 0xFF);
        p[3] = char(v >> 24);
    }

    // Characters of a string, 8-bit when every one fits (the caller wrote the flag byte).
    void chars(const QChar *s, qsizetype n, bool wide)
    {
        char *out = grow(wide ? 2 * n : n);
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

private:
    std::vector<char> buf_;
    qsizetype len_ = 0;
};

}  // namespace zel::biff
