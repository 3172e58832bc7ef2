#pragma once
// The tab "10) Generazione file/Stampa" of the communication window ELENCO:
// "Generazione file" writes the communication file from the window's data,
// "Sfoglia" chooses a written file, "Stampa" prints the chosen one (with the
// preview when "Anteprima di stampa" is ticked).
#include "vatlists/CommunicationLists.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

class CommunicationFileTab : public QWidget {
    Q_OBJECT
public:
    // `gather` gives the window's data as it stands when a button is clicked.
    explicit CommunicationFileTab(std::function<CommunicationData()> gather, QWidget* parent = nullptr);

    // The caption of "10) Generazione file/Stampa".
    static QString TabCaption();

    // The browse dialog: the chosen full path, empty when cancelled (the
    // default is the open-file dialog in the data folder's "Spesometro").
    using BrowseDialog = std::function<QString(QWidget* parent, const QString& folder)>;
    static void SetBrowseDialog(BrowseDialog dialog);

    QLabel* fileLabel() const { return label999_; }

    // The clicks of the three buttons.
    void GenerateCommunicationFile();
    void PrintCommunicationFile();
    void BrowseCommunicationFile();

private:
    std::function<CommunicationData()> gather_;
    QLabel* label999_;
    QPushButton* command50_;
    QPushButton* xxButton_;
    QPushButton* xpButton2028_;
    QCheckBox* check999_;
};
