// A picture a record or a setting names (an article's, a layout's, a
// document's scanned page): its bytes, whatever they are, read through the
// door from the data folder and from outside it, decoded and shown scaled
// as the windows show it. A picture that declares more than it holds, or
// dimensions past the reader's allocation limit, is no picture.
#include "common/DataFolderDoor.h"
#include "common/RunState.h"
#include "fuzz_support.h"

#include <QImage>

namespace {

void Shown(const QImage& picture)
{
    if (picture.isNull()) return;
    if (picture.width() <= 0 || picture.height() <= 0) std::abort();
    (void)picture.scaled(QSize(160, 120), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::NeedGuiApplication();
    const QString folder = fuzzing::FreshScratch();
    DataFolder = folder + QStringLiteral("dati/");
    QDir().mkpath(DataFolder + QStringLiteral("ImmaginiArticoli"));
    const QByteArray bytes = fuzzing::Bytes(data, size);
    if (!fuzzing::WriteFile(DataFolder + QStringLiteral("ImmaginiArticoli/foto.jpg"), bytes)) std::abort();
    if (!fuzzing::WriteFile(folder + QStringLiteral("pagina.tif"), bytes)) std::abort();
    QString refusal;
    Shown(ReadNamedPicture(QStringLiteral("ImmaginiArticoli"), QStringLiteral("foto.jpg"), &refusal));
    Shown(ReadPictureFile(folder + QStringLiteral("pagina.tif"), &refusal));
    return 0;
}
