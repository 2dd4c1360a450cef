#include "xls/Ole2Storage.h"

#ifdef Q_OS_WIN
#include "base/WinFiles.h"
#include "xls/WriteFailure.h"

#include <QByteArray>

#include <objbase.h>
#include <ole2.h>

#include <atomic>

namespace zel::biff {

namespace {

// The compound file's bytes go through a file handle of our own rather than a path given to
// ole32: the file is made exclusively (CREATE_NEW), long paths work, and Flush reaches the disk.
class FileLockBytes final : public ILockBytes {
public:
    explicit FileLockBytes(HANDLE h) : h_(h) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ILockBytes)) {
            *out = static_cast<ILockBytes *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }

    HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER at, void *buf, ULONG n, ULONG *got) override
    {
        if (!seek(at.QuadPart))
            return STG_E_READFAULT;
        DWORD r = 0;
        if (!ReadFile(h_, buf, n, &r, nullptr))
            return hresult(STG_E_READFAULT);
        if (got)
            *got = r;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER at, const void *buf, ULONG n, ULONG *put) override
    {
        if (put)
            *put = 0;
        if (!seek(at.QuadPart))
            return hresult(STG_E_WRITEFAULT);
        const char *p = static_cast<const char *>(buf);
        ULONG left = n;
        while (left > 0) {
            DWORD w = 0;
            if (!WriteFile(h_, p, left, &w, nullptr))
                return hresult(STG_E_WRITEFAULT);
            p += w;
            left -= w;
            if (put)
                *put += w;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Flush() override { return FlushFileBuffers(h_) ? S_OK : hresult(STG_E_WRITEFAULT); }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        return seek(size.QuadPart) && SetEndOfFile(h_) ? S_OK : hresult(STG_E_MEDIUMFULL);
    }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG *st, DWORD) override
    {
        if (!st)
            return STG_E_INVALIDPOINTER;
        *st = STATSTG{};
        st->type = STGTY_LOCKBYTES;
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(h_, &size))
            return hresult(STG_E_ACCESSDENIED);
        st->cbSize.QuadPart = ULONGLONG(size.QuadPart);
        return S_OK;
    }

    // The system's own error of the last failed call, for the message.
    DWORD lastError() const { return lastError_; }

private:
    ~FileLockBytes() = default;
    bool seek(ULONGLONG at)
    {
        LARGE_INTEGER to;
        to.QuadPart = LONGLONG(at);
        return SetFilePointerEx(h_, to, nullptr, FILE_BEGIN) != 0;
    }
    HRESULT hresult(HRESULT fallback)
    {
        lastError_ = GetLastError();
        return lastError_ == ERROR_DISK_FULL || lastError_ == ERROR_HANDLE_DISK_FULL ? STG_E_MEDIUMFULL : fallback;
    }

    HANDLE h_;
    std::atomic<ULONG> refs_{1};
    DWORD lastError_ = 0;
};

}  // namespace

constexpr qint64 MiniStreamCutoff = 4096;

struct StorageOut::State {
    QString path, file;
    HANDLE h = INVALID_HANDLE_VALUE;
    FileLockBytes *bytes = nullptr;
    IStorage *storage = nullptr;
    IStream *stream = nullptr;
    qint64 written = 0;
    bool finished = false;

    // The file's own error where the container passed it through, else the container's.
    [[noreturn]] void fail(HRESULT hr) const
    {
        const DWORD err = bytes && bytes->lastError() ? bytes->lastError() : DWORD(hr);
        failWrite(path, win::reason(err));
    }
    void release()
    {
        if (stream)
            stream->Release();
        if (storage)
            storage->Release();
        if (bytes)
            bytes->Release();
        stream = nullptr;
        storage = nullptr;
        bytes = nullptr;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
};

StorageOut::StorageOut(const QString &path) : d(new State)
{
    d->path = path;
}

StorageOut::~StorageOut()
{
    d->release();
    if (!d->finished && !d->file.isEmpty())
        DeleteFileW(win::path(d->file).c_str());
    delete d;
}

bool StorageOut::create(const QString &file)
{
    const std::wstring name = win::path(file);
    d->h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (d->h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)
            return false;
        failWrite(d->path, win::reason(err));
    }
    d->file = file;
    d->bytes = new FileLockBytes(d->h);
    HRESULT hr = StgCreateDocfileOnILockBytes(d->bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &d->storage);
    if (FAILED(hr))
        d->fail(hr);
    hr = d->storage->CreateStream(L"Workbook", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &d->stream);
    if (FAILED(hr))
        d->fail(hr);
    // Big sectors from the start (the stream ends up at least this long, see finish()):
    // a stream that grows out of the mini stream leaves the container a mini stream that
    // FreeXL does not read past.
    ULARGE_INTEGER size;
    size.QuadPart = MiniStreamCutoff;
    hr = d->stream->SetSize(size);
    if (FAILED(hr))
        d->fail(hr);
    return true;
}

void StorageOut::write(const char *p, qsizetype n)
{
    while (n > 0) {
        const ULONG chunk = ULONG(std::min<qsizetype>(n, 1 << 24));
        ULONG put = 0;
        const HRESULT hr = d->stream->Write(p, chunk, &put);
        if (FAILED(hr))
            d->fail(hr);
        if (put == 0)
            d->fail(STG_E_WRITEFAULT);
        p += put;
        n -= put;
        d->written += put;
    }
}

void StorageOut::finish()
{
    // As Excel does, the stream takes at least 4096 bytes (zeros after the last EOF), so it
    // never goes to the container's mini stream, which FreeXL does not read back from ole32's files.
    if (d->written < MiniStreamCutoff) {
        const QByteArray pad(MiniStreamCutoff - d->written, '\0');
        write(pad.constData(), pad.size());
    }
    HRESULT hr = d->stream->Commit(STGC_DEFAULT);
    if (FAILED(hr))
        d->fail(hr);
    d->stream->Release();
    d->stream = nullptr;
    hr = d->storage->Commit(STGC_DEFAULT);
    if (FAILED(hr))
        d->fail(hr);
    d->storage->Release();
    d->storage = nullptr;
    hr = d->bytes->Flush();
    if (FAILED(hr))
        d->fail(hr);
    d->release();
    d->finished = true;
}

}  // namespace zel::biff
#endif
