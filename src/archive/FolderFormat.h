#pragma once
// The format of the data folder: how this build names and writes the files
// beside the archives (the temporaries and second names of its saves, the
// journals of its sets, its turn and lock files, the entries of the
// workstations' registry). Two builds of different formats never work on one
// folder together (archive/CompanyUse.h); the folder itself records the
// format it is written in, in a small file of its own (".zundo-formato"):
//
//   ZUNDO FORMATO CARTELLA DATI
//   formato 3
//   versione 8.0.19
//
// read as anyone could have written it: a plain file under its one name,
// no link followed, no FIFO opened, at most a few hundred bytes, each line
// as above and nothing else. The build before wrote format 2 and recorded
// none: a folder with archives and no such file is of that format.
#include <QString>

inline constexpr int kFolderFormat = 3;
inline constexpr int kEarlierFolderFormat = 2;

// DataFolder + ".zundo-formato".
QString FolderFormatFileName();

// What the folder's format file says.
struct FolderFormatRead {
    enum State { Missing, Read, Damaged } state = Missing;
    int format = 0;
    QString version;  // the version of the program that wrote it
};
FolderFormatRead ReadFolderFormat();

// Whether the folder holds the company registry (a folder already in use).
bool FolderHoldsRegistry();

// What a program entering the folder does about its format.
struct FolderFormatLook {
    enum Step {
        Current,  // written in this build's format
        New,      // a folder with no archives yet: the file is written, nothing said
        Move,     // written by the build before: the move is told, a backup offered
        Refused,  // a newer format, or a format file that does not read: the program may not enter
    } step = Current;
    QString message;  // Move: the question; Refused: the refusal
};
// `hasArchives`: whether the folder holds the installation's archives
// already (the company registry).
FolderFormatLook LookAtFolderFormat(bool hasArchives, const QString& version);

// Records this build's format in the folder: "" when done, else the Italian
// reason.
QString WriteFolderFormat(const QString& version);

// The version a format is named by when no version is told.
QString FormatName(int format, const QString& version);
