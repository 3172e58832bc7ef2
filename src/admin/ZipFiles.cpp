#include "admin/ZipFiles.h"

#include <QFile>

#include <zip.h>

#include <vector>

namespace {

int ZipErrorOf(zip_t* za)
{
    const int code = zip_error_code_zip(zip_get_error(za));
    return code != ZIP_ER_OK ? code : ZIP_ER_INTERNAL;
}

zip_t* OpenForReading(const QString& zipPath, int& error)
{
    error = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za && !error) error = ZIP_ER_OPEN;
    return za;
}

}  // namespace

QString ZipEntryPlainName(const QString& entry)
{
    const qsizetype cut = qMax(entry.lastIndexOf(QLatin1Char('/')), entry.lastIndexOf(QLatin1Char('\\')));
    const QString name = entry.mid(cut + 1);
    if (name == QLatin1String(".") || name == QLatin1String("..")) return QString();
    return name;
}

int ListZipEntries(const QString& zipPath, QStringList& names, QList<quint64>* sizes)
{
    names.clear();
    if (sizes) sizes->clear();
    int err = 0;
    zip_t* za = OpenForReading(zipPath, err);
    if (!za) return err;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za, zip_uint64_t(i), 0);
        if (!raw) {
            err = ZipErrorOf(za);
            zip_discard(za);
            return err;
        }
        const QString name = ZipEntryPlainName(QString::fromUtf8(raw));
        if (name.isEmpty()) continue;
        names << name;
        if (sizes) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
                zip_discard(za);
                return ZIP_ER_INCONS;
            }
            *sizes << st.size;
        }
    }
    zip_discard(za);
    return ZIP_ER_OK;
}

int ReadZipEntries(const QString& zipPath, const ZipEntryHandler& handler, const std::function<void(int)>& progress)
{
    int err = 0;
    zip_t* za = OpenForReading(zipPath, err);
    if (!za) return err;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    zip_uint64_t totalBytes = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) totalBytes += st.size;
    }
    int result = ZIP_ER_OK;
    zip_uint64_t doneBytes = 0;
    int lastPercent = -1;
    std::vector<char> buffer(1 << 16);
    for (zip_int64_t i = 0; result == ZIP_ER_OK && i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) {
            result = ZipErrorOf(za);
            break;
        }
        const QString name = ZipEntryPlainName(QString::fromUtf8(st.name));
        if (name.isEmpty()) continue;
        const bool wanted = !handler.begin || handler.begin(name);
        zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!zf) {
            result = ZipErrorOf(za);
            break;
        }
        zip_uint64_t read = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(zf, buffer.data(), buffer.size());
            if (n < 0) {
                result = zip_error_code_zip(zip_file_get_error(zf));
                if (result == ZIP_ER_OK) result = ZIP_ER_READ;
                break;
            }
            if (n == 0) break;
            if ((st.valid & ZIP_STAT_SIZE) && read + zip_uint64_t(n) > st.size) {
                result = ZIP_ER_INCONS;
                break;
            }
            if (wanted && handler.data && !handler.data(buffer.data(), n)) {
                result = ZIP_ER_WRITE;
                break;
            }
            read += zip_uint64_t(n);
            doneBytes += zip_uint64_t(n);
            const int percent = totalBytes ? int(doneBytes * 100 / totalBytes) : 100;
            if (percent != lastPercent && progress) {
                lastPercent = percent;
                progress(qMin(percent, 100));
            }
        }
        if (zip_fclose(zf) != 0 && result == ZIP_ER_OK) result = ZIP_ER_READ;
        if (result == ZIP_ER_OK && (st.valid & ZIP_STAT_SIZE) && read != st.size) result = ZIP_ER_INCONS;
        if (result == ZIP_ER_OK && wanted && handler.end && !handler.end()) result = ZIP_ER_WRITE;
    }
    zip_discard(za);
    return result;
}
