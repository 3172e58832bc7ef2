#pragma once
// BACK2 "Ripristino archivi (effettuare l'operazione dal server)": unpacks a
// backup zip into the data folder, replacing the files of the same name, and
// keeps or puts back the company registry as the operator chooses.
//
// The zip is first unpacked into a temporary folder inside the data folder
// and read back whole; only when every entry came out complete and with a
// matching checksum are the files moved into place. A damaged or truncated
// zip changes nothing in the data folder. Each entry goes under its plain
// file name straight into the data folder (a stored folder path is dropped,
// so no entry can land outside it).
#include "common/EntryWidgets.h"

#include <QString>
#include <functional>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Copies "dataz.ISM", "dataz.ISD", "dataz.ISF" of the data folder onto
// "tmpdataz.ISM", "tmpdataz.ISD", "tmpdataz.ISF"; failures are ignored.
void SaveRegistrySafetyCopy();

// Restores the zip into the data folder. With `withRegistry` false the
// registry files the zip may hold ("dataz.*") are left out, so the registry
// stays the one of before; the zip's own "tmpdataz.*" (an old safety copy)
// is never put in place. Every archive replaced is first removed through
// the engine (with any journal of its former data). 0 when everything was
// restored; otherwise a libzip error code (ZIP_ER_*), and after a failure
// while reading the zip nothing in the data folder has changed. `progress`
// receives 0..100.
int RestoreBackupZip(const QString& zipPath, bool withRegistry,
                     const std::function<void(int)>& progress = {});

class BACK2 : public WorkWindow {
    Q_OBJECT
public:
    explicit BACK2(QWidget* parent = nullptr);

    void Browse();      // "&Sfoglia"
    void RunRestore();  // "OK"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* text1_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool running_ = false;
};
