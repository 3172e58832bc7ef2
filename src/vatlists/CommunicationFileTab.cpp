/*
 * Lets the user generate the communication file, choose an existing one and print it. The path
 * shown in the label is the state that links the three buttons: a successful generation or browse
 * writes it, and printing reads it back. The window's data is not kept here but asked for through
 * the gather function at the moment of generation. The browse dialog can be replaced for the whole
 * program by a function, with the Qt file dialog as the fallback.
 */
#include "vatlists/CommunicationFileTab.h"

#include "common/RunState.h"
#include "vatlists/CommunicationFile.h"
#include "vatlists/CommunicationFileActions.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace communication_file_tab {
namespace {

CommunicationFileTab::BrowseDialog& Browse()
{
    // A function-local static is built on first use and shared by every tab, so a replacement set
    // once serves them all.
    static CommunicationFileTab::BrowseDialog dialog;
    return dialog;
}

QString DefaultBrowse(QWidget* parent, const QString& folder)
{
    QFileDialog dialog(parent, QString(), folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, true);
    // A cancelled dialog and an accepted one without files both give an empty string, which the
    // caller takes as "keep the current path".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().front();
}

}  // namespace
}  // namespace communication_file_tab

namespace cft = communication_file_tab;

CommunicationFileTab::CommunicationFileTab(std::function<CommunicationData()> gather, QWidget* parent)
    : QWidget(parent), gather_(std::move(gather))
{
    auto* grid = new QGridLayout(this);
    command50_ = new QPushButton(QStringLiteral("Generazione file"), this);
    command50_->setObjectName(QStringLiteral("Command50"));
    auto* caption = new QLabel(QStringLiteral("File comunicazione da stampare (deve essere prima generato)"), this);
    caption->setObjectName(QStringLiteral("Label998"));
    label999_ = new QLabel(this);
    label999_->setObjectName(QStringLiteral("Label999"));
    label999_->setFrameShape(QFrame::StyledPanel);
    label999_->setMinimumWidth(420);
    label999_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    xpButton2028_ = new QPushButton(QStringLiteral("Sfoglia"), this);
    xpButton2028_->setObjectName(QStringLiteral("XPButton2028"));
    check999_ = new QCheckBox(QStringLiteral("Anteprima di stampa "), this);
    check999_->setObjectName(QStringLiteral("Check999"));
    check999_->setChecked(true);
    xxButton_ = new QPushButton(QStringLiteral("Stampa"), this);
    xxButton_->setObjectName(QStringLiteral("XXButton"));

    grid->addWidget(command50_, 0, 0);
    grid->addWidget(caption, 1, 0, 1, 2);
    grid->addWidget(label999_, 2, 0);
    grid->addWidget(xpButton2028_, 2, 1);
    grid->addWidget(check999_, 3, 0);
    grid->addWidget(xxButton_, 4, 0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(5, 1);

    connect(command50_, &QPushButton::clicked, this, &CommunicationFileTab::GenerateCommunicationFile);
    connect(xxButton_, &QPushButton::clicked, this, &CommunicationFileTab::PrintCommunicationFile);
    connect(xpButton2028_, &QPushButton::clicked, this, &CommunicationFileTab::BrowseCommunicationFile);
}

QString CommunicationFileTab::TabCaption()
{
    return QStringLiteral("10) Generazione file/Stampa");
}

void CommunicationFileTab::SetBrowseDialog(BrowseDialog dialog)
{
    // Handing over an empty function brings the Qt dialog back, because the browse click tests the
    // function before calling it.
    cft::Browse() = std::move(dialog);
}

void CommunicationFileTab::GenerateCommunicationFile()
{
    // Calling an empty std::function would throw, so a tab built without one generates from
    // default data. An empty path back leaves the label as it was, and with it the file that
    // "Stampa" would print.
    const QString path = RunCommunicationFileGeneration(gather_ ? gather_() : CommunicationData());
    if (!path.isEmpty()) label999_->setText(path);
}

void CommunicationFileTab::PrintCommunicationFile()
{
    RunCommunicationFilePrint(label999_->text(), check999_->isChecked());
}

void CommunicationFileTab::BrowseCommunicationFile()
{
    const QString folder = CommunicationFolder(DataFolder);
    const QString chosen = cft::Browse() ? cft::Browse()(this, folder) : cft::DefaultBrowse(this, folder);
    if (!chosen.isEmpty()) label999_->setText(chosen);
}
