#pragma once
// The yearly invoice communication file written from the communication
// window's data: the checks of the frontispiece, the records A, B, D, E and
// Z, and the file itself in the data folder's "Spesometro" (named by the
// tax code and the year, ".spe"), written under a temporary name and put in
// place only when whole.
//
// No Qt Widgets: the window gathers its CommunicationData and shows what
// these routines answer.
#include "vatlists/CommunicationFileLayout.h"
#include "vatlists/CommunicationLists.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The rows of one list as cells by column, in the order of the list's
// columns (cell 0 the row's caption, then the columns in header order).
std::vector<QStringList> CommunicationListCells(const CommunicationData& data, const QString& quadro);

// The first check that fails, as the message the operator sees; empty when
// the file can be written. Besides the frontispiece data the tax authority
// needs, it refuses what the file could not hold as typed: an amount longer
// than its 16-character field, a protocol that is not made of digits or
// passes its field, a tax code or year that cannot name the file.
QString CheckCommunicationData(const CommunicationData& data);

// The records of the file, each of 1,900 bytes (data, "A", CR, LF), in file
// order: A, B, the D records quadro by quadro, E, Z.
std::vector<QByteArray> BuildCommunicationRecords(const CommunicationData& data);

// Whether a tax code, blanks around it aside, can name the file inside the
// folder of the files: letters and digits only, so no separator and no "..".
// CheckCommunicationData refuses any other.
bool IsCommunicationFileTaxCode(const QString& taxCode);

// The file name: the tax code trimmed as typed, "-", the year, ".spe".
QString CommunicationFileName(const CommunicationForm& form);

// The folder of the files: the data folder's "Spesometro".
QString CommunicationFolder(const QString& dataFolder);

// The text under "Generazione file": "Il file sarà salvato nella cartella: "
// and the full path the file of `form` gets in the folder of the files; for
// a tax code that cannot name the file (IsCommunicationFileTaxCode), that the
// code is not valid, and no path.
QString CommunicationFileLabel(const CommunicationForm& form, const QString& dataFolder);

struct CommunicationWriteResult {
    bool written = false;
    QString path;   // the file's full path
    QString error;  // why it was not written (the platform's description)
    QString notice; // written, but another workstation saved over it right after
};

// Writes the whole file into CommunicationFolder(dataFolder), creating the
// folder when missing. The file is written under a temporary name and
// renamed over the old one only when complete: on a failure an older file
// of that name stays as it was. Checks nothing: the caller runs
// CheckCommunicationData first.
CommunicationWriteResult WriteCommunicationFile(const CommunicationData& data, const QString& dataFolder);
